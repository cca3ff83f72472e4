#include "qdependent/network_reply_log.h"

#include <QNetworkRequest>

#include <array>

namespace Sorvane::QDependent {

namespace {

bool IsSecretHeader(QByteArray const& name) {
    static const std::array<QByteArray, 4> kSecret = {"set-cookie", "cookie", "authorization",
                                                      "proxy-authorization"};
    const QByteArray lower = name.toLower();
    for (const auto& secret : kSecret) {
        if (lower == secret) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string NetworkReplyLogText(std::string_view title, QNetworkReply const& reply,
                                std::size_t reserve) {
    std::string text;
    text.reserve(reserve);
    text.append(title).append(":\nHttpCode: ");
    const QVariant code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    text.append(code.isValid() ? code.toString().toStdString() : std::string("unable"));
    for (const auto& header : reply.rawHeaderPairs()) {
        text.append("\n").append(header.first.constData(), header.first.size()).append(": ");
        if (IsSecretHeader(header.first)) {
            text.append("***");
        } else {
            text.append(header.second.constData(), header.second.size());
        }
    }
    return text;
}

}  // namespace Sorvane::QDependent
