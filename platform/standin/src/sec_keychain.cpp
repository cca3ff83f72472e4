// Keychains of the stand-in: files of the simulated Mac, read again by every query.
#include <Security/Security.h>

#include <QFile>
#include <QFileInfo>

#include <vector>

#include "platform/standin/keychain_file.h"
#include "platform/standin/src/cf_types.h"
#include "platform/standin/src/sec_types.h"
#include "platform/standin/sysroot.h"

using namespace Sorvane::Standin;

namespace {

// An invalid file leaves the switch through break and shares the last return, so a value outside
// the three cases is also reported as errSecInvalidKeychain.
OSStatus StatusOf(KeychainLoad load) {
    switch (load) {
        case KeychainLoad::kOk:
            return errSecSuccess;
        case KeychainLoad::kMissing:
            return errSecNoSuchKeychain;
        case KeychainLoad::kInvalid:
            break;
    }
    return errSecInvalidKeychain;
}

// A missing key arrives here as null and counts as false, as does a value of another type. The
// type is compared before the cast, because CFBooleanGetValue may only be given a CFBoolean.
bool IsTrue(CFTypeRef value) {
    return value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID() &&
           CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

}  // namespace

extern "C" {

SORVANE_CF_CONSTANT(kSecClass, "class");
SORVANE_CF_CONSTANT(kSecClassCertificate, "cert");
SORVANE_CF_CONSTANT(kSecReturnRef, "r_Ref");
SORVANE_CF_CONSTANT(kSecReturnData, "r_Data");
SORVANE_CF_CONSTANT(kSecMatchSearchList, "m_SearchList");
SORVANE_CF_CONSTANT(kSecMatchLimit, "m_Limit");
SORVANE_CF_CONSTANT(kSecMatchLimitAll, "m_LimitAll");
SORVANE_CF_CONSTANT(kSecMatchLimitOne, "m_LimitOne");
SORVANE_CF_CONSTANT(kSecAttrCanVerify, "vrfy");

CFTypeID SecKeychainGetTypeID(void) {
    return kCFKindKeychain;
}

// Loads the file once just to learn whether it is a keychain; the entries are dropped and the new
// object keeps the path alone. The caller owns the returned reference, and on any failure after
// the parameter check *keychain is null.
OSStatus SecKeychainOpen(const char* path, SecKeychainRef* keychain) {
    if (path == nullptr || keychain == nullptr) {
        return errSecParam;
    }
    *keychain = nullptr;
    const QString file = QFile::decodeName(path);
    std::vector<KeychainEntry> entries;
    const OSStatus status = StatusOf(LoadKeychain(file, &entries));
    if (status == errSecSuccess) {
        *keychain = new SorvaneSecKeychain(QFileInfo(file).absoluteFilePath());
    }
    return status;
}

// Works in three steps: collect the keychain paths, gather the DER bytes of their certificates,
// then turn those bytes into the kind of object the query asks for. The caller owns what comes
// back in *result, which stays null when an error is returned.
OSStatus SecItemCopyMatching(CFDictionaryRef query, CFTypeRef* result) {
    if (result) {
        *result = nullptr;
    }
    if (query == nullptr ||
        !CFEqual(CFDictionaryGetValue(query, kSecClass), kSecClassCertificate)) {
        return errSecParam;
    }
    QStringList paths;
    const void* list = CFDictionaryGetValue(query, kSecMatchSearchList);
    // A search list replaces the default keychain of the simulated Mac instead of adding to it. An
    // empty list therefore searches nothing and ends in errSecItemNotFound.
    if (list != nullptr) {
        if (CFGetTypeID(list) != CFArrayGetTypeID()) {
            return errSecParam;
        }
        auto array = static_cast<CFArrayRef>(list);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            auto* keychain =
                As<const SorvaneSecKeychain>(CFArrayGetValueAtIndex(array, i), kCFKindKeychain);
            // One element that is not a keychain fails the whole query; it is not skipped.
            if (keychain == nullptr) {
                return errSecParam;
            }
            paths << keychain->path;
        }
    } else {
        const QString root = SysrootFromEnvironment();
        if (root.isEmpty()) {
            return errSecNoSuchKeychain;
        }
        paths << InSysroot(root, kKeychainFile);
    }

    std::vector<QByteArray> found;
    const void* canVerify = CFDictionaryGetValue(query, kSecAttrCanVerify);
    // Without kSecAttrCanVerify, or with it true, the certificates are gathered. With it false no
    // keychain is opened, and the query ends in errSecItemNotFound.
    if (canVerify == nullptr || IsTrue(canVerify)) {
        for (const QString& path : paths) {
            std::vector<KeychainEntry> entries;
            const OSStatus status = StatusOf(LoadKeychain(path, &entries));
            // The first keychain that cannot be loaded ends the query, even when earlier ones
            // already gave certificates.
            if (status != errSecSuccess) {
                return status;
            }
            for (const auto& entry : entries) {
                found.push_back(entry.der);
            }
        }
    }
    if (found.empty()) {
        return errSecItemNotFound;
    }
    // Tested after the search, so a caller passing no result can still ask whether a match exists.
    if (result == nullptr) {
        return errSecSuccess;
    }

    // Bytes are returned only when data is asked for and a reference is not; asking for both, or
    // for neither, gives certificate references.
    const bool wantData = IsTrue(CFDictionaryGetValue(query, kSecReturnData)) &&
                          !IsTrue(CFDictionaryGetValue(query, kSecReturnRef));
    auto make = [wantData](const QByteArray& der) -> CFTypeRef {
        if (wantData) {
            return MakeData(der);
        }
        X509Ptr parsed = ParseDer(der);
        return parsed ? new SorvaneSecCertificate(std::move(parsed), der) : nullptr;
    };
    // Any limit other than kSecMatchLimitAll yields a single object, the first certificate in
    // search order, and not an array.
    if (!CFEqual(CFDictionaryGetValue(query, kSecMatchLimit), kSecMatchLimitAll)) {
        *result = make(found.front());
        return *result ? errSecSuccess : errSecDecode;
    }
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QByteArray& der : found) {
        CFTypeRef item = make(der);
        // One entry that cannot be parsed fails the whole list, and releasing the array also
        // releases the items already in it.
        if (item == nullptr) {
            CFRelease(array);
            return errSecDecode;
        }
        CFArrayAppendValue(array, item);
        // The array took its own reference on append, so the one from make is given up here.
        CFRelease(item);
    }
    *result = array;
    return errSecSuccess;
}

}  // extern "C"
