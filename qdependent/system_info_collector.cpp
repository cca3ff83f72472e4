#include "qdependent/system_info_collector.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#include <cstdint>

namespace Sorvane::QDependent {

SystemInfoCollector::Time SystemInfoCollector::CurrentTime() const {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    Time t;
    t.msec = time.msec();
    t.sec = time.second();
    t.min = time.minute();
    t.hour = time.hour();
    t.day = date.day();
    t.month = date.month();
    t.year = date.year();
    const QLocale locale = QLocale::system();
    t.weekday = locale.toString(now, QStringLiteral("ddd")).toStdString();
    t.monthName = locale.toString(now, QStringLiteral("MMMM")).toStdString();
    return t;
}

std::string SystemInfoCollector::GenerateGuid() const {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

std::string SystemInfoCollector::FingerprintOf(const QByteArray& machineId) {
    const QByteArray hex = QCryptographicHash::hash(machineId, QCryptographicHash::Sha256).toHex();
    std::string out;
    for (int i = 0; i < 4; ++i) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            word |= static_cast<uint32_t>(static_cast<unsigned char>(hex[4 * i + b])) << (8 * b);
        }
        out += std::to_string(static_cast<int32_t>(word));
    }
    return out;
}

std::string SystemInfoCollector::GetMachineFingerprint() const {
    return FingerprintOf(QSysInfo::machineUniqueId());
}

QString SystemInfoCollector::StripAppName(const QString& location, const QString& appName) {
    if (!appName.isEmpty() && location.size() > appName.size() &&
        location.endsWith(appName, Qt::CaseSensitive)) {
        return location.left(location.size() - appName.size() - 1);
    }
    return location;
}

std::filesystem::path SystemInfoCollector::GetAppDataDir() const {
    const QString location =
        StripAppName(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                     QCoreApplication::applicationName());
    return std::filesystem::u8path(location.toStdString());
}

std::string SystemInfoCollector::GetOSName() const {
    return QSysInfo::prettyProductName().toStdString();
}

std::string SystemInfoCollector::UserName() const {
    QString name = QString::fromUtf8(qgetenv("USER"));
    if (name.isEmpty()) {
        name = QString::fromUtf8(qgetenv("USERNAME"));
    }
    if (name.isEmpty()) {
        name = QStringLiteral("Unavailable");
    }
    return name.toStdString();
}

bool SystemInfoCollector::AdminRights() const {
    return false;
}

bool SystemInfoCollector::RestartAsAdmin(const std::string_view&) const {
    return false;
}

}  // namespace Sorvane::QDependent
