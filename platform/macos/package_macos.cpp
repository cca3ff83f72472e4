#include "platform/macos/package_macos.h"

#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTextCodec>

#include <cassert>
#include <charconv>
#include <cstdint>

#include "core/logger.h"
#include "platform/macos/authorization.h"
#include "platform/macos/configured_sites.h"
#include "platform/macos/mac_lock.h"
#include "platform/macos/mac_path.h"
#include "platform/macos/staging.h"
#include "platform/macos/tool_run.h"

namespace Sorvane::Core {

std::unique_ptr<Package> Package::Create() {
    return std::make_unique<Platform::Package>();
}

void Package::ConfigurationStarts() {
    Platform::Authorization::ConfigurationStarted();
}

}  // namespace Sorvane::Core

namespace Sorvane::Platform {

namespace {

using Core::Status;
using Level = Core::Logger::Level;
using Step = Core::Logger::Status;

constexpr char kDetection[] = "Detection: ";
constexpr char kVersionCheck[] = "VersionCheck: ";
constexpr char kInstalling[] = "Installing: ";
constexpr char kInstallPackage[] = "InstallPackage: ";
constexpr char kTrustedSites[] = "CryptoProPlugAddTrustedSites";
constexpr char kApplications[] = "/Applications/";
constexpr char kVolumes[] = "Volumes";
constexpr char kInstallerTool[] = "/usr/sbin/installer";
constexpr char kCpconfigTool[] = "/opt/cprocsp/sbin/cpconfig";
constexpr char kPkgutilTool[] = "/usr/sbin/pkgutil";
constexpr char kHdiutilTool[] = "/usr/bin/hdiutil";
constexpr char kFindTool[] = "/usr/bin/find";
constexpr char kCodesignTool[] = "/usr/bin/codesign";
// Only code signed with Developer ID reaches /Applications: an Apple root, the Developer ID
// authority's marker on the issuer and the Developer ID Application marker on the signer.
// Ad-hoc and self-signed code, which anyone can make, and Apple Development code, which any
// Apple ID can sign, do not satisfy it.
constexpr char kCodeRequirement[] =
    "-R=anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] exists and "
    "certificate leaf[field.1.2.840.113635.100.6.1.13] exists";

void Log(const std::string& text, Level level) {
    Core::Logger::Log(text, level, true);
}

void LogStep(const std::string& text, Step step) {
    Core::Logger::Log(text, step, true);
}

// The part of the path's last component from its last dot on, compared case-sensitively.
std::string Extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::string::size_type dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

bool EndsInApp(const std::filesystem::path& path) {
    return Extension(path) == ".app";
}

// A configuration value that would reach a tool as an option instead of an operand.
bool LooksLikeOption(const std::string& value) {
    return !value.empty() && value.front() == '-';
}

bool HasDotDot(const std::filesystem::path& path) {
    for (const std::filesystem::path& part : path) {
        if (part == "..") {
            return true;
        }
    }
    return false;
}

// An absolute path strictly below /Volumes/, with no "." or ".." component.
bool IsVolumePath(const std::filesystem::path& path) {
    auto part = path.begin();
    if (part == path.end() || *part != "/") {
        return false;
    }
    if (++part == path.end() || *part != kVolumes) {
        return false;
    }
    bool named = false;
    for (++part; part != path.end(); ++part) {
        if (*part == "." || *part == "..") {
            return false;
        }
        named = named || !part->empty();
    }
    return named;
}

std::uint64_t VersionPiece(const QByteArray& piece) {
    std::uint64_t value = 0;
    const char* begin = piece.constData();
    const char* end = begin + piece.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, 10);
    if (piece.isEmpty() || ec != std::errc() || ptr != end) {
        return 0;
    }
    return value;
}

// Compares dotted versions number by number; the shorter one counts as padded with zeros.
bool VersionReaches(const QByteArray& installed, const QByteArray& minimum) {
    const QList<QByteArray> have = installed.split('.');
    const QList<QByteArray> need = minimum.split('.');
    const int count = qMax(have.size(), need.size());
    for (int i = 0; i < count; ++i) {
        const std::uint64_t a = i < have.size() ? VersionPiece(have[i]) : 0;
        const std::uint64_t b = i < need.size() ? VersionPiece(need[i]) : 0;
        if (a != b) {
            return a > b;
        }
    }
    return true;
}

// pkgutil's verdict on a package's signature: a "Status:" line saying it is signed by a
// signer the system trusts.
bool SignedByTrustedSigner(const QByteArray& output) {
    for (const QByteArray& raw : output.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith("Status:")) {
            continue;
        }
        const QByteArray verdict = line.mid(7).trimmed();
        return verdict.startsWith("signed") && !verdict.contains("untrusted");
    }
    return false;
}

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QString Tool(const char* macPath) {
    return QString::fromLatin1(macPath);
}

// What a failed tool said on its standard error, as one line; empty when it said nothing.
std::string ToolSaid(const ToolRun& run) {
    return run.errors.simplified().toStdString();
}

// Detaches what this step mounted at `mountPoint` (a host path) after a failure.
void DetachAfterFailure(const QString& mountPoint, const std::string& shownMountPoint) {
    if (!QFileInfo::exists(mountPoint)) {
        return;
    }
    const ToolRun detach = RunTool(Tool(kHdiutilTool), {QStringLiteral("detach"), mountPoint});
    if (!detach.Succeeded()) {
        Log(std::string(kInstalling) + "hdiutil detach failed " + detach.ErrorAndCode() + " (" +
                shownMountPoint + ")",
            Level::kError);
    }
}

}  // namespace

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> Package::GetStrings(const char* key) const {
    assert(key != nullptr);
    const auto entry = additionally_.find(key);
    if (entry == additionally_.end()) {
        return {};
    }
    return Split(entry->second, ' ');
}

Status Package::IsInstalled() const {
    Status result = Status::kNotFound;
    const ToolRun list = RunTool(Tool(kPkgutilTool), {QStringLiteral("--pkgs")});
    if (list.outcome == ToolRun::Outcome::kNotStarted) {
        Log(std::string(kDetection) + "Could not start pkgutil " + list.Error(), Level::kError);
        return result;
    }
    QList<QByteArray> installed;
    if (!list.Succeeded()) {
        Log(std::string(kDetection) + "pkgutil failed " + list.ErrorAndCode(), Level::kError);
    } else {
        installed = list.output.split('\n');
    }

    const auto packages = additionally_.find("packages");
    // Blank identifiers are no identifiers: an empty one would match the list's last line.
    QList<QByteArray> required;
    if (packages != additionally_.end()) {
        for (const QByteArray& id : QByteArray::fromStdString(packages->second).split(' ')) {
            if (!id.isEmpty()) {
                required << id;
            }
        }
    }
    if (required.isEmpty()) {
        Log(std::string(kDetection) + "packages not found in config", Level::kError);
        if (EndsInApp(pkgName_)) {
            searchApplication(result);
        }
        return result;
    }

    qDebug() << "installed packages " << installed;
    qDebug() << "required packages" << required;

    result = Status::kSuccess;
    for (const QByteArray& id : required) {
        if (installed.contains(id) && checkMinimumRequiredVersion(id)) {
            continue;
        }
        Log(std::string(kDetection) + "package " + id.toStdString() + " not installed",
            Level::kInfo);
        result = Status::kNotFound;
        if (EndsInApp(pkgName_)) {
            searchApplication(result);
        }
        return result;
    }
    return result;
}

void Package::searchApplication(Status& result) const {
    const std::string name = pkgName_.string();
    if (LooksLikeOption(name)) {
        Log(std::string(kDetection) + "refused application name " + name, Level::kError);
        return;
    }
    const QString applications = MacPath(QString::fromLatin1(kApplications));
    // Only directly below: a walk through every bundle is slow, and an unreadable folder deep
    // inside one makes find exit with 1 although it printed the match.
    const ToolRun find =
        RunTool(Tool(kFindTool), {applications, QStringLiteral("-maxdepth"), QStringLiteral("1"),
                                  QStringLiteral("-type"), QStringLiteral("d"),
                                  QStringLiteral("-name"), QString::fromStdString(name)});
    if (find.outcome == ToolRun::Outcome::kNotStarted) {
        return;
    }
    QString found = QTextCodec::codecForLocale()->toUnicode(find.output);
    found.chop(1);
    // Up to macOS 14 find doubles the slash after "/Applications/"; from 15 on it does not.
    const bool match = found == applications + QLatin1Char('/') + QString::fromStdString(name) ||
                       found == applications + QString::fromStdString(name);
    // BSD find's 1 after a folder it could not read still leaves the match it printed.
    const bool matchedDespiteUnreadable =
        match && find.outcome == ToolRun::Outcome::kFailed && find.exitCode == 1;
    if (!find.Succeeded() && !matchedDespiteUnreadable) {
        Log(std::string(kDetection) + "find failed " + find.ErrorAndCode(), Level::kError);
        return;
    }
    if (match) {
        // The line as this Mac printed it, whatever the host's root.
        Log(std::string(kDetection) + "find success: " + kApplications +
                found.mid(applications.size()).toStdString(),
            Level::kInfo);
        result = Status::kSuccess;
    } else if (found.isEmpty()) {
        Log(std::string(kDetection) + "find unsuccess: app not found", Level::kError);
        result = Status::kNotFound;
    } else {
        Log(std::string(kDetection) + "find error: found path does not match app name",
            Level::kError);
        result = Status::kNotFound;
    }
}

bool Package::checkMinimumRequiredVersion(const QByteArray& id) const {
    if (minimumRequiredVersion_.empty()) {
        return true;
    }
    const std::string idText = id.toStdString();
    if (LooksLikeOption(idText)) {
        Log(std::string(kVersionCheck) + "refused package identifier " + idText, Level::kError);
        return false;
    }
    const ToolRun info =
        RunTool(Tool(kPkgutilTool), {QStringLiteral("--info"), QString::fromUtf8(id)});
    if (info.outcome == ToolRun::Outcome::kNotStarted) {
        Log(std::string(kVersionCheck) + "Could not start pkgutil --info " + idText +
                " error: " + info.Error(),
            Level::kError);
        return false;
    }
    QList<QByteArray> lines;
    if (!info.Succeeded()) {
        Log(std::string(kVersionCheck) + "pkgutil --info " + idText + " failed " +
                info.ErrorAndCode(),
            Level::kError);
    } else {
        lines = info.output.split('\n');
    }
    for (const QByteArray& line : lines) {
        const QList<QByteArray> pieces = line.split(':');
        if (pieces.size() != 2 || pieces[0] != "version") {
            continue;
        }
        const QByteArray version = pieces[1].trimmed();
        if (VersionReaches(version, QByteArray::fromStdString(minimumRequiredVersion_))) {
            return true;
        }
        Log(std::string(kVersionCheck) + "version of package " + idText + " (" +
                version.toStdString() + ") " + " is lower then minimum " + " (" +
                minimumRequiredVersion_ + ") ",
            Level::kInfo);
        return false;
    }
    Log(std::string(kVersionCheck) + "version property of package " + idText + " not found",
        Level::kError);
    return false;
}

Status Package::Install(const Core::ProgressCallback& progress) const {
    const std::string text = std::string(kInstalling) + "\"" + PrettyName() + "\"";
    LogStep(text, Step::kStart);
    std::filesystem::path file;
    if (Download(progress, &file) != Status::kSuccess) {
        LogStep(text, Step::kUnsuccessful);
        return Status::kDownloadFailed;
    }
    const std::string extension = Extension(file);
    // From the first detach to the last privileged tool, no other copy's step runs beside.
    MacLock lock(kInstalling);
    if ((extension == ".dmg" || extension == ".pkg") && !lock.Take()) {
        return Status::kInstallFailed;
    }
    if (extension == ".dmg") {
        return installFromImage(file);
    }
    if (extension == ".pkg") {
        if (!installPackage(ToQString(file)) || !installedAfterInstaller()) {
            Log(std::string(kInstalling) + "install package failed", Level::kError);
            return Status::kInstallFailed;
        }
        return Status::kSuccess;
    }
    Log(std::string(kInstalling) + "unknown installer type of " + file.filename().string() +
            ", expected .dmg or .pkg",
        Level::kError);
    return Status::kInstallFailed;
}

Status Package::installFromImage(const std::filesystem::path& image) const {
    if (!IsVolumePath(mountPoint_)) {
        Log(std::string(kInstalling) +
                "mount point must lie below /Volumes/: " + mountPoint_.string(),
            Level::kError);
        return Status::kInstallFailed;
    }
    if (pkgName_.empty() || pkgName_.is_absolute() || HasDotDot(pkgName_)) {
        Log(std::string(kInstalling) +
                "package name must be a relative path inside the image: " + pkgName_.string(),
            Level::kError);
        return Status::kInstallFailed;
    }
    const QString mountPoint = MacPath(ToQString(mountPoint_));
    const std::string shown = mountPoint_.string();

    // Releases an image still mounted there, for instance from an earlier installation.
    const ToolRun release = RunTool(Tool(kHdiutilTool), {QStringLiteral("detach"), mountPoint});
    if (release.outcome == ToolRun::Outcome::kNotStarted ||
        release.outcome == ToolRun::Outcome::kTimedOut) {
        Log(std::string(kInstalling) + "hdiutil detach failed " + release.Error(), Level::kError);
    }
    // Whatever still lies there is not the downloaded image: install nothing from it.
    if (QFileInfo::exists(mountPoint) || QFileInfo(mountPoint).isSymLink()) {
        Log(std::string(kInstalling) + "mount point " + shown +
                " is still in use after the detach; nothing installed",
            Level::kError);
        return Status::kInstallFailed;
    }

    const ToolRun mount =
        RunTool(Tool(kHdiutilTool), {QStringLiteral("attach"), QStringLiteral("-nobrowse"),
                                     QStringLiteral("-mountpoint"), mountPoint, ToQString(image)});
    if (!mount.Succeeded()) {
        Log(std::string(kInstalling) + "hdiutil mount failed " + mount.ErrorAndCode(),
            Level::kError);
        if (!ToolSaid(mount).empty()) {
            Log(std::string(kInstalling) + "hdiutil said: " + ToolSaid(mount), Level::kError);
        }
        DetachAfterFailure(mountPoint, shown);
        return Status::kInstallFailed;
    }

    const QString inner = MacPath(ToQString(mountPoint_ / pkgName_));
    if (EndsInApp(pkgName_)) {
        return installApplication(inner, mountPoint, shown);
    }

    if (!installPackage(inner) || !installedAfterInstaller()) {
        Log(std::string(kInstalling) + "install package failed", Level::kError);
        DetachAfterFailure(mountPoint, shown);
        return Status::kInstallFailed;
    }
    const ToolRun detach = RunTool(Tool(kHdiutilTool), {QStringLiteral("detach"), mountPoint});
    if (!detach.Succeeded()) {
        Log(std::string(kInstalling) + "hdiutil detach failed " + detach.ErrorAndCode(),
            Level::kError);
        return Status::kInstallFailed;
    }
    return Status::kSuccess;
}

namespace {

// The bundle's signature holds and satisfies the requirement; logged when not.
bool CodeAccepted(const QString& bundle, const std::string& name) {
    const ToolRun verify = RunTool(
        Tool(kCodesignTool), {QStringLiteral("--verify"), QStringLiteral("--deep"),
                              QStringLiteral("--strict"), QLatin1String(kCodeRequirement), bundle});
    if (!verify.Succeeded()) {
        Log(std::string(kInstalling) + "code signature of " + name +
                " is not valid, not copied: " + verify.ErrorAndCode() + " " + ToolSaid(verify),
            Level::kError);
        return false;
    }
    return true;
}

}  // namespace

// Code from the image reaches /Applications only with a signature that holds, checked on the
// volume and again on the copy root made, which is then the one put in place.
Status Package::installApplication(const QString& inner, const QString& mountPoint,
                                   const std::string& shownMountPoint) const {
    const std::string name = pkgName_.filename().string();
    const auto fail = [&](bool copyFailed) {
        if (copyFailed) {
            Log(std::string(kInstalling) + "cp app to /Applications/ failed", Level::kError);
        }
        DetachAfterFailure(mountPoint, shownMountPoint);
        return Status::kInstallFailed;
    };
    if (!CodeAccepted(inner, pkgName_.string())) {
        return fail(false);
    }
    Staging staging(kInstalling);
    const QString staged = staging.Make() ? staging.CopyBundle(inner, name) : QString();
    if (staged.isEmpty()) {
        return fail(true);
    }
    if (!CodeAccepted(staged, pkgName_.string())) {
        return fail(false);
    }
    const QString target =
        MacPath(QString::fromLatin1(kApplications) + QString::fromStdString(name));
    if (!staging.MoveInto(staged, target)) {
        return fail(true);
    }
    return Status::kSuccess;
}

// A package with detection data is detected again before it counts as installed: an installer
// that exits with 0 may still have put other receipts in place.
bool Package::installedAfterInstaller() const {
    const bool detectable = additionally_.count("packages") != 0 || EndsInApp(pkgName_);
    return !detectable || IsInstalled() == Status::kSuccess;
}

bool Package::installPackage(const QString& path) const {
    if (path.isEmpty()) {
        Log(std::string(kInstallPackage) + "path to pkg is empty", Level::kError);
        return false;
    }
    const std::string name = std::filesystem::path(path.toStdString()).filename().string();
    if (path.startsWith(QLatin1Char('-'))) {
        Log(std::string(kInstallPackage) + "refused package path " + path.toStdString(),
            Level::kError);
        return false;
    }
    // Checked before root is asked for anything: an unsigned package brings up no dialog.
    if (!signedByTrustedSigner(path, name)) {
        return false;
    }
    // What is checked is what runs: a copy only root can change is checked again and installed.
    const std::string failed =
        std::string(kInstallPackage) + "could not copy " + name + " to the staging folder";
    if (name.empty() || name == "." || name == "..") {
        Log(failed, Level::kError);
        return false;
    }
    Staging staging(kInstallPackage);
    const QString staged = staging.Make() ? staging.CopyFile(path, name) : QString();
    if (staged.isEmpty()) {
        Log(failed, Level::kError);
        return false;
    }
    return signedByTrustedSigner(staged, name) &&
           Authorization::RunWithAdminRights(
               kInstallerTool,
               {"-pkg", staged.toStdString(), "-target", MacPath("/").toStdString()},
               kInstallPackage, "install output: ");
}

bool Package::signedByTrustedSigner(const QString& path, const std::string& name) const {
    // Downloaded code runs as the superuser only when a trusted signer stands behind it.
    const ToolRun check = RunTool(Tool(kPkgutilTool), {QStringLiteral("--check-signature"), path});
    if (check.outcome == ToolRun::Outcome::kNotStarted ||
        check.outcome == ToolRun::Outcome::kTimedOut) {
        Log(std::string(kInstallPackage) + "could not check the signature of " + name + ": " +
                check.Error(),
            Level::kError);
        return false;
    }
    if (!check.Succeeded() || !SignedByTrustedSigner(check.output)) {
        Log(std::string(kInstallPackage) + "package " + name +
                " is not signed by a trusted signer: " + check.output.simplified().toStdString(),
            Level::kError);
        return false;
    }
    return true;
}

std::set<std::string> Package::TrustedSites() const {
    if (GetInternalTag() != Core::InternalTag::kCryptoProCsp) {
        return {};
    }
    const std::vector<std::string> listed = GetStrings("trustedSites");
    return std::set<std::string>(listed.begin(), listed.end());
}

Status Package::IsConfigured() const {
    const std::set<std::string> sites = TrustedSites();
    if (sites.empty() || ConfiguredSites::Recorded(sites)) {
        return Status::kSuccess;
    }
    Log(std::string(kDetection) + "trusted sites of \"" + PrettyName() +
            "\" are not recorded as added",
        Level::kInfo);
    return Status::kNotFound;
}

Status Package::Configure() const {
    if (GetInternalTag() != Core::InternalTag::kCryptoProCsp) {
        return Status::kSuccess;
    }
    Status result = Status::kSuccess;
    const std::set<std::string> sites = TrustedSites();
    if (!sites.empty()) {
        MacLock lock(std::string(kTrustedSites) + ": ");
        result = lock.Take() && CryptoProPlugAddTrustedSites(sites) ? Status::kSuccess
                                                                    : Status::kConfigureFailed;
        // The tool shows no one what it holds: the next check learns it from this record.
        if (result == Status::kSuccess) {
            ConfiguredSites::Record(sites);
        }
    }
    LogStep(std::string("Configuring") + ": " + "\"" + PrettyName() + "\"",
            result == Status::kSuccess ? Step::kSuccessful : Step::kUnsuccessful);
    return result;
}

bool CryptoProPlugAddTrustedSites(std::set<std::string> sites) {
    const std::string prefix = std::string(kTrustedSites) + ": ";
    for (const std::string& site : sites) {
        if (LooksLikeOption(site)) {
            Log(prefix + "refused trusted site " + site, Level::kError);
            return false;
        }
    }
    const OSStatus status = Authorization::getAdminRightsStatus();
    if (status != errAuthorizationSuccess) {
        Log(prefix + "Authorization error: " + std::to_string(status), Level::kError);
        return false;
    }
    std::vector<std::string> arguments = {"-ini", "\\config\\cades\\trustedsites", "-add",
                                          "multistring", "TrustedSites"};
    arguments.insert(arguments.end(), sites.begin(), sites.end());
    return Authorization::RunWithAdminRights(kCpconfigTool, arguments, prefix,
                                             " output: ", kTrustedSites);
}

}  // namespace Sorvane::Platform
