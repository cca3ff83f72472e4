#include <QtTest>

#include "qdependent/system_info_collector.h"

using Sorvane::QDependent::SystemInfoCollector;

class TstSystemInfoCollector : public QObject {
    Q_OBJECT
private slots:
    void fingerprintAlgorithm() {
        QCOMPARE(SystemInfoCollector::FingerprintOf("abc"),
                 std::string("94315350617177124338252554801634035299"));
        const std::string empty = SystemInfoCollector::FingerprintOf(QByteArray());
        QVERIFY(empty.size() >= 36 && empty.size() <= 40);
        QVERIFY(empty.find_first_not_of("0123456789") == std::string::npos);
    }

    void fingerprintIsStable() {
        SystemInfoCollector collector;
        QCOMPARE(collector.GetMachineFingerprint(), SystemInfoCollector().GetMachineFingerprint());
    }

    void guidShape() {
        SystemInfoCollector collector;
        const std::string a = collector.GenerateGuid();
        const std::string b = collector.GenerateGuid();
        QVERIFY(a != b);
        static const QRegularExpression shape(
            "^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
        QVERIFY2(shape.match(QString::fromStdString(a)).hasMatch(), a.c_str());
    }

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
        QTest::newRow("ends with name") << "/home/a/.local/share/tst"
                                        << "tst"
                                        << "/home/a/.local/share";
        QTest::newRow("other name") << "/home/a/.local/share/x"
                                    << "tst"
                                    << "/home/a/.local/share/x";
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
        QCOMPARE(QString::fromStdString(path.u8string()), dir.path());
    }

    void timeIsNow() {
        const QDateTime before = QDateTime::currentDateTime();
        const auto t = SystemInfoCollector().CurrentTime();
        QVERIFY(t.year >= before.date().year());
        QVERIFY(t.month >= 1 && t.month <= 12);
        QVERIFY(t.hour >= 0 && t.hour <= 23);
        QVERIFY(t.msec >= 0 && t.msec <= 999);
        QVERIFY(!t.monthName.empty());
        QVERIFY(!t.weekday.empty());
        QVERIFY(!SystemInfoCollector().AdminRights());
        QVERIFY(!SystemInfoCollector().RestartAsAdmin("x"));
    }
};

QTEST_GUILESS_MAIN(TstSystemInfoCollector)
#include "tst_system_info_collector.moc"
