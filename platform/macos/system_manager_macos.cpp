#include "platform/macos/system_manager_macos.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/logger.h"
#include "platform/macos/authorization.h"
#include "platform/macos/cert_macos.h"
#include "platform/macos/mac_lock.h"
#include "platform/macos/mac_path.h"
#include "platform/macos/staging.h"

namespace Sorvane::Crypto {

std::unique_ptr<SystemManager> SystemManager::Create() {
    return std::make_unique<Platform::SystemManager>();
}

}  // namespace Sorvane::Crypto

namespace Sorvane::Platform {

namespace {

constexpr char kSystemKeychain[] = "/Library/Keychains/System.keychain";
constexpr char kSecurityTool[] = "/usr/bin/security";
constexpr char kTrustRoot[] = "trustRoot";
constexpr char kTrustAsRoot[] = "trustAsRoot";
constexpr char kOpenPrefix[] = "SystemManager::OpenSystemCertsStore: ";
constexpr char kEnumPrefix[] = "SystemManager::EnumCerts: ";
constexpr char kAddPrefix[] = "SystemManager::AddCert: ";

void LogError(const std::string& text) {
    Core::Logger::Log(text, Core::Logger::Level::kError, true);
}

std::string MappedKeychainPath() {
    return MacPath(QString::fromLatin1(kSystemKeychain)).toStdString();
}

OSStatus OpenSystemKeychain(QCFType<SecKeychainRef>& keychain) {
    SecKeychainRef opened = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const OSStatus status = SecKeychainOpen(MappedKeychainPath().c_str(), &opened);
#pragma GCC diagnostic pop
    if (status == errSecSuccess) {
        keychain = QCFType<SecKeychainRef>(opened);
    }
    return status;
}

// The DER bytes of the certificate at `index` of a query result; empty when unreadable.
std::vector<unsigned char> DerAt(CFArrayRef certificates, CFIndex index) {
    auto certificate = static_cast<SecCertificateRef>(
        const_cast<void*>(CFArrayGetValueAtIndex(certificates, index)));
    const QCFType<CFDataRef> data = SecCertificateCopyData(certificate);
    if (!data) {
        return {};
    }
    const UInt8* bytes = CFDataGetBytePtr(data);
    return std::vector<unsigned char>(bytes, bytes + CFDataGetLength(data));
}

// The DER bytes of a record's certificate; empty for an empty record.
std::vector<unsigned char> DerOf(const Crypto::Cert& cert) {
    if (cert.Handle() == nullptr) {
        return {};
    }
    const QCFType<CFDataRef> data =
        SecCertificateCopyData(static_cast<SecCertificateRef>(const_cast<void*>(cert.Handle())));
    if (!data) {
        return {};
    }
    const UInt8* bytes = CFDataGetBytePtr(data);
    return std::vector<unsigned char>(bytes, bytes + CFDataGetLength(data));
}

// Whether the admin trust domain holds exactly the asked result for the certificate: every
// usage-constraints dictionary gives it (a dictionary without a result means trustRoot), and
// an empty array, "always trust as a root", counts for trustRoot only.
bool TrustedAs(SecCertificateRef certificate, SecTrustSettingsResult wanted, OSStatus& status) {
    CFArrayRef copied = nullptr;
    status = SecTrustSettingsCopyTrustSettings(certificate, kSecTrustSettingsDomainAdmin, &copied);
    const QCFType<CFArrayRef> settings(copied);
    if (status != errSecSuccess || !settings) {
        return false;
    }
    const CFIndex count = CFArrayGetCount(settings);
    if (count == 0) {
        return wanted == kSecTrustSettingsResultTrustRoot;
    }
    for (CFIndex i = 0; i < count; ++i) {
        const void* entry = CFArrayGetValueAtIndex(settings, i);
        if (entry == nullptr || CFGetTypeID(entry) != CFDictionaryGetTypeID()) {
            return false;
        }
        const void* number =
            CFDictionaryGetValue(static_cast<CFDictionaryRef>(entry), kSecTrustSettingsResult);
        SInt32 result = kSecTrustSettingsResultTrustRoot;
        if (number != nullptr &&
            (CFGetTypeID(number) != CFNumberGetTypeID() ||
             !CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &result))) {
            return false;
        }
        if (static_cast<SecTrustSettingsResult>(result) != wanted) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::set<Crypto::CSP> SystemManager::EnumCryptoProviders() const {
    return {};
}

std::set<std::string> SystemManager::EnumSmartcards() const {
    return {};
}

Crypto::Status SystemManager::OpenSystemCertsStore(Crypto::StoreType store) {
    SystemManager::CloseStore();
    if (store != Crypto::StoreType::kMachineRoot) {
        return Crypto::Status::kNoRealization;
    }
    const OSStatus status = OpenSystemKeychain(keychain_);
    if (status != errSecSuccess) {
        LogError(std::string(kOpenPrefix) + "SecKeychainOpen failed: " + std::to_string(status));
        return Crypto::Status::kSystemError;
    }
    return Crypto::Status::kSuccess;
}

Crypto::Status SystemManager::OpenSmartcardStore(const std::string&) {
    SystemManager::CloseStore();
    return Crypto::Status::kSuccess;
}

void SystemManager::CloseStore() {}

bool SystemManager::CopyCertificates(SecKeychainRef keychain, QCFType<CFArrayRef>& result,
                                     OSStatus& status) {
    const void* keychains[] = {keychain};
    const QCFType<CFArrayRef> searchList =
        CFArrayCreate(kCFAllocatorDefault, keychains, 1, &kCFTypeArrayCallBacks);
    const QCFType<CFMutableDictionaryRef> query = CFDictionaryCreateMutable(
        kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(query, kSecClass, kSecClassCertificate);
    CFDictionarySetValue(query, kSecReturnRef, kCFBooleanTrue);
    CFDictionarySetValue(query, kSecMatchSearchList, searchList);
    CFDictionarySetValue(query, kSecAttrCanVerify, kCFBooleanTrue);
    CFDictionarySetValue(query, kSecMatchLimit, kSecMatchLimitAll);

    CFTypeRef found = nullptr;
    status = SecItemCopyMatching(query, &found);
    if (status != errSecSuccess) {
        if (found != nullptr) {
            CFRelease(found);
        }
        return false;
    }
    result = QCFType<CFArrayRef>(static_cast<CFArrayRef>(found));
    return true;
}

std::vector<std::shared_ptr<Crypto::Cert>> SystemManager::EnumCerts() {
    std::vector<std::shared_ptr<Crypto::Cert>> certs;
    QCFType<CFArrayRef> found;
    OSStatus status = errSecSuccess;
    if (!CopyCertificates(keychain_, found, status)) {
        LogError(std::string(kEnumPrefix) +
                 "SecItemCopyMatching failed: " + std::to_string(status));
        return certs;
    }
    const CFIndex count = CFArrayGetCount(found);
    for (CFIndex i = 0; i < count; ++i) {
        const std::vector<unsigned char> der = DerAt(found, i);
        if (der.empty()) {
            continue;
        }
        std::shared_ptr<Crypto::Cert> record = Crypto::Cert::Create();
        record->Init(der, "");
        certs.push_back(std::move(record));
    }
    return certs;
}

bool SystemManager::KeychainHolds(const Crypto::Cert& cert) {
    if (cert.Handle() == nullptr) {
        return false;
    }
    if (!keychain_ && OpenSystemKeychain(keychain_) != errSecSuccess) {
        return false;
    }
    const QCFType<CFDataRef> data =
        SecCertificateCopyData(static_cast<SecCertificateRef>(const_cast<void*>(cert.Handle())));
    if (!data) {
        return false;
    }
    const UInt8* bytes = CFDataGetBytePtr(data);
    const std::vector<unsigned char> wanted(bytes, bytes + CFDataGetLength(data));
    QCFType<CFArrayRef> found;
    OSStatus status = errSecSuccess;
    if (!CopyCertificates(keychain_, found, status)) {
        return false;
    }
    const CFIndex count = CFArrayGetCount(found);
    for (CFIndex i = 0; i < count; ++i) {
        if (DerAt(found, i) == wanted) {
            return true;
        }
    }
    return false;
}

void SystemManager::AddCert(const Crypto::Cert& cert) {
    // The downloaded file stays the user's to change: root trusts only a copy root made, and only
    // when that copy holds exactly the bytes the certificate was read from.
    const std::vector<unsigned char> parsed = DerOf(cert);
    if (parsed.empty()) {
        LogError(std::string(kAddPrefix) + "no certificate was read from " + cert.FilePath() +
                 "; nothing added");
        throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                                "the file holds no certificate");
    }
    MacLock lock(kAddPrefix);
    if (!lock.Take()) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "another copy of the program is configuring this Mac");
    }
    const std::string name = std::filesystem::path(cert.FilePath()).filename().string();
    Staging staging(kAddPrefix);
    const QString staged = name.empty() || name == "." || name == ".." || !staging.Make()
                               ? QString()
                               : staging.CopyFile(QString::fromStdString(cert.FilePath()), name);
    if (staged.isEmpty()) {
        LogError(std::string(kAddPrefix) + "could not copy " + name + " to the staging folder");
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "the certificate was not staged");
    }
    const auto* record = dynamic_cast<const Cert*>(&cert);
    const std::vector<unsigned char>& read =
        record != nullptr && !record->Data().empty() ? record->Data() : parsed;
    QFile file(staged);
    QByteArray copy;
    if (file.open(QIODevice::ReadOnly)) {
        copy = file.read(static_cast<qint64>(read.size()) + 1);
    }
    if (copy.size() != static_cast<int>(read.size()) ||
        !std::equal(read.begin(), read.end(), copy.constBegin(),
                    [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
        LogError(std::string(kAddPrefix) + "the staged copy of " + cert.FilePath() +
                 " is not the certificate that was read; nothing added");
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "the certificate file changed after it was read");
    }
    const std::vector<std::string> arguments{"add-trusted-cert",
                                             "-d",
                                             "-r",
                                             cert.IsSelfSigned() ? kTrustRoot : kTrustAsRoot,
                                             "-k",
                                             MappedKeychainPath(),
                                             staged.toStdString()};
    if (!Authorization::RunWithAdminRights(kSecurityTool, arguments, kAddPrefix,
                                           "security output: ")) {
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "the keychain tool was not launched or failed");
    }
    // Read back what the tool did rather than trust its exit status alone.
    if (!KeychainHolds(cert)) {
        LogError(std::string(kAddPrefix) +
                 "certificate not found in the System keychain: " + cert.FilePath());
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "the certificate is not in the System keychain");
    }
    // The tool adds the certificate before it sets the trust, which the user may refuse: an
    // untrusted certificate in the keychain is no trusted root.
    const bool selfSigned = cert.IsSelfSigned();
    OSStatus status = errSecSuccess;
    if (!TrustedAs(
            static_cast<SecCertificateRef>(const_cast<void*>(cert.Handle())),
            selfSigned ? kSecTrustSettingsResultTrustRoot : kSecTrustSettingsResultTrustAsRoot,
            status)) {
        LogError(std::string(kAddPrefix) + "certificate not trusted as " +
                 (selfSigned ? kTrustRoot : kTrustAsRoot) +
                 " in the admin trust settings (status " + std::to_string(status) +
                 "): " + cert.FilePath());
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "the certificate is not trusted in the admin domain");
    }
}

bool SystemManager::HoldsTrusted(const Crypto::Cert& cert) {
    if (!KeychainHolds(cert)) {
        return false;
    }
    OSStatus status = errSecSuccess;
    return TrustedAs(
        static_cast<SecCertificateRef>(const_cast<void*>(cert.Handle())),
        cert.IsSelfSigned() ? kSecTrustSettingsResultTrustRoot : kSecTrustSettingsResultTrustAsRoot,
        status);
}

}  // namespace Sorvane::Platform
