// Trust settings of the stand-in, read from the simulated Mac's trust domains.
#include <Security/Security.h>

#include <vector>

#include "platform/standin/src/cf_types.h"
#include "platform/standin/src/sec_types.h"
#include "platform/standin/sysroot.h"
#include "platform/standin/trust_settings_file.h"

using namespace Sorvane::Standin;

namespace {

// Expects the words LoadTrustSettings lets through. "trustRoot" is handled by the caller before
// this point, which leaves "unspecified" for the last return.
SInt32 ResultOf(const QString& word) {
    if (word == QLatin1String("trustAsRoot")) {
        return kSecTrustSettingsResultTrustAsRoot;
    }
    if (word == QLatin1String("deny")) {
        return kSecTrustSettingsResultDeny;
    }
    return kSecTrustSettingsResultUnspecified;
}

}  // namespace

extern "C" {

// Finds the certificate by the SHA-256 fingerprint of its DER bytes in the file of one domain. On
// success the caller owns the array; on every error it is null.
OSStatus SecTrustSettingsCopyTrustSettings(SecCertificateRef certRef, SecTrustSettingsDomain domain,
                                           CFArrayRef* trustSettings) {
    if (trustSettings == nullptr) {
        return errSecParam;
    }
    *trustSettings = nullptr;
    auto* certificate = As<const SorvaneSecCertificate>(certRef, kCFKindCertificate);
    // Past this check the domain is user, admin or system, which lets the code below treat
    // whatever is neither system nor admin as user.
    if (certificate == nullptr || domain > kSecTrustSettingsDomainSystem) {
        return errSecParam;
    }
    const QString root = SysrootFromEnvironment();
    // The system domain has no file here, so it answers as a domain without settings for the
    // certificate, as does a missing simulated Mac.
    if (root.isEmpty() || domain == kSecTrustSettingsDomainSystem) {
        return errSecItemNotFound;
    }
    std::vector<TrustSetting> settings;
    if (!LoadTrustSettings(
            root, domain == kSecTrustSettingsDomainAdmin ? TrustDomain::kAdmin : TrustDomain::kUser,
            &settings)) {
        return errSecInvalidTrustSettings;
    }
    const QString fingerprint = FingerprintOf(certificate->der);
    // The first entry with this fingerprint decides, and later ones are not looked at.
    for (const auto& setting : settings) {
        if (setting.fingerprint != fingerprint) {
            continue;
        }
        CFMutableArrayRef array =
            CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        // "trustRoot" without constraints is stored as the empty array, as the security tool
        // does on a Mac; every other result as one dictionary.
        if (setting.result != QLatin1String("trustRoot")) {
            // For "deny" the array becomes one dictionary with kSecTrustSettingsResult set to
            // kSecTrustSettingsResultDeny.
            const SInt32 result = ResultOf(setting.result);
            CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &result);
            const void* keys[] = {kSecTrustSettingsResult};
            const void* values[] = {number};
            CFDictionaryRef constraints = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 1,
                                                             &kCFTypeDictionaryKeyCallBacks,
                                                             &kCFTypeDictionaryValueCallBacks);
            CFArrayAppendValue(array, constraints);
            // The array retains the dictionary and the dictionary retains the number, so both
            // local references can go.
            CFRelease(constraints);
            CFRelease(number);
        }
        *trustSettings = array;
        return errSecSuccess;
    }
    return errSecItemNotFound;
}

}  // extern "C"
