/*
 * Drives DirectDownloader::DownloadFile, both directly and through Package::Download, against a
 * local server with a plain and a TLS port. The checks cover the returned path, the files on disk,
 * the number of requests and the log lines. The first slot sets up the data folder, certificate
 * and server that the later slots share. The request counter and the log carry over from slot to
 * slot, so a test clears the counter or notes the log length before it acts and then looks only at
 * what was added.
 */
#include <QtTest>

#include "core/direct_downloader.h"
#include "core/global_holder.h"
#include "core/package.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::Core::DirectDownloader;
using Sorvane::Core::GlobalHolder;
using Sorvane::Core::Package;
using Sorvane::Core::Status;
using Sorvane::Test::HttpServer;

namespace {

// Smallest concrete Package: Install does nothing but download, so the status it returns is the
// download's own.
class PlainPackage : public Package {
public:
    Status IsInstalled() const override { return Status::kNotFound; }
    Status Install(const Sorvane::Core::ProgressCallback& progress) const override {
        return Download(progress, nullptr);
    }
    Status Configure() const override { return Status::kSuccess; }
};

// Reads the download folder on every call, so the result follows the value held at that moment.
// The UTF-8 round trip keeps non-ASCII folder names intact.
QString Downloads(const QString& name) {
    return QDir(QString::fromStdString(GlobalHolder::DownloadDir().u8string())).filePath(name);
}

}  // namespace

class TstDownloadFile : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, and a failed check here keeps them from
    // running.
    void initTestCase() {
        data_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(data_);
        QVERIFY(server_.Start());
        server_.SetStatus("/config.json", 200, "{\"packages\": []}");
        QVERIFY(certDir_.isValid());
        QString cert, key;
        // The certificate has to exist before it can be trusted or served. The https row of
        // addresses() expects a successful download, so the trust step must precede it.
        QVERIFY(HttpServer::MakeTestCertificate(certDir_.path(), &cert, &key));
        QVERIFY(HttpServer::TrustCertificate(cert));
        QVERIFY(server_.StartTls(cert, key));
    }

    // Packages and the configuration come only from http and https addresses: anything else
    // is refused before a request is made, for the configuration and for a package alike.
    void addresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("file") << "file:///etc/hosts" << false;
        QTest::newRow("file, upper case") << "FILE:///etc/hosts" << false;
        QTest::newRow("data") << "data:application/json;base64,e30=" << false;
        QTest::newRow("qrc") << "qrc:/config.json" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1:@PORT@/config.json" << false;
        QTest::newRow("no scheme") << "//127.0.0.1:@PORT@/config.json" << false;
        // The scheme is accepted here but no host follows, so a check of the scheme alone would
        // let this row through.
        QTest::newRow("http without a host") << "http:config.json" << false;
        // The address is taken as it stands: trimming the blank first would turn this row into an
        // accepted one.
        QTest::newRow("blank before http") << " http://127.0.0.1:@PORT@/config.json" << false;
        QTest::newRow("http") << "http://127.0.0.1:@PORT@/config.json" << true;
        QTest::newRow("http, upper case") << "HTTP://127.0.0.1:@PORT@/config.json" << true;
        QTest::newRow("https") << "https://127.0.0.1:@TLSPORT@/config.json" << true;
    }
    void addresses() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // Both calls edit url in place, so the refusal text built further down contains the real
        // port as well. Rows without a placeholder pass unchanged.
        url.replace("@PORT@", QString::number(server_.Port()))
            .replace("@TLSPORT@", QString::number(server_.TlsPort()));
        const std::string address = url.toStdString();
        // Files left under these names by an earlier download would fail the not-exists checks
        // below.
        QFile::remove(Downloads("config.json"));
        QFile::remove(Downloads("pkg.json"));
        server_.ClearRequests();
        const int mark = Sorvane::Test::LogLines().size();
        const auto path = DirectDownloader::DownloadFile(address, "config.json", {});

        PlainPackage pkg;
        pkg.SetDirectUrl(address);
        pkg.SetInstallerName("pkg.json");
        std::filesystem::path out;
        const Status pkgStatus = pkg.Download({}, &out);
        if (allowed) {
            QCOMPARE(QString::fromStdString(path.u8string()), Downloads("config.json"));
            QCOMPARE(pkgStatus, Status::kSuccess);
            // One request comes from the direct call and one from the package.
            QCOMPARE(server_.RequestCount(), 2);
            return;
        }
        QVERIFY(path.empty());
        QCOMPARE(pkgStatus, Status::kDownloadFailed);
        QVERIFY(out.empty());
        QCOMPARE(server_.RequestCount(), 0);
        QVERIFY(!QFileInfo::exists(Downloads("config.json")));
        QVERIFY(!QFileInfo::exists(Downloads("pkg.json")));
        const QString refusal =
            "[ERROR] DownloadFile: failed: only http and https addresses are downloaded: " + url;
        QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        QVERIFY2(!lines.isEmpty(), "no line");
        QCOMPARE(lines.first(), refusal);
        // The filter drops lines that do not mention DownloadFile, so others logged along the way
        // do not count. Of the two left, the first belongs to the direct call and the last to the
        // package.
        QCOMPARE(lines.filter("DownloadFile").size(), 2);  // one refusal each, no step lines
        QCOMPARE(lines.filter("DownloadFile").last(), refusal);
    }

    void configIntoDownloads() {
        const int mark = Sorvane::Test::LogLines().size();
        const std::string url = server_.Url("/config.json").toStdString();
        const auto path = DirectDownloader::DownloadFile(url, "config.json", {});
        QCOMPARE(QString::fromStdString(path.u8string()), Downloads("config.json"));
        QFile file(Downloads("config.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"packages\": []}"));
        const QString step =
            "[TRACE] DownloadFile " + QString::fromStdString(url) + " " + Downloads("config.json");
        // The whole list is compared, so an extra line between start and success would fail the
        // test.
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark),
                 (QStringList{step + ": start", step + ": successful"}));
    }

    void failureGivesEmptyPath() {
        const int mark = Sorvane::Test::LogLines().size();
        const std::string url = server_.Url("/absent.pkg").toStdString();
        QVERIFY(DirectDownloader::DownloadFile(url, "absent.pkg", {}).empty());
        const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
        const QString step =
            "[TRACE] DownloadFile " + QString::fromStdString(url) + " " + Downloads("absent.pkg");
        // Only the first and last lines are fixed; whatever is logged between them about the cause
        // is left open.
        QCOMPARE(lines.first(), step + ": start");
        QCOMPARE(lines.last(), step + ": failed");
        // A failed download must not leave an empty or partial file under the target name.
        QVERIFY(!QFileInfo::exists(Downloads("absent.pkg")));
    }

    // The name comes from a downloaded configuration: it never leaves the downloads folder.
    void fileNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("kept");  // empty: refused
        QTest::newRow("plain") << QByteArray("CSP.dmg") << "CSP.dmg";
        QTest::newRow("folder part dropped") << QByteArray("a/b/plugin.pkg") << "plugin.pkg";
        // Climbing parts are cut off, not refused: only what follows the last slash counts, and
        // evil.pkg is a usable name.
        QTest::newRow("climbing out") << QByteArray("../../evil.pkg") << "evil.pkg";
        QTest::newRow("absolute") << QByteArray("/etc/cron.d/job") << "job";
        QTest::newRow("empty") << QByteArray("") << "";
        QTest::newRow("dot") << QByteArray(".") << "";
        QTest::newRow("dot dot") << QByteArray("..") << "";
        // The last part is judged after the cut, so this becomes ".." and is refused. In the next
        // row nothing remains after the slash.
        QTest::newRow("ends in dot dot") << QByteArray("x/..") << "";
        QTest::newRow("ends in slash") << QByteArray("https://host/") << "";
        // A backslash is not treated as a separator: the name is refused whole instead of being
        // cut down to evil.pkg.
        QTest::newRow("backslash") << QByteArray("..\\evil.pkg") << "";
        // The length is explicit because the name holds a zero byte: 6 for "ok.pkg", 1 for the
        // zero and 3 for ".sh" make 10. Without it the array would end at "ok.pkg" and test a
        // plain name.
        QTest::newRow("nul") << QByteArray("ok.pkg\0.sh", 10) << "";
    }
    void fileNames() {
        QFETCH(QByteArray, name);
        QFETCH(QString, kept);
        server_.ClearRequests();
        const int mark = Sorvane::Test::LogLines().size();
        const std::string url = server_.Url("/config.json").toStdString();
        const auto path = DirectDownloader::DownloadFile(url, name.toStdString(), {});
        if (kept.isEmpty()) {
            QVERIFY(path.empty());
            QCOMPARE(server_.RequestCount(), 0);
            const QStringList lines = Sorvane::Test::LogMessagesSince(mark);
            // A single line means the name is refused before the step's start line is written.
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith("[ERROR] DownloadFile: failed: unsafe file name"),
                     qPrintable(lines[0]));
        } else {
            QCOMPARE(QString::fromStdString(path.u8string()), Downloads(kept));
            QVERIFY(QFileInfo::exists(Downloads(kept)));
        }
    }

    void packageDownload() {
        PlainPackage pkg;
        pkg.SetDirectUrl(server_.Url("/config.json").toStdString());
        pkg.SetInstallerName("pkg.json");
        // Starts with a wrong value, so the comparison below proves that Download overwrote it.
        std::filesystem::path out = "stale";
        QList<int> percents;
        QCOMPARE(pkg.Download([&](int p) { percents << p; }, &out), Status::kSuccess);
        QCOMPARE(QString::fromStdString(out.u8string()), Downloads("pkg.json"));
        QCOMPARE(percents.last(), 100);

        pkg.SetDirectUrl(server_.Url("/absent.pkg").toStdString());
        QCOMPARE(pkg.Download({}, &out), Status::kDownloadFailed);
        // After the first download out held the path of pkg.json; a failure has to clear it so
        // that no caller picks up the old file.
        QVERIFY(out.empty());
        QCOMPARE(pkg.Install({}), Status::kDownloadFailed);  // a null out path is fine
    }

private:
    // Owns the temporary data folder, which is deleted with this object, so it has to live as long
    // as the tests. Members are destroyed in reverse order, so the server goes before both
    // folders.
    std::unique_ptr<QTemporaryDir> data_;
    QTemporaryDir certDir_;
    HttpServer server_;
};

QTEST_GUILESS_MAIN(TstDownloadFile)
#include "tst_download_file.moc"
