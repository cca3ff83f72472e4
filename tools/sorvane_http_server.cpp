// Serves a folder over HTTP on 127.0.0.1 for the demo and for trying things by hand,
// recording every PUT and POST (one JSON line each) to a file.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "tests/support/http_server.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Local HTTP server: serves a folder, records uploads.");
    parser.addHelpOption();
    parser.addOption({"root", "Folder to serve.", "dir"});
    parser.addOption({"port", "Port on 127.0.0.1 (0: a free one).", "port", "0"});
    parser.addOption({"record", "File that receives each PUT and POST as a JSON line.", "file"});
    parser.addOption({"port-file", "File to write the chosen port into.", "file"});
    parser.addOption({"slow",
                      "Send each file below a --slow-under path spread over this many seconds.",
                      "seconds", "0"});
    parser.addOption({"slow-under",
                      "Path below which files are sent slowly (repeatable; default: every file).",
                      "path"});
    parser.process(app);

    bool portOk = false;
    const uint port = parser.value("port").toUInt(&portOk);
    if (!portOk || port > 65535) {
        QTextStream(stderr) << "bad --port\n";
        return 2;
    }
    bool slowOk = false;
    const double slow = parser.value("slow").toDouble(&slowOk);
    if (!slowOk || slow < 0 || slow > 3600) {
        QTextStream(stderr) << "bad --slow\n";
        return 2;
    }
    Sorvane::Test::HttpServer server;
    if (slow > 0) {
        const QStringList under = parser.values("slow-under");
        server.SetSlowFiles(under.isEmpty() ? QStringList{"/"} : under, int(slow * 1000));
    }
    if (parser.isSet("record")) {
        server.SetRecordFile(parser.value("record"));
    }
    if (!server.Start(parser.value("root"), static_cast<quint16>(port))) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    if (parser.isSet("port-file")) {
        QFile out(parser.value("port-file"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream(stderr) << "cannot write " << parser.value("port-file") << "\n";
            return 1;
        }
        out.write(QByteArray::number(server.Port()) + '\n');
    }
    QTextStream(stdout) << server.Url("/") << Qt::endl;
    // Runs until killed; each record is complete on disk when its request is answered.
    return app.exec();
}
