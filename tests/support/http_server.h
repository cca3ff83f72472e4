#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QThread;

namespace Sorvane::Test {

// One request as the server read it.
struct HttpRequest {
    QByteArray method;
    QByteArray path;                       // as sent, query included
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    bool tls = false;  // came in on the HTTPS listener
};

// What the server answers on one path.
struct HttpResponse {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString file;                 // stream this file instead of `body`
    QByteArray redirectTo;        // Location header (status 302 unless set otherwise)
    bool noLength = false;        // no Content-Length: the body ends when the connection closes
    bool stall = false;           // read the request and never answer
    qint64 stallAfter = -1;       // send the headers and this many body bytes, then stall
    qint64 announcedLength = -1;  // Content-Length to announce instead of the true one
    int chunkDelayMs = 0;         // pause between body chunks (a slow, steady transfer)
    int chunkSize = 256 * 1024;
    bool endless = false;    // after the headers, body bytes without end (no length)
    qint64 headerFlood = 0;  // this many bytes of extra header lines before the body
    qint64 bytesPerSecond =
        0;  // send the body at this steady rate, from the headers on (0: at once)
};

class ServerCore;
struct ServerState;

// A small HTTP/1.1 server for tests and the demo, on 127.0.0.1 only, running on a thread of
// its own so that the caller may block. GET and HEAD serve files below the root folder
// unless a response is set for the path; PUT and POST are recorded and answered 200 unless
// a response is set. Every request is recorded with its headers and body.
class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port). False when it cannot.
    bool Start(const QString& rootDir = QString(), quint16 port = 0);
    // An HTTPS listener beside the plain one, with the same routes.
    bool StartTls(const QString& certFile, const QString& keyFile, quint16 port = 0);
    void Stop();

    quint16 Port() const;
    quint16 TlsPort() const;
    QString Url(const QString& path) const;     // "http://127.0.0.1:PORT" + path
    QString TlsUrl(const QString& path) const;  // "https://127.0.0.1:PORT" + path

    void SetRoot(const QString& dir);
    // Routes match the path without its query, for every method.
    void SetResponse(const QString& path, const HttpResponse& response);
    void SetStatus(const QString& path, int status, const QByteArray& body = QByteArray());
    void SetRedirect(const QString& path, const QString& location, int status = 302);
    void SetStall(const QString& path);
    void ClearResponses();
    // Appends each PUT and POST as one JSON line: method, path, headers, body.
    void SetRecordFile(const QString& path);
    // Files served from the root below one of `prefixes` ("/packages/") are sent in steady
    // chunks spread over about `spreadMs`, whatever their size (0: at full speed).
    void SetSlowFiles(const QStringList& prefixes, int spreadMs);

    QList<HttpRequest> Requests() const;
    int RequestCount() const;
    void ClearRequests();
    // Spins the calling thread's event loop until `count` requests were recorded.
    bool WaitForRequests(int count, int timeoutMs) const;

    // Writes a self-signed certificate for 127.0.0.1 and its key into `dir` with openssl.
    static bool MakeTestCertificate(const QString& dir, QString* certFile, QString* keyFile);
    // Makes this process trust `certFile` for TLS (the default SSL configuration).
    static bool TrustCertificate(const QString& certFile);

private:
    std::shared_ptr<ServerState> shared_;
    QThread* thread_ = nullptr;
    ServerCore* core_ = nullptr;
    // Written on the server thread while Start waits; Qt's wait is invisible to race checkers.
    std::atomic<quint16> port_{0};
    std::atomic<quint16> tlsPort_{0};
};

}  // namespace Sorvane::Test
