// The stand-in's Core Foundation subset and Qt's Apple-only helpers as the macOS layer uses
// them: ownership, UTF-8 text, dictionaries with the type callbacks, numbers, dates.
#include <CoreFoundation/CoreFoundation.h>

#include <QLocale>
#include <QString>
#include <QUrl>
#include <QtTest>

#include <QtCore/private/qcore_mac_p.h>

#include <cstdlib>
#include <ctime>

// Each test builds the objects it needs. Where retain counts are checked, plain references with
// explicit CFRelease are used, because a holder would add or drop references out of sight.
class TstStandinCoreFoundation : public QObject {
    Q_OBJECT

private slots:
    // Follows the retain count of one string: 1 after creation, 2 in the dictionary with type
    // callbacks, still 2 in the array without callbacks, 3 in the array with them, and 1 again
    // once all three containers are gone.
    void containersRetainWithTypeCallbacksOnly() {
        CFStringRef value =
            CFStringCreateWithCString(kCFAllocatorDefault, "v", kCFStringEncodingUTF8);
        QCOMPARE(CFGetRetainCount(value), CFIndex(1));
        CFMutableDictionaryRef owning =
            CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
        CFDictionarySetValue(owning, CFSTR("k"), value);
        QCOMPARE(CFGetRetainCount(value), CFIndex(2));
        const void* values[] = {value};
        // This array only borrows `value`, so it has to be released before the string is.
        CFArrayRef plain = CFArrayCreate(kCFAllocatorDefault, values, 1, nullptr);
        QCOMPARE(CFGetRetainCount(value), CFIndex(2));
        CFArrayRef typed = CFArrayCreate(kCFAllocatorDefault, values, 1, &kCFTypeArrayCallBacks);
        QCOMPARE(CFGetRetainCount(value), CFIndex(3));
        CFRelease(typed);
        CFRelease(plain);
        CFRelease(owning);
        QCOMPARE(CFGetRetainCount(value), CFIndex(1));
        CFRelease(value);
    }

    void stringsCarryUtf8_data() {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<int>("utf16Length");
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("ascii") << QByteArray("https:") << 6;
        // Eight letters, a space and two letters make 11 UTF-16 units, although the UTF-8 form
        // takes 21 bytes.
        QTest::newRow("cyrillic") << QString::fromUtf8("Корневой УЦ").toUtf8() << 11;
        // One character of four UTF-8 bytes, which UTF-16 stores as a surrogate pair, hence the
        // length 2.
        QTest::newRow("outside BMP") << QByteArray("\xF0\x9F\x94\x92") << 2;
    }
    void stringsCarryUtf8() {
        QFETCH(QByteArray, utf8);
        QFETCH(int, utf16Length);
        CFStringRef s =
            CFStringCreateWithCString(kCFAllocatorDefault, utf8.constData(), kCFStringEncodingUTF8);
        QVERIFY(s != nullptr);
        QCOMPARE(CFStringGetLength(s), CFIndex(utf16Length));
        // The pointer belongs to the string and is valid until its release; the QByteArray makes a
        // copy of the text.
        QCOMPARE(QByteArray(CFStringGetCStringPtr(s, kCFStringEncodingUTF8)), utf8);
        // Room for the text and its NUL. The filling of 'x' means a terminator found afterwards
        // must have been written by the call.
        QByteArray buffer(utf8.size() + 1, 'x');
        QVERIFY(CFStringGetCString(s, buffer.data(), buffer.size(), kCFStringEncodingUTF8));
        QCOMPARE(QByteArray(buffer.constData()), utf8);
        // One byte short of the terminating NUL: refused, not cut.
        QVERIFY(!CFStringGetCString(s, buffer.data(), utf8.size(), kCFStringEncodingUTF8));
        QCOMPARE(QString::fromCFString(s), QString::fromUtf8(utf8));
        CFRelease(s);
    }

    void invalidUtf8GivesNoString() {
        // 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and no continuation byte. The
        // result is null, not a string with a replacement character.
        const UInt8 bad[] = {0xC3, 0x28};
        QCOMPARE(CFStringCreateWithBytes(kCFAllocatorDefault, bad, 2, kCFStringEncodingUTF8, false),
                 static_cast<CFStringRef>(nullptr));
    }

    void dataCopiesItsBytes() {
        UInt8 bytes[] = {0x00, 0x8F, 0x1A};
        CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, 3);
        // Changes the source after the creation; the first byte in the data object must still be
        // 0x00.
        bytes[0] = 0xFF;
        QCOMPARE(CFDataGetLength(data), CFIndex(3));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), 3),
                 QByteArray("\x00\x8F\x1A", 3));
        CFRelease(data);
    }

    void dictionaryKeysCompareByContentWithTypeCallbacks() {
        CFMutableDictionaryRef d =
            CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                      &kCFTypeDictionaryValueCallBacks);
        // Made at run time, so it is a different object from the constant CFSTR("class"). A lookup
        // with one that finds the entry stored under the other proves that content is compared.
        CFStringRef key =
            CFStringCreateWithCString(kCFAllocatorDefault, "class", kCFStringEncodingUTF8);
        CFDictionarySetValue(d, key, kCFBooleanTrue);
        QCOMPARE(CFDictionaryGetValue(d, CFSTR("class")), static_cast<const void*>(kCFBooleanTrue));
        CFDictionaryAddValue(d, CFSTR("class"), kCFBooleanFalse);  // kept: Add never replaces
        QCOMPARE(CFDictionaryGetValue(d, key), static_cast<const void*>(kCFBooleanTrue));
        CFDictionarySetValue(d, CFSTR("class"), kCFBooleanFalse);  // replaced
        QCOMPARE(CFDictionaryGetValue(d, key), static_cast<const void*>(kCFBooleanFalse));
        // Three writes through two different key objects still leave a single entry.
        QCOMPARE(CFDictionaryGetCount(d), CFIndex(1));
        QCOMPARE(CFDictionaryGetValue(d, CFSTR("missing")), static_cast<const void*>(nullptr));
        CFRelease(key);
        CFRelease(d);

        // Without callbacks keys are compared by identity.
        CFMutableDictionaryRef raw =
            CFDictionaryCreateMutable(kCFAllocatorDefault, 0, nullptr, nullptr);
        // Equal in content to the key stored below but a separate object, so a dictionary without
        // callbacks must not find it.
        CFStringRef other =
            CFStringCreateWithCString(kCFAllocatorDefault, "class", kCFStringEncodingUTF8);
        CFDictionarySetValue(raw, CFSTR("class"), kCFBooleanTrue);
        QCOMPARE(CFDictionaryGetValue(raw, other), static_cast<const void*>(nullptr));
        CFRelease(other);
        CFRelease(raw);
    }

    void numbersReadAsDouble() {
        const int32_t whole = 42;
        const double real = 6.5e8;
        CFNumberRef a = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &whole);
        CFNumberRef b = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &real);
        double value = 0;
        QVERIFY(CFNumberGetValue(a, kCFNumberDoubleType, &value));
        QCOMPARE(value, 42.0);
        QVERIFY(CFNumberGetValue(b, kCFNumberDoubleType, &value));
        QCOMPARE(value, real);
        const double fraction = 1.5;
        CFNumberRef c = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &fraction);
        int32_t cut = 0;
        // Reading 1.5 as an integer returns false and still writes the truncated 1. A caller has
        // to look at the return value, since the output alone looks valid.
        QVERIFY(!CFNumberGetValue(c, kCFNumberSInt32Type, &cut));  // lossy conversions say so
        QCOMPARE(cut, 1);
        CFRelease(a);
        CFRelease(b);
        CFRelease(c);
    }

    void shortDatesFollowTheCurrentLocale() {
        // The expected text "5:06" is UTC, so the zone is fixed first; tzset makes the C library
        // take up the changed variable.
        qputenv("TZ", "UTC");
        tzset();
        // 2021-03-04 05:06:00 UTC as absolute time.
        CFDateRef date =
            CFDateCreate(kCFAllocatorDefault, 1614834360.0 - kCFAbsoluteTimeIntervalSince1970);
        // The default locale of Qt has to be set before CFLocaleCopyCurrent, because the current
        // locale is expected to follow it. The captured `date` is borrowed and is released only
        // after both calls.
        auto format = [date](const char* locale) {
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            QCFType<CFLocaleRef> current = CFLocaleCopyCurrent();
            QCFType<CFDateFormatterRef> formatter =
                CFDateFormatterCreate(kCFAllocatorDefault, current, kCFDateFormatterShortStyle,
                                      kCFDateFormatterShortStyle);
            QCFType<CFStringRef> text =
                CFDateFormatterCreateStringWithDate(kCFAllocatorDefault, formatter, date);
            return QString::fromCFString(text);
        };
        const QString russian = format("ru_RU");
        const QString american = format("en_US");
        // Restored ahead of the checks, since a failing one returns and would leave the American
        // locale for later tests.
        QLocale::setDefault(QLocale::system());
        // Only parts of the text are compared, as the form of the year and the separators may
        // vary. Day before month with dots is the Russian order, "3/4/" the American one, and
        // "5:06" matches with or without a leading zero.
        QVERIFY2(
            russian.contains(QStringLiteral("04.03.")) && russian.contains(QStringLiteral("5:06")),
            qPrintable(russian));
        QVERIFY2(american.contains(QStringLiteral("3/4/")), qPrintable(american));
        QVERIFY(russian != american);
        CFRelease(date);
    }

    void qtHelpersConvertAndOwn() {
        CFStringRef s =
            CFStringCreateWithCString(kCFAllocatorDefault, "Safari", kCFStringEncodingUTF8);
        // The extra reference is for the holder below, which takes over one without retaining.
        // Creation and this call make 2, the copy of the holder retains once more for 3, and the
        // end of the block drops two, leaving 1.
        CFRetain(s);
        {
            QCFType<CFStringRef> holder = s;
            QCFType<CFStringRef> copy = holder;
            QCOMPARE(CFGetRetainCount(s), CFIndex(3));
        }
        QCOMPARE(CFGetRetainCount(s), CFIndex(1));
        CFRelease(s);

        QCFType<CFURLRef> url = QUrl(QStringLiteral("https:")).toCFURL();
        QVERIFY(url != nullptr);
        QCOMPARE(QString::fromCFString(CFURLGetString(url)), QStringLiteral("https:"));
        QCOMPARE(QUrl::fromCFURL(url), QUrl(QStringLiteral("https:")));
        QCFType<CFStringRef> back = QStringLiteral("Яндекс").toCFString();
        QCOMPARE(QString(QCFString::toQString(back)), QStringLiteral("Яндекс"));

        // An output parameter fills the holder, which then releases it.
        QCFType<CFStringRef> out;
        *&out = CFStringCreateWithCString(kCFAllocatorDefault, "x", kCFStringEncodingUTF8);
        QCOMPARE(QString::fromCFString(out), QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TstStandinCoreFoundation)
#include "tst_standin_core_foundation.moc"
