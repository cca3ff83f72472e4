#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crypto/cert.h"
#include "crypto/csp.h"
#include "crypto/status.h"

namespace Sorvane::Crypto {

// A certificate-store backend. One instance serves one manager operation and holds at most
// one open store; it may throw std::system_error, which the manager catches.
class SystemManager {
public:
    virtual ~SystemManager() = default;

    virtual std::set<CSP> EnumCryptoProviders() const = 0;
    virtual std::set<std::string> EnumSmartcards() const = 0;
    // Closes the open store first. kNoRealization for a store the platform does not serve,
    // kSystemError when the platform refuses to open it.
    virtual Status OpenSystemCertsStore(StoreType store) = 0;
    virtual Status OpenSmartcardStore(const std::string& card) = 0;
    virtual void CloseStore() = 0;
    // New records (Cert::Create, Init with an empty file path) of the open store.
    virtual std::vector<std::shared_ptr<Cert>> EnumCerts() = 0;
    // Trusts `cert` in the opened store kind; the implementation logs the outcome.
    virtual void AddCert(const Cert& cert) = 0;
    // Whether the opened store kind already holds `cert` with the trust that AddCert would
    // give it. Read-only: needs no administrator rights and changes nothing.
    virtual bool HoldsTrusted(const Cert& cert) = 0;

    // A new backend of the platform's implementation with no store open; empty without
    // store support.
    static std::unique_ptr<SystemManager> Create();  // defined by the platform layer
};

}  // namespace Sorvane::Crypto
