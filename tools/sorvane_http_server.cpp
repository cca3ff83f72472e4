// Serves a folder over HTTP on 127.0.0.1 for the demo and for trying things by hand,
// recording every PUT and POST (one JSON line each) to a file; optionally also over HTTPS
// with a certificate for 127.0.0.1 made for the run.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include "tests/support/http_server.h"

namespace {

bool WritePort(const QString& path, quint16 port) {
    if (path.isEmpty()) {
        return true;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    out.write(QByteArray::number(port) + '\n');
    return true;
}

}  // namespace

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
    parser.addOption({"tls-dir",
                      "Also listen over HTTPS on a free port, with a certificate for 127.0.0.1 "
                      "made into this folder (test-cert.pem, the CA to trust; test-key.pem).",
                      "dir"});
    parser.addOption({"tls-port-file", "File to write the HTTPS port into.", "file"});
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
    if (parser.isSet("tls-dir")) {
        QString cert, key;
        if (!QDir().mkpath(parser.value("tls-dir")) ||
            !Sorvane::Test::HttpServer::MakeTestCertificate(parser.value("tls-dir"), &cert, &key) ||
            !server.StartTls(cert, key)) {
            QTextStream(stderr) << "cannot listen over HTTPS\n";
            return 1;
        }
    }
    // The HTTPS port first: a reader waiting for the plain port file finds both.
    if (!WritePort(parser.value("tls-port-file"), server.TlsPort()) ||
        !WritePort(parser.value("port-file"), server.Port())) {
        return 1;
    }
    QTextStream(stdout) << server.Url("/") << Qt::endl;
    if (parser.isSet("tls-dir")) {
        QTextStream(stdout) << server.TlsUrl("/") << Qt::endl;
    }
    // Runs until killed; each record is complete on disk when its request is answered.
    return app.exec();
}
