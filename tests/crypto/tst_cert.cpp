#include <QtTest>

#include <set>
#include <string>

#include "crypto/csp.h"
#include "crypto/hex.h"
#include "crypto/status.h"
#include "tests/crypto/test_backend.h"

using namespace Sorvane::Crypto;
using Sorvane::Test::TestCert;

class TstCert : public QObject {
    Q_OBJECT
private slots:
    void statusMsg_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "success";
        QTest::newRow("1") << 1 << "unknown error";
        QTest::newRow("2") << 2 << "system error";
        QTest::newRow("3") << 3 << "no realization";
        QTest::newRow("4") << 4 << "no smart cards";
        QTest::newRow("5") << 5 << "unknown store type";
        QTest::newRow("6") << 6 << "no crypto provider";
        QTest::newRow("7") << 7 << "download error";
        QTest::newRow("8 past the table") << 8 << "unknown error";
        QTest::newRow("-1") << -1 << "unknown error";
        QTest::newRow("int max") << INT_MAX << "unknown error";
    }
    void statusMsg() {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(StatusMsg(static_cast<Status>(value))), text);
    }

    void storeFriendlyName_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "UserPersonal";
        QTest::newRow("1") << 1 << "UserRoot";
        QTest::newRow("2") << 2 << "MachinePersonal";
        QTest::newRow("3") << 3 << "MachineRoot";
        QTest::newRow("4 past the table") << 4 << "UnknownStore";
        QTest::newRow("-1") << -1 << "UnknownStore";
    }
    void storeFriendlyName() {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(StoreFriendlyName(static_cast<StoreType>(value))), text);
    }

    void cspOrderIsByNumberOnly() {
        std::set<CSP> set{{"first", 75}, {"second", 75}, {"other", 80}, {"low", 1}};
        QCOMPARE(set.size(), size_t(3));
        QCOMPARE(QString::fromStdString(set.begin()->name), QString("low"));
        QCOMPARE(QString::fromStdString(set.find(CSP{"", 75})->name), QString("first"));
        // Unsigned: a number past INT32_MAX sorts last.
        set.insert(CSP{"high", 0x80000000u});
        QCOMPARE(QString::fromStdString(set.rbegin()->name), QString("high"));
    }

    void serialText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("leading zero byte") << QByteArray("\x00\x8f\x1a", 3) << "0x008f1a";
        QTest::newRow("no bytes") << QByteArray() << "0x";
        QTest::newRow("every nibble")
            << QByteArray("\x01\x23\x45\x67\x89\xab\xcd\xef\xff", 9) << "0x0123456789abcdefff";
    }
    void serialText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ToSerialText(bytes.toStdString())), text);
    }

    void selfSigned_data() {
        QTest::addColumn<QByteArray>("issuer");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<bool>("selfSigned");
        const QByteArray seq("\x30\x0b\x31\x09\x00\x03\x55\x04\x03", 9);
        QByteArray oneByte = seq;
        oneByte[4] = '\x01';
        QTest::newRow("unreadable: both empty") << QByteArray() << QByteArray() << true;
        QTest::newRow("equal with zero bytes") << seq << seq << true;
        QTest::newRow("one byte differs") << seq << oneByte << false;
        QTest::newRow("prefix only") << seq << seq.left(8) << false;
        QTest::newRow("differ after a zero byte")
            << QByteArray("a\0b", 3) << QByteArray("a\0c", 3) << false;
    }
    void selfSigned() {
        QFETCH(QByteArray, issuer);
        QFETCH(QByteArray, subject);
        QFETCH(bool, selfSigned);
        auto cert = TestCert::Make("n", "0x01", false, issuer.toStdString(), subject.toStdString());
        QCOMPARE(cert->IsSelfSigned(), selfSigned);
    }

    void newRecordIsEmpty() {
        TestCert cert;
        QVERIFY(cert.Handle() == nullptr);
        QVERIFY(!cert.HasPrivateKey());
        QVERIFY(cert.Name().empty() && cert.SerialNb().empty() && cert.FilePath().empty());
    }

    void moveTransfersEverything() {
        TestCert::releases = 0;
        {
            auto source = TestCert::Make("Root CA", "0x0a", true, "iss", "sub");
            const void* handle = source->Handle();
            TestCert target(std::move(*source));
            QCOMPARE(target.Handle(), handle);
            QVERIFY(target.HasPrivateKey());
            QCOMPARE(QString::fromStdString(target.Name()), QString("Root CA"));
            QCOMPARE(QString::fromStdString(target.Issuer()), QString("iss"));
            QCOMPARE(QString::fromStdString(target.Subject()), QString("sub"));
            QCOMPARE(QString::fromStdString(target.SerialNb()), QString("0x0a"));
            QCOMPARE(QString::fromStdString(target.DateValidTo()), QString("01.01.2036"));
            QVERIFY(source->Handle() == nullptr);
            QVERIFY(!source->HasPrivateKey());
            source.reset();  // the moved-from record gives nothing back
            QCOMPARE(TestCert::releases, 0);
        }
        QCOMPARE(TestCert::releases, 1);
    }

    void moveAssignmentReleasesTheHeldHandle() {
        TestCert::releases = 0;
        auto a = TestCert::Make("a", "0x01", false);
        auto b = TestCert::Make("b", "0x02", true);
        *a = std::move(*b);
        QCOMPARE(TestCert::releases, 1);  // a's own handle
        QCOMPARE(QString::fromStdString(a->Name()), QString("b"));
        QVERIFY(a->HasPrivateKey());
        QVERIFY(b->Handle() == nullptr);
        b.reset();
        a.reset();
        QCOMPARE(TestCert::releases, 2);
    }
};

QTEST_GUILESS_MAIN(TstCert)
#include "tst_cert.moc"
