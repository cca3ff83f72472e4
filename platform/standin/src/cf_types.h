// The concrete Core Foundation objects of the stand-in and small helpers to make and read them.
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <utility>
#include <vector>

#include "platform/standin/src/cf_object.h"

struct SorvaneCFString : Sorvane::Standin::CFObject {
    explicit SorvaneCFString(QString text, bool immortal = false)
        : CFObject(Sorvane::Standin::kCFKindString, immortal),
          text(std::move(text)),
          utf8(this->text.toUtf8()) {}
    bool Equals(const CFObject& other) const override;
    size_t Hash() const override;
    QString text;
    QByteArray utf8;
};

struct SorvaneCFData : Sorvane::Standin::CFObject {
    explicit SorvaneCFData(QByteArray bytes)
        : CFObject(Sorvane::Standin::kCFKindData), bytes(std::move(bytes)) {}
    bool Equals(const CFObject& other) const override;
    size_t Hash() const override;
    QByteArray bytes;
};

struct SorvaneCFArray : Sorvane::Standin::CFObject {
    explicit SorvaneCFArray(const CFArrayCallBacks* callBacks);
    ~SorvaneCFArray() override;
    bool Equals(const CFObject& other) const override;
    void Append(const void* value);
    CFArrayCallBacks callBacks{};
    bool hasCallBacks = false;
    std::vector<const void*> values;
};

struct SorvaneCFDictionary : Sorvane::Standin::CFObject {
    SorvaneCFDictionary(const CFDictionaryKeyCallBacks* keyCallBacks,
                        const CFDictionaryValueCallBacks* valueCallBacks);
    ~SorvaneCFDictionary() override;
    // Index of the entry holding `key`, or -1.
    long Find(const void* key) const;
    void Put(const void* key, const void* value, bool replace);
    CFDictionaryKeyCallBacks keyCallBacks{};
    CFDictionaryValueCallBacks valueCallBacks{};
    bool hasKeyCallBacks = false;
    bool hasValueCallBacks = false;
    std::vector<std::pair<const void*, const void*>> entries;
};

struct SorvaneCFNumber : Sorvane::Standin::CFObject {
    SorvaneCFNumber() : CFObject(Sorvane::Standin::kCFKindNumber) {}
    bool Equals(const CFObject& other) const override;
    bool isDouble = false;
    double real = 0;
    long long integer = 0;
};

struct SorvaneCFBoolean : Sorvane::Standin::CFObject {
    explicit SorvaneCFBoolean(bool value)
        : CFObject(Sorvane::Standin::kCFKindBoolean, true), value(value) {}
    bool value;
};

struct SorvaneCFDate : Sorvane::Standin::CFObject {
    explicit SorvaneCFDate(double at) : CFObject(Sorvane::Standin::kCFKindDate), at(at) {}
    bool Equals(const CFObject& other) const override;
    double at;
};

struct SorvaneCFLocale : Sorvane::Standin::CFObject {
    explicit SorvaneCFLocale(QLocale locale)
        : CFObject(Sorvane::Standin::kCFKindLocale), locale(std::move(locale)) {}
    ~SorvaneCFLocale() override;
    QLocale locale;
    CFStringRef identifier = nullptr;
};

struct SorvaneCFDateFormatter : Sorvane::Standin::CFObject {
    SorvaneCFDateFormatter(QLocale locale, CFIndex dateStyle, CFIndex timeStyle)
        : CFObject(Sorvane::Standin::kCFKindDateFormatter),
          locale(std::move(locale)),
          dateStyle(dateStyle),
          timeStyle(timeStyle) {}
    QLocale locale;
    CFIndex dateStyle;
    CFIndex timeStyle;
};

struct SorvaneCFURL : Sorvane::Standin::CFObject {
    explicit SorvaneCFURL(QString text);
    ~SorvaneCFURL() override;
    bool Equals(const CFObject& other) const override;
    CFStringRef string;
};

struct SorvaneCFError : Sorvane::Standin::CFObject {
    explicit SorvaneCFError(CFIndex code) : CFObject(Sorvane::Standin::kCFKindError), code(code) {}
    CFIndex code;
};

// Defines an exported CFStringRef constant whose value is an address constant, so it is set
// before any code runs, also code that runs before main in other units.
#define SORVANE_CF_CONSTANT(name, text)                                      \
    static SorvaneCFString name##Storage(QStringLiteral(text), true);       \
    const CFStringRef name = &name##Storage

namespace Sorvane::Standin {

CFStringRef MakeString(const QString& text);
CFDataRef MakeData(const QByteArray& bytes);
CFNumberRef MakeNumber(double value);
CFURLRef MakeFileUrl(const QString& path);
// Empty for a null or foreign reference.
QString StringOf(CFStringRef string);
QByteArray DataOf(CFDataRef data);
// The local path of a file URL, empty for other URLs.
QString FilePathOf(CFURLRef url);
QString SchemeOf(CFURLRef url);

}  // namespace Sorvane::Standin
