#pragma once

#include <QByteArray>
#include <QString>

#include <set>
#include <string>
#include <vector>

#include "core/package.h"

namespace Sorvane::Platform {

// A package of the configuration on macOS: detected through the installer receipts and the
// application folder, installed from installer packages and disk images, configured through
// the crypto-provider's own tool.
class Package : public Core::Package {
public:
    Package() = default;
    ~Package() override = default;

    Core::Status IsInstalled() const override;
    Core::Status Install(const Core::ProgressCallback& progress) const override;
    Core::Status Configure() const override;
    // The crypto-provider's trusted sites are done once this program recorded them as added.
    Core::Status IsConfigured() const override;

    bool checkMinimumRequiredVersion(const QByteArray& id) const;
    // The entry `key` of additionally_ split at blanks, empty pieces dropped.
    std::vector<std::string> GetStrings(const char* key) const;
    // Checks the signature of the package at `path`, has root copy it into the run's staging
    // folder, checks the copy again and runs the system installer on it; the copy is removed
    // afterwards.
    bool installPackage(const QString& path) const;

private:
    void searchApplication(Core::Status& result) const;
    Core::Status installFromImage(const std::filesystem::path& image) const;
    bool installedAfterInstaller() const;
    bool signedByTrustedSigner(const QString& path, const std::string& name) const;
    Core::Status installApplication(const QString& inner, const QString& mountPoint,
                                    const std::string& shownMountPoint) const;
    std::set<std::string> TrustedSites() const;
};

// The runs between separators, in order, without the empty ones.
std::vector<std::string> Split(const std::string& text, char separator);

// Adds the trusted sites to the crypto-provider's browser plug-in with administrator rights;
// true when its tool was launched.
bool CryptoProPlugAddTrustedSites(std::set<std::string> sites);

}  // namespace Sorvane::Platform
