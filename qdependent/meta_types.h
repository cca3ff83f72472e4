#pragma once

#include <QMetaType>

#include <memory>
#include <vector>

#include "core/status.h"
#include "core/web_browser.h"

namespace Sorvane::Crypto {
class Cert;
}

namespace Sorvane::QDependent {

// The names under which signal argument types are known to Qt. A queued signal finds its
// argument types by the text its declaration spells, so signals spell these aliases with the
// leading "::" and the types are declared below under exactly that text.
namespace MetaTypes {
using CoreStatus = Core::Status;
using WebBrowserType = Core::WebBrowser::Type;
using Certs = std::vector<std::shared_ptr<Crypto::Cert>>;
}  // namespace MetaTypes

}  // namespace Sorvane::QDependent

// Each declaration keeps the type's id in a static read with acquire and written with release
// ordering; the first request registers the type under the spelled name.
Q_DECLARE_METATYPE(::Sorvane::QDependent::MetaTypes::CoreStatus)
Q_DECLARE_METATYPE(::Sorvane::QDependent::MetaTypes::WebBrowserType)
Q_DECLARE_METATYPE(::Sorvane::QDependent::MetaTypes::Certs)
