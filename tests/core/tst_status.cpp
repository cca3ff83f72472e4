#include <QtTest>

#include <string>

#include "core/status.h"

using Sorvane::Core::InternalTag;
using Sorvane::Core::ToInernalTag;

class TestStatus : public QObject {
    Q_OBJECT

private slots:
    void TagTable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("csp") << "CryptoProCSP" << 1;
        QTest::newRow("cades plugin") << "CryptoProCadesPlugin" << 2;
        QTest::newRow("rutoken drivers") << "RutokenDrivers" << 3;
        QTest::newRow("rutoken plugin") << "RutokenPlugin" << 4;
        QTest::newRow("jacarta client") << "JacartaClient" << 5;
        QTest::newRow("jc web client") << "JC-WebClient" << 6;
        QTest::newRow("toolbox") << "VelmoraToolBox" << 7;
        QTest::newRow("lower case") << "cryptoprocsp" << 0;
        QTest::newRow("trailing blank") << "CryptoProCSP " << 0;
        QTest::newRow("leading blank") << " RutokenPlugin" << 0;
        QTest::newRow("prefix only") << "CryptoPro" << 0;
        QTest::newRow("underscore for dash") << "JC_WebClient" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void TagTable() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const std::string s = text.toStdString();
        QCOMPARE(static_cast<int>(ToInernalTag(s)), expected);
    }
};

QTEST_GUILESS_MAIN(TestStatus)
#include "tst_status.moc"
