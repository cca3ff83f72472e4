#pragma once

#include <QByteArray>
#include <QString>

#include "core/system_info_collector.h"

namespace Sorvane::QDependent {

// System information from Qt.
class SystemInfoCollector : public Core::SystemInfoCollector {
public:
    ~SystemInfoCollector() override = default;
    Time CurrentTime() const override;
    std::string GenerateGuid() const override;
    std::string GetMachineFingerprint() const override;
    std::filesystem::path GetAppDataDir() const override;
    std::string GetOSName() const override;
    std::string UserName() const override;
    bool AdminRights() const override;
    bool RestartAsAdmin(const std::string_view& args) const override;

    // The time fields of an instant in the local time zone, names in the system locale.
    static Time TimeAt(qint64 msecsSinceEpoch);
    // The fingerprint of a machine identifier (SHA-256, first four 32-bit words as text).
    static std::string FingerprintOf(const QByteArray& machineId);
    // `location` without a trailing "/appName" component.
    static QString StripAppName(const QString& location, const QString& appName);
};

}  // namespace Sorvane::QDependent
