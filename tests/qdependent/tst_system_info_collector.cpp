/*
 * Checks what the collector reports about the machine and its environment: fingerprint, GUIDs,
 * user name, data folder and local time. Expected values are fixed strings, shapes and ranges, or
 * what QDateTime and the system locale give for the same instant. Tests that change USER, USERNAME
 * or TZ save the old value, call the collector and restore the value before comparing, because a
 * failed QCOMPARE leaves the slot at once and would pass the change on to later tests. The locale
 * is chosen in main before the application object exists.
 */
#include <QtTest>

#include "qdependent/system_info_collector.h"

using Sorvane::QDependent::SystemInfoCollector;

namespace {

// A null array means the variable was unset, while an empty one means it was set to nothing. The
// two differ for TZ: unset selects the system's zone, so putting back an empty value instead would
// change local time for the tests that follow.
void RestoreZone(const QByteArray& saved) {
    if (saved.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
}

}  // namespace

class TstSystemInfoCollector : public QObject {
    Q_OBJECT
private slots:
    void fingerprintAlgorithm() {
        // A fixed input with a fixed result pins the algorithm; changing it would give existing
        // machines new fingerprints.
        QCOMPARE(SystemInfoCollector::FingerprintOf("abc"),
                 std::string("94315350617177124338252554801634035299"));
        const std::string empty = SystemInfoCollector::FingerprintOf(QByteArray());
        // No input still gives a decimal number of the usual length; the result for "abc" above
        // has 38 digits.
        QVERIFY(empty.size() >= 36 && empty.size() <= 40);
        QVERIFY(empty.find_first_not_of("0123456789") == std::string::npos);
    }

    void fingerprintIsStable() {
        SystemInfoCollector collector;
        // Two separate collectors are compared, so the value cannot depend on anything kept in one
        // object.
        QCOMPARE(collector.GetMachineFingerprint(), SystemInfoCollector().GetMachineFingerprint());
    }

    void guidShape() {
        SystemInfoCollector collector;
        const std::string a = collector.GenerateGuid();
        const std::string b = collector.GenerateGuid();
        QVERIFY(a != b);
        // Lower-case hex in groups of 8-4-4-4-12, without the braces QUuid::toString() adds by
        // default.
        static const QRegularExpression shape(
            "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
        QVERIFY2(shape.match(QString::fromStdString(a)).hasMatch(), a.c_str());
    }

    // USER wins over USERNAME, an empty variable counts as an unset one, and "Unavailable" is the
    // answer when neither holds a name. QByteArray() stands for unset and QByteArray("") for set
    // but empty.
    void userName_data() {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("username");
        QTest::addColumn<QString>("expected");
        QTest::newRow("user") << QByteArray("anna") << QByteArray("other") << "anna";
        QTest::newRow("empty user") << QByteArray("") << QByteArray("boris") << "boris";
        QTest::newRow("unset user") << QByteArray() << QByteArray("boris") << "boris";
        QTest::newRow("both empty") << QByteArray("") << QByteArray("") << "Unavailable";
        QTest::newRow("cyrillic") << QByteArray("вера") << QByteArray() << "вера";
    }
    void userName() {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, username);
        QFETCH(QString, expected);
        const QByteArray savedUser = qgetenv("USER");
        const QByteArray savedUsername = qgetenv("USERNAME");
        // Keeps null and empty apart, both for the table's values and when the saved ones are put
        // back.
        auto set = [](const char* name, const QByteArray& value) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        };
        set("USER", user);
        set("USERNAME", username);
        const std::string name = SystemInfoCollector().UserName();
        set("USER", savedUser);
        set("USERNAME", savedUsername);
        QCOMPARE(QString::fromStdString(name), expected);
    }

    void stripAppName_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("expected");
        // The name goes together with its slash: "/home/a/.local/share/tst" loses four characters.
        QTest::newRow("ends with name") << "/home/a/.local/share/tst"
                                        << "tst"
                                        << "/home/a/.local/share";
        QTest::newRow("other name") << "/home/a/.local/share/x"
                                    << "tst"
                                    << "/home/a/.local/share/x";
        // With no slash before it the name is the whole location, and it stays.
        QTest::newRow("equals name") << "tst"
                                     << "tst"
                                     << "tst";
        QTest::newRow("case differs") << "/data/TST"
                                      << "tst"
                                      << "/data/TST";
    }
    void stripAppName() {
        QFETCH(QString, location);
        QFETCH(QString, app);
        QFETCH(QString, expected);
        QCOMPARE(SystemInfoCollector::StripAppName(location, app), expected);
    }

    void appDataDirFollowsXdg() {
#ifndef Q_OS_LINUX
        QSKIP("XDG_DATA_HOME names the data folder only on Linux");
#endif
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        const auto path = SystemInfoCollector().GetAppDataDir();
        // The result is the XDG folder itself, with no application name below it.
        QCOMPARE(QString::fromStdString(path.u8string()), dir.path());
    }

    void timeIsNow() {
        const QDateTime before = QDateTime::currentDateTime();
        const auto t = SystemInfoCollector().CurrentTime();
        // Only a lower bound, since the year may turn between the two clock readings.
        QVERIFY(t.year >= before.date().year());
        QVERIFY(t.month >= 1 && t.month <= 12);
        QVERIFY(t.hour >= 0 && t.hour <= 23);
        QVERIFY(t.msec >= 0 && t.msec <= 999);
        QVERIFY(!t.monthName.empty());
        QVERIFY(!t.weekday.empty());
        QVERIFY(!SystemInfoCollector().AdminRights());
        QVERIFY(!SystemInfoCollector().RestartAsAdmin("x"));
    }

    // The cached conversion gives the fields and names that QDateTime and the system locale
    // give for the same instant.
    void timeAtMatchesQDateTime_data() {
        // Instants are given in UTC and lie on or next to a local boundary, where a wrong offset
        // or a stale cached field would show.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("msecs");
        auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC).toMSecsSinceEpoch();
        };
        QTest::newRow("epoch") << QByteArray("UTC") << qint64(0);
        // Moscow is three hours ahead, so this is 23:59:59.999 on 31 December; the next row, 1 ms
        // later, is midnight of 1 January 2027.
        QTest::newRow("new year eve, 999 ms")
            << QByteArray("Europe/Moscow") << utc(2026, 12, 31, 20, 59, 59, 999);
        QTest::newRow("new year, 0 ms")
            << QByteArray("Europe/Moscow") << utc(2026, 12, 31, 21, 0, 0, 0);
        QTest::newRow("end of February, leap year")
            << QByteArray("Asia/Yekaterinburg") << utc(2028, 2, 29, 18, 59, 59, 999);
        QTest::newRow("end of April")
            << QByteArray("Asia/Vladivostok") << utc(2026, 4, 30, 14, 0, 0, 0);
        // 01:59:59.999 local time; 1 ms later, in the next row, the clock reads 03:00.
        QTest::newRow("before summer time")
            << QByteArray("Europe/Berlin") << utc(2026, 3, 29, 0, 59, 59, 999);
        QTest::newRow("summer time") << QByteArray("Europe/Berlin") << utc(2026, 3, 29, 1, 0, 0, 0);
        // 01:00 local time for the second time that day, now at five hours behind UTC.
        QTest::newRow("back from summer time")
            << QByteArray("America/New_York") << utc(2026, 11, 1, 6, 0, 0, 1);
        QTest::newRow("half-hour zone, midnight")
            << QByteArray("Asia/Kolkata") << utc(2026, 6, 30, 18, 30, 0, 0);
        // The clock moves by half an hour only: 02:00 becomes 02:30.
        QTest::newRow("half-hour summer time")
            << QByteArray("Australia/Lord_Howe") << utc(2026, 10, 3, 15, 30, 0, 500);
        QTest::newRow("milliseconds 10 and 99")
            << QByteArray("UTC") << utc(2026, 12, 5, 14, 3, 7, 10);
        // This is -901 ms. It must round down to second -1 plus 99 ms; rounding towards zero would
        // give second 0 and negative milliseconds.
        QTest::newRow("before 1970") << QByteArray("UTC") << utc(1969, 12, 31, 23, 59, 59, 99);
    }
    void timeAtMatchesQDateTime() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, msecs);
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", zone);
        // Both conversions must run while TZ names the row's zone. The rows share one process, so
        // a result cached for the previous zone must not be reused here.
        const auto t = SystemInfoCollector::TimeAt(msecs);
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
        RestoreZone(saved);
        const QLocale locale = QLocale::system();
        QCOMPARE(t.year, at.date().year());
        QCOMPARE(t.month, at.date().month());
        QCOMPARE(t.day, at.date().day());
        QCOMPARE(t.hour, at.time().hour());
        QCOMPARE(t.min, at.time().minute());
        QCOMPARE(t.sec, at.time().second());
        QCOMPARE(t.msec, at.time().msec());
        QCOMPARE(QString::fromStdString(t.monthName), locale.toString(at, QStringLiteral("MMMM")));
        QCOMPARE(QString::fromStdString(t.weekday), locale.toString(at, QStringLiteral("ddd")));
    }

    // A new time zone shows in the next second's stamp.
    void timeFollowsZoneChange() {
        const QByteArray saved = qgetenv("TZ");
        const qint64 at = QDateTime(QDate(2026, 7, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
        qputenv("TZ", "UTC");
        const int before = SystemInfoCollector::TimeAt(at).hour;
        qputenv("TZ", "Asia/Tokyo");
        // One second later, so the cached result for the first second does not apply: 10:00:00 in
        // UTC is followed by 19:00:01 in Tokyo.
        const int after = SystemInfoCollector::TimeAt(at + 1000).hour;
        RestoreZone(saved);
        QCOMPARE(before, 10);
        QCOMPARE(after, 19);
    }
};

// Month and day names are compared in the users' language unless the run names another.
int main(int argc, char** argv) {
    // LC_ALL outranks LANG and the other LC_ variables. It has to be set before the application
    // object, which reads the locale from the environment as it is built.
    if (qEnvironmentVariableIsEmpty("LC_ALL")) {
        qputenv("LC_ALL", "ru_RU.UTF-8");
    }
    QCoreApplication app(argc, argv);
    TstSystemInfoCollector test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_system_info_collector.moc"
