#pragma once

#include <Security/Security.h>

#include <QtGlobal>

// After the Qt headers: QCFType.
#include <QtCore/private/qcore_mac_p.h>

#include "crypto/system_manager.h"

namespace Sorvane::Platform {

// The store backend on macOS: one store only, the System keychain (kMachineRoot).
class SystemManager : public Crypto::SystemManager {
public:
    SystemManager() = default;
    ~SystemManager() override = default;

    std::set<Crypto::CSP> EnumCryptoProviders() const override;
    std::set<std::string> EnumSmartcards() const override;
    Crypto::Status OpenSystemCertsStore(Crypto::StoreType store) override;
    Crypto::Status OpenSmartcardStore(const std::string& card) override;
    void CloseStore() override;
    std::vector<std::shared_ptr<Crypto::Cert>> EnumCerts() override;
    // Runs the keychain tool with administrator rights, then looks the certificate up in the
    // System keychain and its trust in the admin trust settings: std::system_error when it was
    // not launched, did not add it, or it is not trusted as asked (trustRoot / trustAsRoot).
    void AddCert(const Crypto::Cert& cert) override;
    // The same look-up as AddCert's read-back, without adding: in the System keychain and
    // trusted as AddCert would ask in the admin trust settings.
    bool HoldsTrusted(const Crypto::Cert& cert) override;

private:
    // The DER data of every certificate of `keychain` that can verify; false when the query
    // fails (nothing found included), with its status in `status`.
    static bool CopyCertificates(SecKeychainRef keychain, QCFType<CFArrayRef>& result,
                                 OSStatus& status);
    bool KeychainHolds(const Crypto::Cert& cert);

    QCFType<SecKeychainRef> keychain_;
};

}  // namespace Sorvane::Platform
