#include "tests/crypto/test_backend.h"

#include <system_error>

namespace Sorvane::Test {

namespace {

const int kHandleToken = 0;

class TestSystemManager : public Crypto::SystemManager {
public:
    std::set<Crypto::CSP> EnumCryptoProviders() const override { return {}; }
    std::set<std::string> EnumSmartcards() const override { return Backend::Get().cards; }

    Crypto::Status OpenSystemCertsStore(Crypto::StoreType store) override {
        CloseStore();
        Backend& b = Backend::Get();
        if (b.throwOnOpen == Crypto::StoreFriendlyName(store)) {
            throw std::system_error(std::make_error_code(std::errc::permission_denied));
        }
        const auto it = b.storeStatus.find(static_cast<int>(store));
        const Crypto::Status status =
            it == b.storeStatus.end() ? Crypto::Status::kNoRealization : it->second;
        if (status == Crypto::Status::kSuccess && store == Crypto::StoreType::kUserPersonal) {
            open_ = &b.userCerts;
        }
        return status;
    }

    Crypto::Status OpenSmartcardStore(const std::string& card) override {
        CloseStore();
        Backend& b = Backend::Get();
        if (b.throwOnOpen == card) {
            throw std::system_error(std::make_error_code(std::errc::io_error));
        }
        const auto it = b.cardStatus.find(card);
        const Crypto::Status status =
            it == b.cardStatus.end() ? Crypto::Status::kSuccess : it->second;
        if (status == Crypto::Status::kSuccess) {
            open_ = &b.cardCerts[card];
        }
        return status;
    }

    void CloseStore() override { open_ = nullptr; }

    std::vector<std::shared_ptr<Crypto::Cert>> EnumCerts() override {
        return open_ ? *open_ : std::vector<std::shared_ptr<Crypto::Cert>>{};
    }

    void AddCert(const Crypto::Cert& cert) override {
        Backend& b = Backend::Get();
        if (b.throwOnAdd) {
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
        }
        b.added.push_back(cert.Name());
        b.trusted.insert(cert.Name());
    }

    bool HoldsTrusted(const Crypto::Cert& cert) override {
        return Backend::Get().trusted.count(cert.Name()) > 0;
    }

private:
    std::vector<std::shared_ptr<Crypto::Cert>>* open_ = nullptr;
};

}  // namespace

int TestCert::releases = 0;

TestCert::~TestCert() {
    Release();
}

void TestCert::Init(const std::vector<unsigned char>& der, std::string filePath) {
    filePath_ = std::move(filePath);
    const std::string text(der.begin(), der.end());
    const std::string magic = "CERT ";
    const size_t blank = text.find(' ', magic.size());
    if (text.compare(0, magic.size(), magic) != 0 || blank == std::string::npos) {
        return;
    }
    Init(&kHandleToken);
    name_ = text.substr(magic.size(), blank - magic.size());
    serialNb_ = "0x" + text.substr(blank + 1);
}

void TestCert::Init(const void* handle) {
    Release();
    handle_ = handle;
}

void TestCert::Release() {
    if (handle_ != nullptr) {
        ++releases;
        handle_ = nullptr;
    }
}

std::shared_ptr<TestCert> TestCert::Make(const std::string& name, const std::string& serial,
                                         bool privateKey, const std::string& issuer,
                                         const std::string& subject) {
    auto cert = std::make_shared<TestCert>();
    cert->Init(&kHandleToken);
    cert->name_ = name;
    cert->serialNb_ = serial;
    cert->hasPrivateKey_ = privateKey;
    cert->issuer_ = issuer;
    cert->subject_ = subject;
    cert->dateValidFrom_ = "01.01.2026";
    cert->dateValidTo_ = "01.01.2036";
    return cert;
}

Backend& Backend::Get() {
    static Backend backend;
    return backend;
}

void Backend::Reset() {
    *this = Backend();
    storeStatus[static_cast<int>(Crypto::StoreType::kMachineRoot)] = Crypto::Status::kSuccess;
}

}  // namespace Sorvane::Test

namespace Sorvane::Crypto {

std::unique_ptr<Cert> Cert::Create() {
    if (!Test::Backend::Get().createCert) {
        return nullptr;
    }
    return std::make_unique<Test::TestCert>();
}

std::unique_ptr<SystemManager> SystemManager::Create() {
    if (!Test::Backend::Get().create) {
        return nullptr;
    }
    return std::make_unique<Test::TestSystemManager>();
}

}  // namespace Sorvane::Crypto
