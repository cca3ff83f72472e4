// Stand-in for Qt's Apple-only helpers on hosts that are not a Mac: the Core Foundation holder
// QCFType, QCFString, and the QString/QUrl conversions that Qt offers only on Apple builds.
// Those conversions are members there; here the macros below turn the same calls
// (QString::fromCFString(s), string.toCFString(), QUrl::fromCFURL(u), url.toCFURL()) into
// calls of our own, so sources written for a Mac compile unchanged. Include this header after
// the Qt headers.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <utility>

#include <CoreFoundation/CoreFoundation.h>

// Owns one reference: adopts the value it is given, releases it with CFRelease.
template <typename T>
class QCFType {
public:
    QCFType(const T& value = T()) : value_(value) {}
    QCFType(const QCFType& other) : value_(other.value_) {
        if (value_) {
            CFRetain(value_);
        }
    }
    QCFType(QCFType&& other) noexcept : value_(other.value_) { other.value_ = T(); }
    QCFType& operator=(QCFType other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }
    ~QCFType() {
        if (value_) {
            CFRelease(value_);
        }
    }
    operator T() const { return value_; }
    // For output parameters of Copy and Create calls.
    T* operator&() { return &value_; }
    template <typename X>
    X as() const {
        return reinterpret_cast<X>(value_);
    }
    // Takes a reference of its own to a value obtained by a Get call.
    static QCFType constructFromGet(const T& value) {
        if (value) {
            CFRetain(value);
        }
        return QCFType(value);
    }

protected:
    T value_;
};

class QCFString : public QCFType<CFStringRef> {
public:
    QCFString(CFStringRef string = nullptr) : QCFType<CFStringRef>(string) {}
    QCFString(const QString& text);
    operator QString() const { return toQString(value_); }
    operator CFStringRef() const { return value_; }
    static QString toQString(CFStringRef string);
    static CFStringRef toCFStringRef(const QString& text);
};

namespace SorvaneStandinQt {

struct ToCFURLTag {};
struct ToCFStringTag {};

QByteArray CFStringUtf8(CFStringRef string);
QByteArray CFURLBytes(CFURLRef url);
// Both return a new reference, as the Apple-only members do.
CFURLRef operator>>(const QByteArray& encodedUrl, ToCFURLTag);
CFStringRef operator>>(const QByteArray& utf8, ToCFStringTag);

}  // namespace SorvaneStandinQt

#define fromCFString(string) fromUtf8(::SorvaneStandinQt::CFStringUtf8(string))
#define toCFString() toUtf8() >> ::SorvaneStandinQt::ToCFStringTag()
#define fromCFURL(url) fromEncoded(::SorvaneStandinQt::CFURLBytes(url))
#define toCFURL() toEncoded() >> ::SorvaneStandinQt::ToCFURLTag()
