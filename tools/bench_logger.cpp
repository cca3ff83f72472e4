// Logger::Log throughput with sending off and on (lines queued to a local log server).
// Run by hand: sorvane-bench-logger [lines]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <string>

#include "core/global_holder.h"
#include "core/logger.h"
#include "tests/support/http_server.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::Logger;

namespace {

double LinesPerSecond(int lines) {
    const std::string text = "CheckingPackage: Проверка установленного пакета, шаг ";
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < lines; ++i) {
        Logger::Log(text, Logger::Level::kTrace, true);
    }
    return lines / (clock.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int lines = argc > 1 ? QString(argv[1]).toInt() : 200000;
    if (lines <= 0) {
        out << "usage: sorvane-bench-logger [lines]\n";
        return 2;
    }
    QTemporaryDir work;
    GlobalHolder::DataDir() = work.path().toStdString();
    GlobalHolder::Guid() = "0b7c9a52-51f6-4a5e-9d43-6f2d0f9c7a11";
    GlobalHolder::Fingerprint() = "94315350617177124338252554801634035299";
    if (!Logger::Enable(true)) {
        out << "cannot open the log file\n";
        return 1;
    }
    Sorvane::Test::HttpServer server;
    if (!server.Start()) {
        out << "cannot start the local server\n";
        return 1;
    }
    GlobalHolder::LogsSendingUrl() = server.Url("/signlog/").toStdString();

    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(0);
    out << "lines: " << lines << "\n";
    out << "sending off: " << LinesPerSecond(lines) << " lines/s\n";
    Logger::EnableSending(true);
    out << "sending on:  " << LinesPerSecond(lines) << " lines/s (uploads queued)\n";
    Logger::EnableSending(false);  // drops what is still queued
    return 0;
}
