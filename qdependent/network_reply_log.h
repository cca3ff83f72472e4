#pragma once

#include <QNetworkReply>

#include <string>
#include <string_view>

namespace Sorvane::QDependent {

// The log text of a finished reply: the title and ":", then "HttpCode: " with the status code
// ("unable" without one), then one "name: value" line per header in the reply's order.
// Values of headers that carry credentials (cookies, authorization) are masked.
std::string NetworkReplyLogText(std::string_view title, QNetworkReply const& reply,
                                std::size_t reserve);

}  // namespace Sorvane::QDependent
