// Non-Apple equivalents of Qt's Core Foundation conversions.
#include <QtCore/private/qcore_mac_p.h>

#include "platform/standin/src/cf_types.h"

using namespace Sorvane::Standin;

// The new string goes straight to the QCFType base, which holds it for this object.
QCFString::QCFString(const QString& text) : QCFType<CFStringRef>(toCFStringRef(text)) {}

QString QCFString::toQString(CFStringRef string) {
    return StringOf(string);
}

CFStringRef QCFString::toCFStringRef(const QString& text) {
    return MakeString(text);
}

namespace SorvaneStandinQt {

QByteArray CFStringUtf8(CFStringRef string) {
    return StringOf(string).toUtf8();
}

QByteArray CFURLBytes(CFURLRef url) {
    // CFURLGetString follows the Get rule and returns a borrowed string, so nothing is released
    // here.
    return StringOf(CFURLGetString(url)).toUtf8();
}

// The tag argument only selects the overload. The result follows the Create rule: the caller must
// release it. No base URL is given, so a relative reference stays relative.
CFURLRef operator>>(const QByteArray& encodedUrl, ToCFURLTag) {
    return CFURLCreateWithBytes(kCFAllocatorDefault,
                                reinterpret_cast<const UInt8*>(encodedUrl.constData()),
                                encodedUrl.size(), kCFStringEncodingUTF8, nullptr);
}

CFStringRef operator>>(const QByteArray& utf8, ToCFStringTag) {
    return MakeString(QString::fromUtf8(utf8));
}

}  // namespace SorvaneStandinQt
