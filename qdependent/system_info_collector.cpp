/*
 * Answers questions about the clock, machine and user through Qt and the C library. CurrentTime
 * hands the clock reading to TimeAt, which splits it into local fields and takes month and day
 * names from a table shared by the whole process, while its cache of the last second belongs to
 * each thread. The fingerprint and data folder getters likewise fetch a value from Qt and pass it
 * to a static helper that works on its arguments alone.
 */
#include "qdependent/system_info_collector.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>
#include <array>
#include <cstdint>
#include <ctime>
#include <limits>

namespace Sorvane::QDependent {

namespace {

// The system locale's names, read once: Qt reads the system locale once per process too.
struct LocaleNames {
    std::array<std::string, 12> months;
    std::array<std::string, 7> days;  // from Sunday, as std::tm counts
};

// The first call builds the table, once even if threads race for it; afterwards it is only read,
// so no lock is needed.
const LocaleNames& Names() {
    static const LocaleNames names = [] {
        const QLocale locale = QLocale::system();
        LocaleNames n;
        for (int m = 1; m <= 12; ++m) {
            n.months[static_cast<size_t>(m - 1)] =
                locale.monthName(m, QLocale::LongFormat).toStdString();
        }
        for (int d = 0; d < 7; ++d) {
            // Qt counts from Monday = 1 to Sunday = 7.
            n.days[static_cast<size_t>(d)] =
                locale.dayName(d == 0 ? 7 : d, QLocale::ShortFormat).toStdString();
        }
        return n;
    }();
    return names;
}

}  // namespace

SystemInfoCollector::Time SystemInfoCollector::CurrentTime() const {
    return TimeAt(QDateTime::currentMSecsSinceEpoch());
}

SystemInfoCollector::Time SystemInfoCollector::TimeAt(qint64 msecsSinceEpoch) {
    const LocaleNames& names = Names();
    // One conversion per second and thread. tzset() rereads the zone then, so a change of the
    // time zone during a run shows within a second; daylight saving comes from the zone's
    // rules in every conversion. QDateTime asked the zone file three times per line.
    thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
    // Belongs to cachedSecond. That starts at a value no division by 1000 can yield, so a thread's
    // first call converts.
    thread_local std::tm cached{};
    qint64 second = msecsSinceEpoch / 1000;
    int msec = static_cast<int>(msecsSinceEpoch % 1000);
    // Division rounds towards zero, so instants before 1970 need a step back: -1 ms gives second 0
    // and msec -1, corrected to second -1 and msec 999.
    if (msec < 0) {
        msec += 1000;
        --second;
    }
    if (second != cachedSecond) {
        const std::time_t at = static_cast<std::time_t>(second);
        tzset();
        std::tm local{};
        if (localtime_r(&at, &local) == nullptr) {
            // The cache keeps its old pair, so the next call for this second tries again.
            return Time{};
        }
        cached = local;
        cachedSecond = second;
    }
    Time t;
    t.msec = msec;
    t.sec = cached.tm_sec;
    t.min = cached.tm_min;
    t.hour = cached.tm_hour;
    t.day = cached.tm_mday;
    t.month = cached.tm_mon + 1;
    t.year = cached.tm_year + 1900;
    t.weekday = names.days[static_cast<size_t>(cached.tm_wday)];
    t.monthName = names.months[static_cast<size_t>(cached.tm_mon)];
    return t;
}

std::string SystemInfoCollector::GenerateGuid() const {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Packs hex characters, not digest bytes: four per word, the first lowest, so sixteen are used.
// "0000" becomes 0x30303030 and adds 808464432; nothing separates the numbers.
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
        // The extra 1 drops the separator: "/data/App" with "App" keeps 9 - 3 - 1 = 5 characters,
        // "/data".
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
    // Each fallback applies to an unset or empty variable, so the result is never empty.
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
