// Core Foundation subset of the stand-in: reference counting, strings, data, arrays,
// dictionaries, numbers, booleans, dates, locales, date formatting and URLs.
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "platform/standin/src/cf_types.h"

using namespace Sorvane::Standin;

namespace Sorvane::Standin {

void CFObject::Retain() const {
    if (!immortal_) {
        refs_.fetch_add(1, std::memory_order_relaxed);
    }
}

void CFObject::Release() const {
    if (immortal_) {
        return;
    }
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

CFStringRef MakeString(const QString& text) {
    return new SorvaneCFString(text);
}
CFDataRef MakeData(const QByteArray& bytes) {
    return new SorvaneCFData(bytes);
}

CFNumberRef MakeNumber(double value) {
    auto* number = new SorvaneCFNumber();
    number->isDouble = true;
    number->real = value;
    return number;
}

CFURLRef MakeFileUrl(const QString& path) {
    return new SorvaneCFURL(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()));
}

QString StringOf(CFStringRef string) {
    auto* object = As<const SorvaneCFString>(string, kCFKindString);
    return object ? object->text : QString();
}

QByteArray DataOf(CFDataRef data) {
    auto* object = As<const SorvaneCFData>(data, kCFKindData);
    return object ? object->bytes : QByteArray();
}

QString FilePathOf(CFURLRef url) {
    auto* object = As<const SorvaneCFURL>(url, kCFKindURL);
    if (object == nullptr) {
        return QString();
    }
    QUrl parsed(StringOf(object->string));
    return parsed.isLocalFile() ? parsed.toLocalFile() : QString();
}

QString SchemeOf(CFURLRef url) {
    auto* object = As<const SorvaneCFURL>(url, kCFKindURL);
    if (object == nullptr) {
        return QString();
    }
    const QString text = StringOf(object->string);
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon > 0 ? text.left(colon).toLower() : QString();
}

}  // namespace Sorvane::Standin

bool SorvaneCFString::Equals(const CFObject& other) const {
    return other.Kind() == kCFKindString && static_cast<const SorvaneCFString&>(other).text == text;
}
size_t SorvaneCFString::Hash() const {
    return qHash(text);
}

bool SorvaneCFData::Equals(const CFObject& other) const {
    return other.Kind() == kCFKindData && static_cast<const SorvaneCFData&>(other).bytes == bytes;
}
size_t SorvaneCFData::Hash() const {
    return qHash(bytes);
}

bool SorvaneCFNumber::Equals(const CFObject& other) const {
    if (other.Kind() != kCFKindNumber) {
        return false;
    }
    const auto& o = static_cast<const SorvaneCFNumber&>(other);
    const double a = isDouble ? real : static_cast<double>(integer);
    const double b = o.isDouble ? o.real : static_cast<double>(o.integer);
    return a == b;
}

bool SorvaneCFDate::Equals(const CFObject& other) const {
    return other.Kind() == kCFKindDate && static_cast<const SorvaneCFDate&>(other).at == at;
}

SorvaneCFLocale::~SorvaneCFLocale() {
    if (identifier) {
        CFRelease(identifier);
    }
}

SorvaneCFURL::SorvaneCFURL(QString text)
    : CFObject(kCFKindURL), string(MakeString(std::move(text))) {}
SorvaneCFURL::~SorvaneCFURL() {
    CFRelease(string);
}
bool SorvaneCFURL::Equals(const CFObject& other) const {
    return other.Kind() == kCFKindURL &&
           CFEqual(static_cast<const SorvaneCFURL&>(other).string, string);
}

SorvaneCFArray::SorvaneCFArray(const CFArrayCallBacks* cb) : CFObject(kCFKindArray) {
    if (cb) {
        callBacks = *cb;
        hasCallBacks = true;
    }
}

SorvaneCFArray::~SorvaneCFArray() {
    if (hasCallBacks && callBacks.release) {
        for (const void* value : values) {
            callBacks.release(kCFAllocatorDefault, value);
        }
    }
}

void SorvaneCFArray::Append(const void* value) {
    if (hasCallBacks && callBacks.retain) {
        value = callBacks.retain(kCFAllocatorDefault, value);
    }
    values.push_back(value);
}

bool SorvaneCFArray::Equals(const CFObject& other) const {
    if (other.Kind() != kCFKindArray) {
        return false;
    }
    const auto& o = static_cast<const SorvaneCFArray&>(other);
    if (o.values.size() != values.size()) {
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const bool same = (hasCallBacks && callBacks.equal)
                              ? callBacks.equal(values[i], o.values[i])
                              : values[i] == o.values[i];
        if (!same) {
            return false;
        }
    }
    return true;
}

SorvaneCFDictionary::SorvaneCFDictionary(const CFDictionaryKeyCallBacks* kcb,
                                         const CFDictionaryValueCallBacks* vcb)
    : CFObject(kCFKindDictionary) {
    if (kcb) {
        keyCallBacks = *kcb;
        hasKeyCallBacks = true;
    }
    if (vcb) {
        valueCallBacks = *vcb;
        hasValueCallBacks = true;
    }
}

SorvaneCFDictionary::~SorvaneCFDictionary() {
    for (auto& entry : entries) {
        if (hasKeyCallBacks && keyCallBacks.release) {
            keyCallBacks.release(kCFAllocatorDefault, entry.first);
        }
        if (hasValueCallBacks && valueCallBacks.release) {
            valueCallBacks.release(kCFAllocatorDefault, entry.second);
        }
    }
}

long SorvaneCFDictionary::Find(const void* key) const {
    for (size_t i = 0; i < entries.size(); ++i) {
        const void* held = entries[i].first;
        const bool same =
            (hasKeyCallBacks && keyCallBacks.equal) ? keyCallBacks.equal(held, key) : held == key;
        if (same) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

void SorvaneCFDictionary::Put(const void* key, const void* value, bool replace) {
    const long at = Find(key);
    if (at >= 0 && !replace) {
        return;
    }
    if (hasValueCallBacks && valueCallBacks.retain) {
        value = valueCallBacks.retain(kCFAllocatorDefault, value);
    }
    if (at >= 0) {
        if (hasValueCallBacks && valueCallBacks.release) {
            valueCallBacks.release(kCFAllocatorDefault, entries[at].second);
        }
        entries[at].second = value;
        return;
    }
    if (hasKeyCallBacks && keyCallBacks.retain) {
        key = keyCallBacks.retain(kCFAllocatorDefault, key);
    }
    entries.emplace_back(key, value);
}

namespace {

const void* RetainCallBack(CFAllocatorRef, const void* value) {
    return CFRetain(value);
}
void ReleaseCallBack(CFAllocatorRef, const void* value) {
    CFRelease(value);
}
Boolean EqualCallBack(const void* a, const void* b) {
    return CFEqual(a, b);
}
CFIndex HashCallBack(const void* value) {
    return value ? static_cast<CFIndex>(ToObject(value)->Hash()) : 0;
}

SorvaneCFBoolean gTrue(true);
SorvaneCFBoolean gFalse(false);

QString DecodeBytes(const UInt8* bytes, CFIndex length, CFStringEncoding encoding, bool* ok) {
    *ok = encoding == kCFStringEncodingUTF8 && (bytes != nullptr || length == 0) && length >= 0;
    if (!*ok) {
        return QString();
    }
    const QByteArray raw(reinterpret_cast<const char*>(bytes), static_cast<int>(length));
    QString text = QString::fromUtf8(raw);
    // Invalid UTF-8 makes the real framework return null; so does a lossy round trip here.
    *ok = text.toUtf8() == raw;
    return text;
}

}  // namespace

extern "C" {

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainCallBack, ReleaseCallBack, nullptr,
                                                EqualCallBack};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, RetainCallBack, ReleaseCallBack, nullptr, EqualCallBack, HashCallBack};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {
    0, RetainCallBack, ReleaseCallBack, nullptr, EqualCallBack};
const CFBooleanRef kCFBooleanTrue = &gTrue;
const CFBooleanRef kCFBooleanFalse = &gFalse;
const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;

CFTypeRef CFRetain(CFTypeRef object) {
    if (object) {
        ToObject(object)->Retain();
    }
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object) {
        ToObject(object)->Release();
    }
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    return object ? ToObject(object)->Count() : 0;
}
CFTypeID CFGetTypeID(CFTypeRef object) {
    return object ? ToObject(object)->Kind() : 0;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    if (a == b) {
        return true;
    }
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return ToObject(a)->Equals(*ToObject(b));
}

CFTypeID CFStringGetTypeID(void) {
    return kCFKindString;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (text == nullptr) {
        return nullptr;
    }
    bool ok = false;
    QString decoded = DecodeBytes(reinterpret_cast<const UInt8*>(text),
                                  static_cast<CFIndex>(std::strlen(text)), encoding, &ok);
    return ok ? MakeString(decoded) : nullptr;
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean) {
    bool ok = false;
    QString decoded = DecodeBytes(bytes, length, encoding, &ok);
    return ok ? MakeString(decoded) : nullptr;
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* characters,
                                         CFIndex length) {
    if (length < 0 || (characters == nullptr && length > 0)) {
        return nullptr;
    }
    return MakeString(QString::fromUtf16(characters, static_cast<int>(length)));
}

CFIndex CFStringGetLength(CFStringRef string) {
    return StringOf(string).size();
}

void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer) {
    const QString text = StringOf(string);
    if (range.location < 0 || range.length < 0 || range.location + range.length > text.size()) {
        return;
    }
    std::memcpy(buffer, text.utf16() + range.location, sizeof(UniChar) * range.length);
}

const UniChar* CFStringGetCharactersPtr(CFStringRef string) {
    auto* object = As<const SorvaneCFString>(string, kCFKindString);
    return object ? object->text.utf16() : nullptr;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding) {
    return length * 3;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex size,
                           CFStringEncoding encoding) {
    auto* object = As<const SorvaneCFString>(string, kCFKindString);
    if (object == nullptr || buffer == nullptr || encoding != kCFStringEncodingUTF8 ||
        size <= object->utf8.size()) {
        return false;
    }
    std::memcpy(buffer, object->utf8.constData(), object->utf8.size() + 1);
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding) {
    auto* object = As<const SorvaneCFString>(string, kCFKindString);
    return (object && encoding == kCFStringEncodingUTF8) ? object->utf8.constData() : nullptr;
}

CFStringRef SorvaneCFConstantString(const char* text) {
    static QMutex mutex;
    static auto* table = new std::map<std::string, SorvaneCFString*>();
    QMutexLocker lock(&mutex);
    auto& slot = (*table)[text];
    if (slot == nullptr) {
        slot = new SorvaneCFString(QString::fromUtf8(text), true);
    }
    return slot;
}

CFTypeID CFDataGetTypeID(void) {
    return kCFKindData;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    if (length < 0 || (bytes == nullptr && length > 0)) {
        return nullptr;
    }
    return MakeData(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<int>(length)));
}

CFIndex CFDataGetLength(CFDataRef data) {
    return DataOf(data).size();
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    auto* object = As<const SorvaneCFData>(data, kCFKindData);
    return object ? reinterpret_cast<const UInt8*>(object->bytes.constData()) : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    auto* object = As<const SorvaneCFData>(data, kCFKindData);
    if (object == nullptr || range.location < 0 || range.length < 0 ||
        range.location + range.length > object->bytes.size()) {
        return;
    }
    std::memcpy(buffer, object->bytes.constData() + range.location, range.length);
}

CFTypeID CFArrayGetTypeID(void) {
    return kCFKindArray;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks) {
    if (count < 0 || (values == nullptr && count > 0)) {
        return nullptr;
    }
    auto* array = new SorvaneCFArray(callBacks);
    for (CFIndex i = 0; i < count; ++i) {
        array->Append(values[i]);
    }
    return array;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex, const CFArrayCallBacks* cb) {
    return new SorvaneCFArray(cb);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    if (auto* object = As<SorvaneCFArray>(array, kCFKindArray)) {
        object->Append(value);
    }
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    auto* object = As<const SorvaneCFArray>(array, kCFKindArray);
    return object ? static_cast<CFIndex>(object->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    auto* object = As<const SorvaneCFArray>(array, kCFKindArray);
    if (object == nullptr || index < 0 || index >= static_cast<CFIndex>(object->values.size())) {
        return nullptr;
    }
    return object->values[index];
}

CFTypeID CFDictionaryGetTypeID(void) {
    return kCFKindDictionary;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex count, const CFDictionaryKeyCallBacks* kcb,
                                   const CFDictionaryValueCallBacks* vcb) {
    if (count < 0 || ((keys == nullptr || values == nullptr) && count > 0)) {
        return nullptr;
    }
    auto* dictionary = new SorvaneCFDictionary(kcb, vcb);
    for (CFIndex i = 0; i < count; ++i) {
        dictionary->Put(keys[i], values[i], true);
    }
    return dictionary;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks* kcb,
                                                 const CFDictionaryValueCallBacks* vcb) {
    return new SorvaneCFDictionary(kcb, vcb);
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    if (auto* object = As<SorvaneCFDictionary>(dictionary, kCFKindDictionary)) {
        object->Put(key, value, true);
    }
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
    if (auto* object = As<SorvaneCFDictionary>(dictionary, kCFKindDictionary)) {
        object->Put(key, value, false);
    }
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key,
                                      const void** value) {
    auto* object = As<const SorvaneCFDictionary>(dictionary, kCFKindDictionary);
    const long at = object ? object->Find(key) : -1;
    if (at < 0) {
        return false;
    }
    if (value) {
        *value = object->entries[at].second;
    }
    return true;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
    const void* value = nullptr;
    return CFDictionaryGetValueIfPresent(dictionary, key, &value) ? value : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
    auto* object = As<const SorvaneCFDictionary>(dictionary, kCFKindDictionary);
    return object ? static_cast<CFIndex>(object->entries.size()) : 0;
}

CFTypeID CFNumberGetTypeID(void) {
    return kCFKindNumber;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
    if (value == nullptr) {
        return nullptr;
    }
    auto* number = new SorvaneCFNumber();
    switch (type) {
        case kCFNumberSInt32Type:
            number->integer = *static_cast<const int32_t*>(value);
            break;
        case kCFNumberIntType:
            number->integer = *static_cast<const int*>(value);
            break;
        case kCFNumberSInt64Type:
            number->integer = *static_cast<const int64_t*>(value);
            break;
        case kCFNumberLongLongType:
            number->integer = *static_cast<const long long*>(value);
            break;
        case kCFNumberFloat64Type:
        case kCFNumberDoubleType:
            number->isDouble = true;
            number->real = *static_cast<const double*>(value);
            break;
        default:
            delete number;
            return nullptr;
    }
    return number;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
    auto* object = As<const SorvaneCFNumber>(number, kCFKindNumber);
    if (object == nullptr || value == nullptr) {
        return false;
    }
    if (type == kCFNumberDoubleType || type == kCFNumberFloat64Type) {
        *static_cast<double*>(value) =
            object->isDouble ? object->real : static_cast<double>(object->integer);
        return true;
    }
    long long integer = object->integer;
    bool exact = true;
    if (object->isDouble) {
        const double real = object->real;
        if (!std::isfinite(real) || real >= 9.2e18 || real <= -9.2e18) {
            integer = 0;
            exact = false;
        } else {
            integer = static_cast<long long>(real);
            exact = static_cast<double>(integer) == real;
        }
    }
    switch (type) {
        case kCFNumberSInt32Type:
        case kCFNumberIntType:
            if (integer > std::numeric_limits<int32_t>::max() ||
                integer < std::numeric_limits<int32_t>::min()) {
                exact = false;
            }
            *static_cast<int32_t*>(value) = static_cast<int32_t>(integer);
            return exact;
        case kCFNumberSInt64Type:
        case kCFNumberLongLongType:
            *static_cast<int64_t*>(value) = integer;
            return exact;
        default:
            return false;
    }
}

CFTypeID CFBooleanGetTypeID(void) {
    return kCFKindBoolean;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    auto* object = As<const SorvaneCFBoolean>(boolean, kCFKindBoolean);
    return object && object->value;
}

CFTypeID CFDateGetTypeID(void) {
    return kCFKindDate;
}
CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) {
    return new SorvaneCFDate(at);
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) {
    auto* object = As<const SorvaneCFDate>(date, kCFKindDate);
    return object ? object->at : 0;
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0 - kCFAbsoluteTimeIntervalSince1970;
}

CFTypeID CFLocaleGetTypeID(void) {
    return kCFKindLocale;
}
CFLocaleRef CFLocaleCopyCurrent(void) {
    return new SorvaneCFLocale(QLocale());
}

CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) {
    auto* object = As<SorvaneCFLocale>(locale, kCFKindLocale);
    if (object == nullptr) {
        return nullptr;
    }
    if (object->identifier == nullptr) {
        object->identifier = MakeString(object->locale.name());
    }
    return object->identifier;
}

CFTypeID CFDateFormatterGetTypeID(void) {
    return kCFKindDateFormatter;
}

CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef, CFLocaleRef locale,
                                         CFDateFormatterStyle dateStyle,
                                         CFDateFormatterStyle timeStyle) {
    auto* object = As<const SorvaneCFLocale>(locale, kCFKindLocale);
    return new SorvaneCFDateFormatter(object ? object->locale : QLocale::c(), dateStyle, timeStyle);
}

CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef, CFDateFormatterRef formatter,
                                                CFDateRef date) {
    auto* format = As<const SorvaneCFDateFormatter>(formatter, kCFKindDateFormatter);
    auto* when = As<const SorvaneCFDate>(date, kCFKindDate);
    if (format == nullptr || when == nullptr) {
        return nullptr;
    }
    const auto ms =
        static_cast<qint64>(std::llround((when->at + kCFAbsoluteTimeIntervalSince1970) * 1000.0));
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    auto style = [](CFIndex s) {
        return s == kCFDateFormatterShortStyle ? QLocale::ShortFormat : QLocale::LongFormat;
    };
    QStringList parts;
    if (format->dateStyle != kCFDateFormatterNoStyle) {
        parts << format->locale.toString(local.date(), style(format->dateStyle));
    }
    if (format->timeStyle != kCFDateFormatterNoStyle) {
        parts << format->locale.toString(local.time(), style(format->timeStyle));
    }
    return MakeString(parts.join(QLatin1Char(' ')));
}

CFTypeID CFURLGetTypeID(void) {
    return kCFKindURL;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef text, CFURLRef base) {
    auto* object = As<const SorvaneCFString>(text, kCFKindString);
    if (object == nullptr) {
        return nullptr;
    }
    QUrl url(object->text, QUrl::StrictMode);
    if (!url.isValid()) {
        return nullptr;
    }
    if (base != nullptr) {
        url = QUrl(StringOf(CFURLGetString(base))).resolved(url);
    }
    return new SorvaneCFURL(QString::fromUtf8(url.toEncoded()));
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef base) {
    CFStringRef text = CFStringCreateWithBytes(allocator, bytes, length, encoding, false);
    if (text == nullptr) {
        return nullptr;
    }
    CFURLRef url = CFURLCreateWithString(allocator, text, base);
    CFRelease(text);
    return url;
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* path, CFIndex length,
                                                 Boolean isDirectory) {
    if (path == nullptr || length <= 0) {
        return nullptr;
    }
    QString local =
        QString::fromUtf8(reinterpret_cast<const char*>(path), static_cast<int>(length));
    if (isDirectory && !local.endsWith(QLatin1Char('/'))) {
        local += QLatin1Char('/');
    }
    return MakeFileUrl(local);
}

CFStringRef CFURLGetString(CFURLRef url) {
    auto* object = As<const SorvaneCFURL>(url, kCFKindURL);
    return object ? object->string : nullptr;
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex size) {
    QString path = FilePathOf(url);
    if (path.isEmpty() || buffer == nullptr) {
        return false;
    }
    if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const QByteArray bytes = path.toUtf8();
    if (size <= bytes.size()) {
        return false;
    }
    std::memcpy(buffer, bytes.constData(), bytes.size() + 1);
    return true;
}

CFTypeID CFErrorGetTypeID(void) {
    return kCFKindError;
}

CFIndex CFErrorGetCode(CFErrorRef error) {
    auto* object = As<const SorvaneCFError>(error, kCFKindError);
    return object ? object->code : 0;
}

}  // extern "C"
