// Stand-in for the CoreFoundation subset that the macOS layer uses, on hosts that are not a
// Mac. Declarations are our own; objects are reference counted like the real framework's.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// An unsigned char, not bool: a wider number is cut to 8 bits, so assigning 256 stores 0, which
// reads as false. Compare first, then assign.
typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef uint16_t UInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef int64_t SInt64;
// Signed, because error codes are negative, such as kLSUnknownErr, -10810; test against noErr, not
// for a value above zero.
typedef int32_t OSStatus;
typedef uint16_t UniChar;

enum { noErr = 0 };

// Signed, so the last index of an empty collection, count - 1, is -1 and does not wrap around to a
// huge number.
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;

// Half-open: location 2 with length 3 covers the indexes 2, 3 and 4.
typedef struct {
    CFIndex location;
    CFIndex length;
} CFRange;

// Static inline lets several source files include the header without clashing definitions at link
// time.
static inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
    CFRange range = {location, length};
    return range;
}

// Every reference type below converts to this one implicitly, which is how CFRetain and CFRelease
// take them all; the way back needs a cast in C++.
typedef const void* CFTypeRef;
typedef const struct SorvaneCFAllocator* CFAllocatorRef;
// A struct tag of its own for each type makes the compiler reject, say, a CFDataRef passed as a
// string, while the contents stay hidden.
typedef const struct SorvaneCFString* CFStringRef;
typedef const struct SorvaneCFData* CFDataRef;
typedef const struct SorvaneCFArray* CFArrayRef;
// The same struct as CFArrayRef without const, so a mutable array can be passed where a plain one
// is expected but not the reverse. The dictionaries follow the same pattern.
typedef struct SorvaneCFArray* CFMutableArrayRef;
typedef const struct SorvaneCFDictionary* CFDictionaryRef;
typedef struct SorvaneCFDictionary* CFMutableDictionaryRef;
typedef const struct SorvaneCFNumber* CFNumberRef;
typedef const struct SorvaneCFBoolean* CFBooleanRef;
typedef const struct SorvaneCFDate* CFDateRef;
typedef const struct SorvaneCFLocale* CFLocaleRef;
typedef struct SorvaneCFDateFormatter* CFDateFormatterRef;
typedef const struct SorvaneCFURL* CFURLRef;
typedef struct SorvaneCFError* CFErrorRef;

// The default allocator is the only one; every allocator argument is ignored.
#define kCFAllocatorDefault ((CFAllocatorRef)0)

// ---- Objects ----
CFTypeRef CFRetain(CFTypeRef object);
// Gives up one reference. Results of Create and Copy calls need exactly one release; results of
// Get calls are borrowed and need none unless retained. QCFType tests for null before it calls
// this.
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
// Compare the result with a type's own GetTypeID function before casting a CFTypeRef whose type is
// not known.
CFTypeID CFGetTypeID(CFTypeRef object);
// Compares contents, where == on two references only tells whether they are the same object.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);

// ---- Strings (UTF-8 in and out) ----
typedef UInt32 CFStringEncoding;
enum { kCFStringEncodingUTF8 = 0x0801 };

CFTypeID CFStringGetTypeID(void);
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text,
                                      CFStringEncoding encoding);
// The length counts bytes, not characters, and the bytes need no terminating zero.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
// The length counts UniChar units: three units occupy six bytes, and a character above U+FFFF
// takes two units.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* characters,
                                         CFIndex length);
// Length and ranges count UTF-16 code units, as the real framework does.
CFIndex CFStringGetLength(CFStringRef string);
// Writes no terminator; the buffer needs room for range.length units.
void CFStringGetCharacters(CFStringRef string, CFRange range, UniChar* buffer);
// May be null for a valid string; the caller then has to copy with CFStringGetCharacters.
const UniChar* CFStringGetCharactersPtr(CFStringRef string);
// Turns a count of UTF-16 units into a worst-case count of bytes without the terminator. In UTF-8
// a unit can take three bytes, so 10 units need up to 30, and a buffer of 31.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// The size includes the terminating zero: "abc" needs 4 bytes.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex size,
                           CFStringEncoding encoding);
// The pointer belongs to the string and must not be freed; null is a normal answer that calls for
// CFStringGetCString.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);

// A constant string that lives as long as the process; CFRetain/CFRelease leave it alone.
CFStringRef SorvaneCFConstantString(const char* text);
// The empty literals on both sides let only a string literal compile; a char pointer is a syntax
// error.
#define CFSTR(text) SorvaneCFConstantString("" text "")

// ---- Data ----
CFTypeID CFDataGetTypeID(void);
CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
// Borrowed from the data object and not zero-terminated, so read it only together with
// CFDataGetLength.
const UInt8* CFDataGetBytePtr(CFDataRef data);
void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer);

// ---- Arrays ----
typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* a, const void* b);
typedef struct {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
} CFArrayCallBacks;
// With these the array holds a reference to each value, so the caller can release its own after
// adding it.
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

CFTypeID CFArrayGetTypeID(void);
// With null callbacks the values are neither retained nor released.
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                       const CFArrayCallBacks* callBacks);
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
CFIndex CFArrayGetCount(CFArrayRef array);
// The value is borrowed: retain it if it has to outlive the array. The index must lie between 0
// and count - 1.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

// ---- Dictionaries ----
typedef const void* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void* a, const void* b);
typedef CFIndex (*CFDictionaryHashCallBack)(const void* value);
typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    // Must agree with equal: two keys that compare equal need the same hash, or a lookup can miss
    // the entry.
    CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;
typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;
// Keys are compared by content, so a newly made string with the same text finds an existing entry.
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeID CFDictionaryGetTypeID(void);
// keys[i] belongs to values[i]; both C arrays must hold count items.
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values,
                                   CFIndex count, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// Set replaces an existing value; Add leaves an existing value alone.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
// Returns a borrowed value, or null for a missing key. A stored null looks the same, and
// CFDictionaryGetValueIfPresent tells the two apart.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key,
                                      const void** value);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);

// ---- Numbers and booleans ----
typedef CFIndex CFNumberType;
enum {
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat64Type = 6,
    kCFNumberIntType = 9,
    kCFNumberLongLongType = 11,
    kCFNumberDoubleType = 13,
};
CFTypeID CFNumberGetTypeID(void);
// The type names the C type behind the untyped pointer. A mismatch reads the wrong number of
// bytes: kCFNumberSInt64Type reads 8, too many for an int32_t.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
// Converts to the asked type; false when the value had to be rounded or cut.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

CFTypeID CFBooleanGetTypeID(void);
extern const CFBooleanRef kCFBooleanTrue;
// An object, not a null pointer: testing the reference itself gives true even for this one, so use
// CFBooleanGetValue.
extern const CFBooleanRef kCFBooleanFalse;
Boolean CFBooleanGetValue(CFBooleanRef boolean);

// ---- Dates (seconds since 2001-01-01 00:00:00 GMT) ----
extern const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;
CFTypeID CFDateGetTypeID(void);
CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
// Add kCFAbsoluteTimeIntervalSince1970 to get Unix time: 0 here is 978307200 there.
CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date);
CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

// ---- Locale and date formatting ----
// The current locale is the process's default QLocale (the system locale unless the
// process changed it); dates are shown in the local time zone.
CFTypeID CFLocaleGetTypeID(void);
CFLocaleRef CFLocaleCopyCurrent(void);
// Borrowed from the locale, unlike the result of CFLocaleCopyCurrent, which the caller releases.
CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);

typedef CFIndex CFDateFormatterStyle;
enum {
    kCFDateFormatterNoStyle = 0,
    kCFDateFormatterShortStyle = 1,
    kCFDateFormatterMediumStyle = 2,
    kCFDateFormatterLongStyle = 3,
    kCFDateFormatterFullStyle = 4,
};
CFTypeID CFDateFormatterGetTypeID(void);
// Date and time have separate styles; kCFDateFormatterNoStyle for one of them leaves that part out
// of the text.
CFDateFormatterRef CFDateFormatterCreate(CFAllocatorRef allocator, CFLocaleRef locale,
                                         CFDateFormatterStyle dateStyle,
                                         CFDateFormatterStyle timeStyle);
CFStringRef CFDateFormatterCreateStringWithDate(CFAllocatorRef allocator,
                                                CFDateFormatterRef formatter, CFDateRef date);

// ---- URLs ----
CFTypeID CFURLGetTypeID(void);
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef text, CFURLRef base);
CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef base);
// The length counts the bytes of the path without a terminator. The caller states whether it is a
// folder, which decides on the trailing slash in the URL.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* path,
                                                 CFIndex length, Boolean isDirectory);
CFStringRef CFURLGetString(CFURLRef url);
// The local path of a "file:" URL; false for other URLs or a buffer that is too small.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex size);

// ---- Errors ----
CFTypeID CFErrorGetTypeID(void);
CFIndex CFErrorGetCode(CFErrorRef error);

#ifdef __cplusplus
}
#endif
