#include "qdependent/logs_sender.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <string>

#include "core/global_holder.h"

namespace Sorvane::QDependent {

namespace {

constexpr qint64 kAnswerBytes = 4096;

// Never logs: an upload must not produce lines to upload.
void Upload(const std::string& address, const QString& text) {
    QNetworkRequest request(QUrl(QString::fromStdString(address), QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    // The answer is never looked at: asked for as sent, so Qt unpacks nothing.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.put(request, text.toUtf8());
    if (!reply) {
        return;
    }
    // Whatever the server answers is dropped as it comes, and a long answer is cut short:
    // the line has gone by then.
    reply->setReadBufferSize(kAnswerBytes);
    qint64 answered = 0;
    const QMetaObject::Connection drop =
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, &answered] {
            char sink[kAnswerBytes];
            qint64 got = 0;
            while ((got = reply->read(sink, sizeof sink)) > 0) {
                answered += got;
            }
            if (answered > kAnswerBytes) {
                reply->abort();
            }
        });
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the upload gets its whole time-out.
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(LogsSender::kUploadTimeoutMs_);
    if (!reply->isFinished()) {
        loop.exec();
    }
    QObject::disconnect(reply, nullptr, &loop, nullptr);
    QObject::disconnect(drop);
    if (!reply->isFinished()) {
        reply->abort();
    }
    delete reply;
}

}  // namespace

LogsSender::LogsSender() : worker_(std::make_unique<Core::Worker>()) {
    worker_->Start();
}

LogsSender::~LogsSender() = default;

void LogsSender::Send(const QString& text) {
    std::string address = Core::GlobalHolder::LogsSendingUrl();
    if (address.empty()) {
        return;
    }
    worker_->Post([address = std::move(address), text] { Upload(address, text); }, false);
}

}  // namespace Sorvane::QDependent
