#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "crypto/cert.h"
#include "crypto/system_manager.h"

namespace Sorvane::Test {

// A record of the test backend. Its "DER" is the text "CERT <name> <serial hex>": anything
// else counts as unreadable and leaves the handle null.
class TestCert : public Crypto::Cert {
public:
    TestCert() = default;
    TestCert(TestCert&&) = default;
    TestCert& operator=(TestCert&&) = default;
    ~TestCert() override;
    void Init(const std::vector<unsigned char>& der, std::string filePath) override;
    void Init(const void* handle) override;
    void Release() override;

    // A filled record with a non-null handle.
    static std::shared_ptr<TestCert> Make(const std::string& name, const std::string& serial,
                                          bool privateKey, const std::string& issuer = "CA",
                                          const std::string& subject = "CA");

    static int releases;  // handles given back so far
};

// What the next backends do; reset before each test.
struct Backend {
    bool create = true;                         // SystemManager::Create gives a backend
    bool createCert = true;                     // Cert::Create gives a record
    std::map<int, Crypto::Status> storeStatus;  // by StoreType; missing: kNoRealization
    std::set<std::string> cards;
    std::map<std::string, Crypto::Status> cardStatus;  // missing: kSuccess
    std::map<std::string, std::vector<std::shared_ptr<Crypto::Cert>>> cardCerts;
    std::vector<std::shared_ptr<Crypto::Cert>> userCerts;
    std::string throwOnOpen;  // a card name, a StoreFriendlyName, or empty
    bool throwOnAdd = false;
    std::vector<std::string> added;  // names of the records handed to AddCert
    std::set<std::string> trusted;   // names HoldsTrusted finds; AddCert adds to them

    static Backend& Get();
    void Reset();
};

}  // namespace Sorvane::Test
