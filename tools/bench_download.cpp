// Download benchmark: a large file from the local server through DirectDownloader::DownloadFile
// and through `curl -o`, several runs each; prints the median throughputs, their ratio and
// the peak resident memory of the downloader runs. Run by hand: sorvane-bench-download [MB] [runs]
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <random>
#include <vector>

#include "core/direct_downloader.h"
#include "core/global_holder.h"
#include "core/logger.h"
#include "tests/support/http_server.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

long PeakRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool MakeFile(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    std::mt19937_64 random(42);
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < bytes; written += block.size()) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (int i = 0; i < block.size() / 8; ++i) {
            words[i] = random();
        }
        if (file.write(block.constData(), qMin<qint64>(block.size(), bytes - written)) < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int megabytes = args.size() > 1 ? args[1].toInt() : 200;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    if (megabytes <= 0 || runs <= 0) {
        out << "usage: sorvane-bench-download [MB] [runs]\n";
        return 2;
    }
    const qint64 bytes = qint64(megabytes) * 1024 * 1024;

    QTemporaryDir work;
    const QString root = QDir(work.path()).filePath("root");
    const QString downloads = QDir(work.path()).filePath("Downloads");
    QDir().mkpath(root);
    QDir().mkpath(downloads);
    if (!MakeFile(QDir(root).filePath("big.bin"), bytes)) {
        out << "cannot write the test file\n";
        return 1;
    }
    Sorvane::Core::GlobalHolder::DataDir() = work.path().toStdString();
    Sorvane::Core::GlobalHolder::DownloadDir() = downloads.toStdString();
    Sorvane::Core::Logger::Enable(true);

    Sorvane::Test::HttpServer server;
    if (!server.Start(root)) {
        out << "cannot start the local server\n";
        return 1;
    }
    const QString url = server.Url("/big.bin");
    const double mb = double(bytes) / (1024 * 1024);

    // Runs alternate between the two so that a change in the machine's load hits both.
    const long rssBefore = PeakRssKb();
    long rssAfter = rssBefore;
    std::vector<double> ours;
    std::vector<double> curl;
    const QString target = QDir(downloads).filePath("big.bin");
    const QString curlOut = QDir(downloads).filePath("curl.bin");
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        const auto path =
            Sorvane::Core::DirectDownloader::DownloadFile(url.toStdString(), "big.bin", {});
        const double seconds = clock.nsecsElapsed() / 1e9;
        rssAfter = PeakRssKb();  // curl is a child: it never counts here
        if (path.empty() || QFileInfo(target).size() != bytes) {
            out << "DownloadFile failed\n";
            return 1;
        }
        ours.push_back(mb / seconds);
        QFile::remove(target);

        clock.restart();
        QProcess process;
        process.start("curl", {"-s", "-o", curlOut, url});
        if (!process.waitForFinished(600000) || process.exitCode() != 0 ||
            QFileInfo(curlOut).size() != bytes) {
            out << "curl failed\n";
            return 1;
        }
        curl.push_back(mb / (clock.nsecsElapsed() / 1e9));
        QFile::remove(curlOut);
    }

    const double oursMedian = Median(ours);
    const double curlMedian = Median(curl);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    out << "file: " << megabytes << " MiB, runs: " << runs << "\n";
    out << "DownloadFile median: " << oursMedian << " MiB/s\n";
    out << "curl -o median:      " << curlMedian << " MiB/s\n";
    out.setRealNumberPrecision(2);
    out << "ratio (DownloadFile / curl): " << oursMedian / curlMedian << "\n";
    out << "peak RSS: " << rssBefore / 1024 << " MiB before, " << rssAfter / 1024
        << " MiB after the DownloadFile runs\n";
    return 0;
}
