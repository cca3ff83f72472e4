#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crypto/cert.h"
#include "crypto/status.h"

namespace Sorvane::Crypto {

// The certificate operations. Every call gets its own backend (and record), logs each step
// and keeps nothing afterwards; backend failures come back as results, never as exceptions.
class Manager {
public:
    // A root certificate is a few KiB; a download larger than this is refused as it comes.
    static constexpr std::uint64_t kMaxCertBytes_ = 1024 * 1024;

    std::vector<std::shared_ptr<Cert>> EnumCertsOnSmartCards() const;
    std::vector<std::shared_ptr<Cert>> EnumCertsOfSysUserStore() const;
    // Records with a private key from both of the above, one per serial-number text (the
    // first one found wins), in ascending text order.
    std::vector<std::shared_ptr<Cert>> EnumCertsWithPrivateKey() const;

    Status AddCertToStore(const Cert& cert, StoreType store) const;
    // Downloads the certificate into the downloads folder and adds it as received. The
    // download, here and in the look-up, is bounded as the configuration file's is (120 s).
    Status AddCertToStore(const std::string& url, StoreType store) const;
    // Downloads the certificate and looks it up, read-only: true when the store already
    // holds it with the trust that adding it would give. Anything that cannot be verified
    // (download, file, store) counts as not in place. `cancel`, once set from any thread,
    // ends the download within a moment.
    bool IsCertInStore(const std::string& url, StoreType store,
                       std::shared_ptr<const std::atomic<bool>> cancel = {}) const;
};

}  // namespace Sorvane::Crypto
