#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/callbacks.h"
#include "core/status.h"

namespace Sorvane::Core {

// An installable package read from the configuration; the platform layer implements the
// three operations and reads the fields directly.
class Package {
public:
    virtual ~Package() = default;
    virtual Status IsInstalled() const = 0;
    virtual Status Install(const ProgressCallback& progress) const = 0;
    virtual Status Configure() const = 0;
    // Whether the package's configuration step is known to be done: kSuccess, or kNotFound.
    // A package with nothing to configure is done.
    virtual Status IsConfigured() const { return Status::kSuccess; }

    void SetMandatoryDelivery(bool value) { mandatoryDelivery_ = value; }
    void SetTag(const std::string& value) { tag_ = value; }
    void SetDisplayName(const std::string& value) { displayName_ = value; }
    void SetDisplayNameEn(const std::string& value) { displayNameEn_ = value; }
    void SetGuiName(const std::string& value) { guiName_ = value; }
    void SetVersion(const std::string& value) { version_ = value; }
    void SetMinimumRequiredVersion(const std::string& value) { minimumRequiredVersion_ = value; }
    void SetDirectUrl(const std::string& value) { directUrl_ = value; }
    void SetInstallerName(const std::string& value) { installerName_ = value; }
    void SetInstallerFlags(const std::string& value) { installerFlags_ = value; }
    void SetMountPoint(const std::filesystem::path& value) { mountPoint_ = value; }
    void SetPkgName(const std::filesystem::path& value) { pkgName_ = value; }
    void SetExistingCheckPath(const std::filesystem::path& value) { existingCheckPath_ = value; }
    void SetAdditionally(const std::map<std::string, std::string>& value) { additionally_ = value; }

    bool MandatoryDelivery() const { return mandatoryDelivery_; }
    const std::string& Tag() const { return tag_; }
    const std::string& DisplayName() const;
    const std::string& GuiName() const { return guiName_; }
    InternalTag GetInternalTag() const { return ToInernalTag(tag_); }
    bool IsChecked() { return checked_; }
    bool IsInstallFuncDone() { return installFuncDone_; }
    std::string PrettyName() const;

    // Fetches the installer into the downloads folder; `outPath` (may be null) gets its
    // path, or an empty one on failure.
    Status Download(const ProgressCallback& progress, std::filesystem::path* outPath) const;

    static std::unique_ptr<Package> Create();  // defined by the platform layer
    // A configuration the user started begins, before its first step; defined by the platform
    // layer (a refused administrator request may then be asked again).
    static void ConfigurationStarts();

protected:
    bool mandatoryDelivery_ = true;
    std::string tag_;
    std::string displayName_;
    std::string displayNameEn_;
    std::string guiName_;
    std::string version_;
    std::string minimumRequiredVersion_;
    std::string directUrl_;
    std::string installerName_;
    std::string installerFlags_;
    std::filesystem::path mountPoint_;
    std::filesystem::path pkgName_;
    std::filesystem::path existingCheckPath_;
    std::map<std::string, std::string> additionally_;
    bool checked_ = false;
    bool installFuncDone_ = false;
};

// Splits a version text at `separator` into numbers; unparsable pieces are skipped with a
// warning.
std::vector<int> ToNumbers(const std::string_view& text, char separator);

}  // namespace Sorvane::Core
