/*
 * Checks that the type names used by queued signals lead to the right meta types, and that fonts
 * load from disk and from compiled-in resources while failures leave one exact error line. Both
 * tests are table-driven: a _data slot fills the rows and Qt Test runs the slot of the same name
 * once for each. The log is read by position: a test notes how many lines exist, acts, and
 * compares only what was added. Registered types and loaded fonts belong to the process, so they
 * carry over from row to row.
 */
#include <QtTest>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMetaType>
#include <QResource>

#include "core/status.h"
#include "core/web_browser.h"
#include "qdependent/crypto_pro_form.h"
#include "qdependent/meta_types.h"
#include "qdependent/resource_loader.h"
#include "tests/support/test_log.h"

using Sorvane::QDependent::ResourceLoader;

class TstResourceLoader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        dir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dir_);
    }

    // Queued signals look their argument types up by the spelled names; each name must lead
    // to the type itself.
    void typesAreKnownByTheirSignalNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("id");
        // The expected id comes from the C++ type, not from the string, so a name bound to another
        // type fails the comparison.
        QTest::newRow("user") << QByteArray("::Sorvane::QDependent::CryptoProForm::User")
                              << qMetaTypeId<Sorvane::QDependent::CryptoProForm::User>();
        QTest::newRow("status") << QByteArray("::Sorvane::QDependent::MetaTypes::CoreStatus")
                                << qMetaTypeId<Sorvane::Core::Status>();
        QTest::newRow("browser") << QByteArray("::Sorvane::QDependent::MetaTypes::WebBrowserType")
                                 << qMetaTypeId<Sorvane::Core::WebBrowser::Type>();
        QTest::newRow("certs") << QByteArray("::Sorvane::QDependent::MetaTypes::Certs")
                               << qMetaTypeId<Sorvane::QDependent::MetaTypes::Certs>();
    }
    void typesAreKnownByTheirSignalNames() {
        QFETCH(QByteArray, name);
        QFETCH(int, id);
        ResourceLoader::RegisterMetatypes();
        // An unregistered name gives QMetaType::UnknownType, which equals none of the expected
        // ids.
        QCOMPARE(QMetaType::type(name.constData()), id);
        // The reverse look-up matters for aliases: Core::Status must report its
        // MetaTypes::CoreStatus spelling.
        QCOMPARE(QByteArray(QMetaType::typeName(id)), name);
    }

    void loadFont_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("font file") << QString(SORVANE_TEST_FONT) << QStringList();
        QTest::newRow("compiled-in font")
            << ":/branch/fonts/ubuntu/Ubuntu-Medium.ttf" << QStringList();
        // The resource exists, so this failure comes from the font database refusing the data, not
        // from a missing file.
        QTest::newRow("compiled-in, not a font")
            << ":/branch/fonts/ubuntu/LICENCE.txt"
            << QStringList{
                   "[ERROR] LoadFont: failed: "
                   "QFontDatabase::addApplicationFont(:/branch/fonts/ubuntu/LICENCE.txt) "
                   "returned -1"};
        QTest::newRow("missing") << ":/branch/fonts/ubuntu/Нет.ttf"
                                 << QStringList{
                                        "[ERROR] LoadFont: failed: "
                                        "QFontDatabase::addApplicationFont(:/branch/"
                                        "fonts/ubuntu/Нет.ttf) returned -1"};
        QTest::newRow("not a font")
            << QString(SORVANE_SOURCE_FILE)
            << QStringList{
                   "[ERROR] LoadFont: failed: "
                   "QFontDatabase::addApplicationFont(" SORVANE_SOURCE_FILE ") returned -1"};
    }
    void loadFont() {
        QFETCH(QString, path);
        QFETCH(QStringList, lines);
        // Only compiled-in paths that exist are valid resources; disk paths and the missing font
        // skip this check.
        if (QResource(path).isValid()) {  // stored as they are, as the program's fonts
            QCOMPARE(QResource(path).compressionAlgorithm(), QResource::NoCompression);
        }
        const int mark = Sorvane::Test::LogLines().size();
        ResourceLoader::LoadFont(path);
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark), lines);
        if (lines.isEmpty()) {
            // The match is case-sensitive: the compiled-in font matches by its file name, not by
            // its lower-case folder.
            const QString family = path.contains("Ubuntu") ? "Ubuntu" : "DejaVu Sans";
            QVERIFY(QFontDatabase().hasFamily(family));
            // QFontInfo names the font really chosen, so a silent substitution fails here.
            QCOMPARE(QFontInfo(QFont(family)).family(), family);
        }
    }

private:
    // Deletes the temporary folder when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> dir_;
};

int main(int argc, char** argv) {
    // The font database needs a GUI application object, so this must come before any font is
    // loaded.
    QGuiApplication app(argc, argv);
    TstResourceLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resource_loader.moc"
