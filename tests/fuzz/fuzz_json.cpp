// libFuzzer target: Json::CreateCfg on arbitrary bytes, and a walk over what it built.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/configuration.h"
#include "core/package.h"
#include "crypto/cert.h"
#include "crypto/system_manager.h"
#include "qdependent/json.h"

namespace {

// Lets Package::Create below return a real object. The overrides give fixed answers and touch
// nothing on the system, so a run depends on the input bytes alone.
class FuzzPackage : public Sorvane::Core::Package {
public:
    Sorvane::Core::Status IsInstalled() const override { return Sorvane::Core::Status::kNotFound; }
    Sorvane::Core::Status Install(const Sorvane::Core::ProgressCallback&) const override {
        return Sorvane::Core::Status::kInstallFailed;
    }
    Sorvane::Core::Status Configure() const override { return Sorvane::Core::Status::kSuccess; }
};

// One path per process, set once at start and overwritten for each input.
std::filesystem::path file;

}  // namespace

// The reader only needs packages; the certificate layer is linked in but never reached.
std::unique_ptr<Sorvane::Core::Package> Sorvane::Core::Package::Create() {
    return std::make_unique<FuzzPackage>();
}
std::unique_ptr<Sorvane::Crypto::Cert> Sorvane::Crypto::Cert::Create() {
    return nullptr;
}
std::unique_ptr<Sorvane::Crypto::SystemManager> Sorvane::Crypto::SystemManager::Create() {
    return nullptr;
}

// libFuzzer calls this once before the first input. The process id in the name keeps parallel
// fuzzing processes from overwriting each other's file.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = std::filesystem::temp_directory_path() /
           ("sorvane-fuzz-json-" + std::to_string(getpid()) + ".json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // CreateCfg takes a path, so the bytes go through a file. The inner block closes the
        // stream before the file is read, and trunc removes the tail of a longer earlier input.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::unique_ptr<Sorvane::Core::Configuration> cfg =
        Sorvane::QDependent::Json::CreateCfg(file);
    // Null is the normal outcome for input that is rejected.
    if (!cfg) {
        return 0;
    }
    size_t total = cfg->ManuallyConfigUrl().size();
    // Starting at -1 also tries a lookup with a value below zero.
    for (int kit = -1; kit <= 10; ++kit) {
        for (const auto& package :
             cfg->GetPackages(static_cast<Sorvane::Core::InstallKitType>(kit))) {
            total += package->GuiName().size() + package->PrettyName().size();
            total += static_cast<size_t>(package->GetInternalTag());
        }
    }
    for (int type = -1; type <= 6; ++type) {
        if (const auto package =
                cfg->GetWebBrowserPkg(static_cast<Sorvane::Core::WebBrowser::Type>(type))) {
            total += package->DisplayName().size();
        }
    }
    // Using total in the result keeps the compiler from dropping the reads above.
    return total == SIZE_MAX ? 1 : 0;
}
