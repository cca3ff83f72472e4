// The simulated Mac: a folder standing for a Mac's root, where the stand-in keeps its state.
#pragma once

#include <QByteArray>
#include <QString>

namespace Sorvane::Standin {

// Locations relative to the root of a simulated Mac.
inline constexpr char kMarkerFile[] = "var/db/standin/sysroot";
inline constexpr char kKeychainFile[] = "Library/Keychains/System.keychain";
inline constexpr char kReceiptsFile[] = "var/db/receipts/receipts.db";
inline constexpr char kMountsFile[] = "var/db/standin/mounts";
inline constexpr char kAnswersFile[] = "var/db/standin/authorization/answers";
inline constexpr char kRecordFile[] = "var/db/standin/authorization/record.jsonl";
// Seconds a granted administrator right lasts (default 300, as system.privilege.admin).
inline constexpr char kCredentialTimeoutFile[] = "var/db/standin/authorization/timeout";
inline constexpr char kRegistryFile[] = "var/db/standin/launchservices/registry";
inline constexpr char kQueryFailFile[] = "var/db/standin/launchservices/fail";
inline constexpr char kNameFailFile[] = "var/db/standin/launchservices/fail-display-name";
inline constexpr char kOpenRecordFile[] = "var/db/standin/open.jsonl";
inline constexpr char kCryptoConfigFile[] = "etc/opt/cprocsp/config.json";
// The simulated macOS version ("15.0"); 14 when absent. Tools whose output changed with a
// version read it.
inline constexpr char kMacosVersionFile[] = "var/db/standin/macos-version";
inline constexpr char kSysrootVariable[] = "SORVANE_SYSROOT";
// The set-uid-root trampoline through which AuthorizationExecuteWithPrivileges runs a tool.
inline constexpr char kTrampolineFile[] = "usr/libexec/security_authtrampoline";

// The canonical root named by SORVANE_SYSROOT; empty when unset or not a simulated Mac.
QString SysrootFromEnvironment();
// The nearest folder at or above `path` that is a simulated Mac; empty when there is none.
QString SysrootContaining(const QString& path);
bool IsSysroot(const QString& root);
QString InSysroot(const QString& root, const char* relative);
// Whether `path`, with symbolic links resolved, lies inside the root (or is the root).
bool IsInside(const QString& root, const QString& path);

// Writes the whole file under a temporary name in its folder and renames it into place, so a
// crash leaves either the old or the new contents. Creates missing parent folders.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Appends one line with a single write; the file is created when missing.
bool AppendLine(const QString& path, const QByteArray& line);

}  // namespace Sorvane::Standin
