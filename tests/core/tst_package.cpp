#include <QtTest>

#include "core/logger.h"
#include "core/package.h"
#include "tests/support/test_log.h"

using Sorvane::Core::Package;
using Sorvane::Core::Status;

namespace {

class PlainPackage : public Package {
public:
    Status IsInstalled() const override { return Status::kNotFound; }
    Status Install(const Sorvane::Core::ProgressCallback&) const override {
        return Status::kInstallFailed;
    }
    Status Configure() const override { return Status::kSuccess; }
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<int>)

class TstPackage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        dir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dir_);
    }

    void defaults() {
        PlainPackage p;
        QVERIFY(p.MandatoryDelivery());
        QVERIFY(!p.IsChecked());
        QVERIFY(!p.IsInstallFuncDone());
        QVERIFY(p.DisplayName().empty());
        QCOMPARE(p.GetInternalTag(), Sorvane::Core::InternalTag::kUnknown);
    }

    void names_data() {
        QTest::addColumn<QString>("ru");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("pretty");
        QTest::newRow("both") << "КриптоПро"
                              << "CryptoPro"
                              << "5.0"
                              << "КриптоПро"
                              << "КриптоПро 5.0";
        QTest::newRow("english only") << ""
                                      << "CryptoPro"
                                      << "5.0"
                                      << "CryptoPro"
                                      << " 5.0";
        QTest::newRow("no version") << "Плагин"
                                    << ""
                                    << ""
                                    << "Плагин"
                                    << "Плагин";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    }
    void names() {
        QFETCH(QString, ru);
        QFETCH(QString, en);
        QFETCH(QString, version);
        QFETCH(QString, display);
        QFETCH(QString, pretty);
        PlainPackage p;
        p.SetDisplayName(ru.toStdString());
        p.SetDisplayNameEn(en.toStdString());
        p.SetVersion(version.toStdString());
        QCOMPARE(QString::fromStdString(p.DisplayName()), display);
        QCOMPARE(QString::fromStdString(p.PrettyName()), pretty);
    }

    void tagMapsThroughTheTable() {
        PlainPackage p;
        p.SetTag("JC-WebClient");
        QCOMPARE(p.GetInternalTag(), Sorvane::Core::InternalTag::kJcWebClient);
        QCOMPARE(p.Tag(), std::string("JC-WebClient"));
    }

    void toNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::vector<int>>("numbers");
        QTest::addColumn<int>("warnings");
        QTest::newRow("browser") << "120.0.6099" << std::vector<int>{120, 0, 6099} << 0;
        QTest::newRow("two") << "15.4" << std::vector<int>{15, 4} << 0;
        QTest::newRow("empty") << "" << std::vector<int>{} << 0;
        QTest::newRow("trailing separator") << "1.2." << std::vector<int>{1, 2} << 0;
        QTest::newRow("leading separator") << ".5" << std::vector<int>{5} << 1;
        QTest::newRow("doubled separator") << "1..2" << std::vector<int>{1, 2} << 1;
        QTest::newRow("trailing letters") << "15a.3" << std::vector<int>{15, 3} << 0;
        QTest::newRow("blank and sign") << " -3.+4" << std::vector<int>{-3, 4} << 0;
        QTest::newRow("beyond int") << "99999999999" << std::vector<int>{} << 1;
        QTest::newRow("word") << "beta.7" << std::vector<int>{7} << 1;
    }
    void toNumbers() {
        QFETCH(QString, text);
        QFETCH(std::vector<int>, numbers);
        QFETCH(int, warnings);
        const int mark = Sorvane::Test::LogLines().size();
        const std::string utf8 = text.toStdString();
        QCOMPARE(Sorvane::Core::ToNumbers(utf8, '.'), numbers);
        const QStringList logged = Sorvane::Test::LogMessagesSince(mark);
        QCOMPARE(logged.size(), warnings);
        for (const QString& line : logged) {
            QVERIFY2(line.startsWith("[WARN] ToNumbers: "), qPrintable(line));
        }
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(TstPackage)
#include "tst_package.moc"
