#include "tests/support/http_server.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <memory>

namespace Sorvane::Test {

// Shared by the caller's thread and the server thread. The fields are read and written with the
// mutex held, and the state outlives Stop, so routes and recorded requests are still there for a
// later Start.
struct ServerState {
    mutable QMutex mutex;
    QString root;
    // Keyed by the decoded path without its query: "/a b", not "/a%20b".
    QMap<QString, HttpResponse> responses;
    QList<HttpRequest> requests;
    // Empty means that uploads are not written to a file.
    QString recordFile;
    QStringList slowPrefixes;
    int slowSpreadMs = 0;
};

namespace {

constexpr int kMaxHeaderBytes = 64 * 1024;
constexpr qint64 kWriteAhead = 1024 * 1024;
constexpr int kSlowChunks = 40;
constexpr int kFloodLine = 100;

QByteArray Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Opens and closes the file for each upload, so another process can read the finished lines while
// the server runs. Body bytes that are not valid UTF-8 become replacement characters.
void AppendRecord(const QString& file, const HttpRequest& request) {
    QJsonObject headers;
    for (auto it = request.headers.begin(); it != request.headers.end(); ++it) {
        headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    }
    QJsonObject line{{"method", QString::fromLatin1(request.method)},
                     {"path", QString::fromUtf8(request.path)},
                     {"headers", headers},
                     {"body", QString::fromUtf8(request.body)}};
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Compact JSON escapes line feeds inside strings, so a body of several lines still takes
        // one line here.
        out.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
}

// A HTTPS listener: each connection is a server-side TLS socket.
class TlsServer : public QTcpServer {
public:
    TlsServer(const QSslCertificate& cert, const QSslKey& key) : cert_(cert), key_(key) {}

protected:
    // Replaces the plain socket of QTcpServer with a TLS one. The handshake goes on in the event
    // loop after this returns, and readyRead comes later with decrypted bytes.
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key have to be in place before the handshake starts.
        socket->setLocalCertificate(cert_);
        socket->setPrivateKey(key_);
        // Clients are not asked for a certificate of their own.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    QSslCertificate cert_;
    QSslKey key_;
};

}  // namespace

// One connection: reads one request, answers it and closes.
class Connection : public QObject {
    Q_OBJECT
public:
    // The socket is the parent, so deleting it deletes this object and cancels a pending chunk
    // timer.
    Connection(QTcpSocket* socket, bool tls, std::shared_ptr<ServerState> shared)
        : QObject(socket), socket_(socket), tls_(tls), shared_(std::move(shared)) {
        connect(socket_, &QTcpSocket::readyRead, this, &Connection::OnRead);
        connect(socket_, &QTcpSocket::bytesWritten, this, &Connection::Pump);
        if (auto* ssl = qobject_cast<QSslSocket*>(socket_)) {
            // On TLS, bytesWritten and encryptedBytesWritten report different stages of the
            // output. Either can mean there is room again, so both wake Pump, which tolerates
            // surplus calls.
            connect(ssl, &QSslSocket::encryptedBytesWritten, this, &Connection::Pump);
        }
        // Deferred, because the signal is emitted from inside the socket that is to be deleted.
        connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    }

private:
    // May run many times for one request, as the bytes come in arbitrary pieces. "GET / HTTP/1.1"
    // and a blank line set headerEnd_ to 14; the body would start at 18, and with no
    // Content-Length the request is complete at once.
    void OnRead() {
        if (answered_) {
            // One request is served per connection; later bytes are read and dropped so they do
            // not pile up.
            socket_->readAll();
            return;
        }
        buffer_ += socket_->readAll();
        if (headerEnd_ < 0) {
            headerEnd_ = buffer_.indexOf("\r\n\r\n");
            if (headerEnd_ < 0) {
                if (buffer_.size() > kMaxHeaderBytes) {
                    socket_->abort();
                }
                return;
            }
            ParseHead();
        }
        if (buffer_.size() - (headerEnd_ + 4) < contentLength_) {
            return;
        }
        // Takes exactly the announced length, leaving out surplus bytes that came with it.
        request_.body = buffer_.mid(headerEnd_ + 4, contentLength_);
        // Set before answering, so a later readyRead cannot start a second answer.
        answered_ = true;
        Answer();
    }

    // Splits at line feeds and lets trimmed() drop the carriage returns. Missing parts of the
    // first line become empty values instead of failing. A header sent twice keeps its last value.
    void ParseHead() {
        const QList<QByteArray> lines = buffer_.left(headerEnd_).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request_.method = first.value(0);
        request_.path = first.value(1);
        request_.tls = tls_;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Skips lines without a name. The first colon is the cut, so "Host: a:80" keeps the
            // value "a:80".
            if (colon > 0) {
                request_.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                        lines[i].mid(colon + 1).trimmed());
            }
        }
        // Zero when the header is missing or not a number, so the request then counts as complete
        // without a body.
        contentLength_ = request_.headers.value("content-length", "0").toLongLong();
    }

    void Answer() {
        HttpResponse response;
        bool routed = false;
        QString root;
        QString recordFile;
        QStringList slowPrefixes;
        int slowSpreadMs = 0;
        const QString path = QUrl::fromPercentEncoding(request_.path.split('?').value(0));
        {
            QMutexLocker lock(&shared_->mutex);
            shared_->requests.append(request_);
            auto it = shared_->responses.find(path);
            if (it != shared_->responses.end()) {
                response = it.value();
                routed = true;
            }
            root = shared_->root;
            recordFile = shared_->recordFile;
            slowPrefixes = shared_->slowPrefixes;
            slowSpreadMs = shared_->slowSpreadMs;
        }
        const bool upload = request_.method == "PUT" || request_.method == "POST";
        if (upload && !recordFile.isEmpty()) {
            AppendRecord(recordFile, request_);
        }
        if (!routed && !upload) {
            response = ServeFile(root, path);
            if (!response.file.isEmpty() && slowSpreadMs > 0 &&
                std::any_of(slowPrefixes.begin(), slowPrefixes.end(),
                            [&](const QString& prefix) { return path.startsWith(prefix); })) {
                const qint64 size = QFileInfo(response.file).size();
                const qint64 chunk = qMax<qint64>(1, (size + kSlowChunks - 1) / kSlowChunks);
                const qint64 chunks = (size + chunk - 1) / chunk;
                response.chunkSize = int(chunk);
                response.chunkDelayMs = chunks > 1 ? int(slowSpreadMs / (chunks - 1)) : 0;
            }
        }
        if (response.stall) {
            return;
        }
        if (!response.redirectTo.isEmpty()) {
            if (response.status == 200) {
                response.status = 302;
            }
            response.headers.append({"Location", response.redirectTo});
        }
        response_ = response;
        if (!response_.file.isEmpty()) {
            auto file = std::make_unique<QFile>(response_.file);
            if (!file->open(QIODevice::ReadOnly)) {
                response_ = HttpResponse();
                response_.status = 500;
                source_ = std::make_unique<QBuffer>();
            } else {
                source_ = std::move(file);
            }
        } else {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(response_.body);
            buffer->open(QIODevice::ReadOnly);
            source_ = std::move(buffer);
        }
        const qint64 length = source_->size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response_.status) + ' ' +
                          Reason(response_.status) + "\r\n";
        if (response_.headerFlood > 0) {
            // The status line now, the flood of header lines paced by Pump, then the rest.
            socket_->write(head);
            head.clear();
            floodLeft_ = response_.headerFlood;
        }
        for (const auto& header : response_.headers) {
            head += header.first + ": " + header.second + "\r\n";
        }
        if (!response_.noLength && !response_.endless) {
            const qint64 announced =
                response_.announcedLength >= 0 ? response_.announcedLength : length;
            head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
        }
        head += "Connection: close\r\n\r\n";
        if (floodLeft_ > 0) {
            headTail_ = head;
        } else {
            socket_->write(head);
        }
        left_ = request_.method == "HEAD" ? 0
                : response_.endless       ? std::numeric_limits<qint64>::max()
                                          : length;
        if (response_.stallAfter >= 0 && response_.stallAfter < left_) {
            left_ = response_.stallAfter;
            stallAtEnd_ = true;
        }
        Pump();
    }

    // Turns a decoded path into a file response, or a 404. "/sub/../cfg.json" is cleaned to
    // "/cfg.json" and served, while a path that still has ".." segments after cleaning is refused.
    // Folders get 404 as well.
    static HttpResponse ServeFile(const QString& root, const QString& path) {
        HttpResponse response;
        const QString clean = QDir::cleanPath(path);
        if (root.isEmpty() || !clean.startsWith('/') || clean.contains("/../") ||
            clean.endsWith("/..")) {
            response.status = 404;
            return response;
        }
        // The cleaned path starts with a slash, so plain joining is enough; SetRoot has made the
        // root absolute.
        const QFileInfo info(root + clean);
        if (!info.isFile()) {
            response.status = 404;
            return response;
        }
        response.file = info.filePath();
        return response;
    }

    void Pump() {
        if (!source_ || pumping_ || waiting_) {
            return;
        }
        pumping_ = true;
        if (!PumpFlood()) {
            pumping_ = false;
            return;
        }
        while (left_ > 0 && socket_->bytesToWrite() < kWriteAhead) {
            qint64 size = qMin<qint64>(left_, response_.chunkSize);
            if (response_.bytesPerSecond > 0 && !WithinRate(&size)) {
                break;
            }
            const QByteArray chunk =
                response_.endless ? QByteArray(int(size), 'x') : source_->read(size);
            if (chunk.isEmpty()) {
                left_ = 0;
                break;
            }
            left_ -= chunk.size();
            sent_ += chunk.size();
            socket_->write(chunk);
            if (response_.chunkDelayMs > 0 && left_ > 0) {
                waiting_ = true;
                QTimer::singleShot(response_.chunkDelayMs, this, [this] {
                    waiting_ = false;
                    Pump();
                });
                break;
            }
        }
        pumping_ = false;
        if (left_ == 0 && !waiting_ && !stallAtEnd_ && !closing_) {
            closing_ = true;
            socket_->disconnectFromHost();
        }
    }

    // Header lines of kFloodLine bytes each, a chunk at a time; true once all are sent and
    // the body may follow.
    bool PumpFlood() {
        while (floodLeft_ > 0 && socket_->bytesToWrite() < kWriteAhead) {
            const qint64 lines =
                qMax<qint64>(1, qMin<qint64>(floodLeft_, response_.chunkSize) / kFloodLine);
            QByteArray chunk;
            chunk.reserve(int(lines * kFloodLine));
            for (qint64 i = 0; i < lines; ++i) {
                QByteArray line = "X-Flood-" + QByteArray::number(floodLines_++) + ": ";
                line += QByteArray(kFloodLine - 2 - line.size(), 'f') + "\r\n";
                chunk += line;
            }
            floodLeft_ = qMax<qint64>(0, floodLeft_ - chunk.size());
            socket_->write(chunk);
            if (floodLeft_ == 0) {
                socket_->write(headTail_);
                return true;
            }
            if (response_.chunkDelayMs > 0) {
                waiting_ = true;
                QTimer::singleShot(response_.chunkDelayMs, this, [this] {
                    waiting_ = false;
                    Pump();
                });
                return false;
            }
        }
        return floodLeft_ == 0;
    }

    // At a fixed rate: what may go now, at most `size`; when nothing may, false and a wake-up
    // for when the next slice is due. Measured from the first body byte, so it keeps no drift.
    bool WithinRate(qint64* size) {
        if (!paced_.isValid()) {
            paced_.start();
        }
        const qint64 rate = response_.bytesPerSecond;
        const qint64 slice = qMax<qint64>(1, qMin<qint64>(*size, rate / 200));  // 5 ms worth
        const qint64 due = paced_.nsecsElapsed() / 1000 * rate / 1000000 - sent_;
        if (due >= slice) {
            *size = qMin(*size, due);
            return true;
        }
        const qint64 atNs = (sent_ + slice) * 1000000 / rate * 1000;
        const int waitMs = int(qMax<qint64>(1, (atNs - paced_.nsecsElapsed() + 999999) / 1000000));
        waiting_ = true;
        QTimer::singleShot(waitMs, Qt::PreciseTimer, this, [this] {
            waiting_ = false;
            Pump();
        });
        return false;
    }

    QTcpSocket* socket_;
    bool tls_;
    std::shared_ptr<ServerState> shared_;
    QByteArray buffer_;
    int headerEnd_ = -1;
    qint64 contentLength_ = 0;
    HttpRequest request_;
    HttpResponse response_;
    std::unique_ptr<QIODevice> source_;
    qint64 left_ = 0;
    qint64 sent_ = 0;
    QElapsedTimer paced_;
    bool answered_ = false;
    bool pumping_ = false;
    bool waiting_ = false;
    bool stallAtEnd_ = false;
    bool closing_ = false;
    qint64 floodLeft_ = 0;
    qint64 floodLines_ = 0;
    QByteArray headTail_;
};

// Lives on the server thread: the listeners and their connections.
class ServerCore : public QObject {
    Q_OBJECT
public:
    explicit ServerCore(std::shared_ptr<ServerState> shared) : shared_(std::move(shared)) {}

    // Runs on the server thread, so the listener's signals arrive in that event loop. Returns the
    // port really bound, which matters when 0 was asked for, and 0 on failure.
    quint16 Listen(quint16 port) {
        plain_ = std::make_unique<QTcpServer>();
        if (!plain_->listen(QHostAddress::LocalHost, port)) {
            return 0;
        }
        Accept(plain_.get(), false);
        return plain_->serverPort();
    }

    // Returns 0 when TLS is unsupported, a file cannot be read, or it does not hold a PEM
    // certificate or RSA key. A further successful load replaces the earlier TLS listener and
    // drops its connections.
    quint16 ListenTls(const QString& certFile, const QString& keyFile, quint16 port) {
        QFile certIn(certFile);
        QFile keyIn(keyFile);
        if (!QSslSocket::supportsSsl() || !certIn.open(QIODevice::ReadOnly) ||
            !keyIn.open(QIODevice::ReadOnly)) {
            return 0;
        }
        const QSslCertificate cert(&certIn, QSsl::Pem);
        const QSslKey key(&keyIn, QSsl::Rsa, QSsl::Pem);
        if (cert.isNull() || key.isNull()) {
            return 0;
        }
        tls_ = std::make_unique<TlsServer>(cert, key);
        if (!tls_->listen(QHostAddress::LocalHost, port)) {
            return 0;
        }
        Accept(tls_.get(), true);
        return tls_->serverPort();
    }

    // Accepted sockets are children of their listener and connections are children of their
    // socket, so this ends transfers in progress too.
    void Close() {
        plain_.reset();
        tls_.reset();
    }

private:
    void Accept(QTcpServer* server, bool tls) {
        connect(server, &QTcpServer::newConnection, this, [this, server, tls] {
            // Takes all waiting sockets, as several may be queued by the time the signal is
            // handled.
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                new Connection(socket, tls, shared_);
            }
        });
    }

    std::shared_ptr<ServerState> shared_;
    std::unique_ptr<QTcpServer> plain_;
    std::unique_ptr<QTcpServer> tls_;
};

HttpServer::HttpServer() : shared_(std::make_shared<ServerState>()) {}

HttpServer::~HttpServer() {
    Stop();
}

// False when already running. Port 0 from Listen means failure, and Stop then takes the thread
// down again, so Start can be retried.
bool HttpServer::Start(const QString& rootDir, quint16 port) {
    if (thread_) {
        return false;
    }
    SetRoot(rootDir);
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("HttpServer"));
    // Has no parent, since a QObject with a parent cannot be moved to another thread.
    core_ = new ServerCore(shared_);
    core_->moveToThread(thread_);
    thread_->start();
    // Waits until the new event loop has run Listen. The caller is blocked while port_ is written,
    // so the field needs no lock. Calling this from the server thread itself would deadlock.
    QMetaObject::invokeMethod(
        core_, [this, port] { port_ = core_->Listen(port); }, Qt::BlockingQueuedConnection);
    if (port_ == 0) {
        Stop();
        return false;
    }
    return true;
}

// Needs a successful Start. The arguments can be captured by reference because the call blocks
// until the lambda is done.
bool HttpServer::StartTls(const QString& certFile, const QString& keyFile, quint16 port) {
    if (!core_) {
        return false;
    }
    QMetaObject::invokeMethod(
        core_, [&] { tlsPort_ = core_->ListenTls(certFile, keyFile, port); },
        Qt::BlockingQueuedConnection);
    return tlsPort_ != 0;
}

// Does nothing when not running, so the destructor can call it after an explicit Stop.
void HttpServer::Stop() {
    if (!thread_) {
        return;
    }
    ServerCore* core = core_;
    // The core has to be deleted on its own thread while the event loop still runs; after quit()
    // this blocking call would never return.
    QMetaObject::invokeMethod(
        core,
        [core] {
            core->Close();
            delete core;
        },
        Qt::BlockingQueuedConnection);
    core_ = nullptr;
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    port_ = 0;
    tlsPort_ = 0;
}

quint16 HttpServer::Port() const {
    return port_;
}
quint16 HttpServer::TlsPort() const {
    return tlsPort_;
}

QString HttpServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_.load()).arg(path);
}

QString HttpServer::TlsUrl(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(tlsPort_.load()).arg(path);
}

// Made absolute now, so a later change of the working directory has no effect. An empty root stays
// empty, and ServeFile then answers 404.
void HttpServer::SetRoot(const QString& dir) {
    QMutexLocker lock(&shared_->mutex);
    shared_->root = dir.isEmpty() ? QString() : QDir(dir).absolutePath();
}

void HttpServer::SetSlowFiles(const QStringList& prefixes, int spreadMs) {
    QMutexLocker lock(&shared_->mutex);
    shared_->slowPrefixes = prefixes;
    shared_->slowSpreadMs = spreadMs;
}

// Replaces an earlier response for the same path and applies from the next request answered.
void HttpServer::SetResponse(const QString& path, const HttpResponse& response) {
    QMutexLocker lock(&shared_->mutex);
    shared_->responses.insert(path, response);
}

void HttpServer::SetStatus(const QString& path, int status, const QByteArray& body) {
    HttpResponse response;
    response.status = status;
    response.body = body;
    SetResponse(path, response);
}

void HttpServer::SetRedirect(const QString& path, const QString& location, int status) {
    HttpResponse response;
    response.status = status;
    response.redirectTo = location.toUtf8();
    SetResponse(path, response);
}

void HttpServer::SetStall(const QString& path) {
    HttpResponse response;
    response.stall = true;
    SetResponse(path, response);
}

void HttpServer::ClearResponses() {
    QMutexLocker lock(&shared_->mutex);
    shared_->responses.clear();
}

void HttpServer::SetRecordFile(const QString& path) {
    QMutexLocker lock(&shared_->mutex);
    shared_->recordFile = path;
}

QList<HttpRequest> HttpServer::Requests() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->requests;
}

int HttpServer::RequestCount() const {
    QMutexLocker lock(&shared_->mutex);
    return shared_->requests.size();
}

void HttpServer::ClearRequests() {
    QMutexLocker lock(&shared_->mutex);
    shared_->requests.clear();
}

// Counts the requests since the last ClearRequests, not since this call. The count is checked
// before the deadline, so a timeout of 0 still succeeds if they are already there.
bool HttpServer::WaitForRequests(int count, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (RequestCount() < count) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Lets clients living on the calling thread send their requests; the sleep keeps the loop
        // from spinning when there are no events.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Needs openssl on the search path. The key is written without a passphrase, so ListenTls can load
// it directly, and the address is also put in subjectAltName, where TLS clients look for it.
bool HttpServer::MakeTestCertificate(const QString& dir, QString* certFile, QString* keyFile) {
    const QString cert = QDir(dir).filePath(QStringLiteral("test-cert.pem"));
    const QString key = QDir(dir).filePath(QStringLiteral("test-key.pem"));
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
         "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // Also covers an openssl that could not be started, as waitForFinished then returns false.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0 || !QFileInfo(cert).isFile() || !QFileInfo(key).isFile()) {
        return false;
    }
    // Either pointer may be null; on failure both targets stay untouched.
    if (certFile) {
        *certFile = cert;
    }
    if (keyFile) {
        *keyFile = key;
    }
    return true;
}

// Adds to the default authorities instead of replacing them. Sockets and requests that already
// hold a configuration are not changed.
bool HttpServer::TrustCertificate(const QString& certFile) {
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certFile, QSsl::Pem);
    if (certs.isEmpty()) {
        return false;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(config);
    return true;
}

}  // namespace Sorvane::Test

#include "http_server.moc"
