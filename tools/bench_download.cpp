// One download through DirectDownloader::DownloadFile, as one side of the download benchmark
// (scripts/bench.sh runs it and `curl -o` in turn against one local server process). Prints
// the transfer's MiB/s and the process's peak resident memory.
//   sorvane-bench-download URL BYTES
#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include "core/direct_downloader.h"
#include "core/global_holder.h"
#include "core/logger.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const qint64 bytes = args.size() == 3 ? args[2].toLongLong() : 0;
    if (bytes <= 0) {
        out << "usage: sorvane-bench-download URL BYTES\n";
        return 2;
    }
    QTemporaryDir work;
    const QString downloads = QDir(work.path()).filePath("Downloads");
    QDir().mkpath(downloads);
    Sorvane::Core::GlobalHolder::DataDir() = work.path().toStdString();
    Sorvane::Core::GlobalHolder::DownloadDir() = downloads.toStdString();
    Sorvane::Core::Logger::Enable(true);

    QElapsedTimer clock;
    clock.start();
    const auto path =
        Sorvane::Core::DirectDownloader::DownloadFile(args[1].toStdString(), "big.bin", {});
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (path.empty() || QFileInfo(QDir(downloads).filePath("big.bin")).size() != bytes) {
        out << "DownloadFile failed\n";
        return 1;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    out << double(bytes) / (1024 * 1024) / seconds << " " << usage.ru_maxrss / 1024 << "\n";
    return 0;
}
