#include "platform/standin/src/crypto_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace Sorvane::Standin {

void* CryptoFunction(const char* name) {
    static void* const library = [] {
        void* handle = dlopen(SORVANE_STANDIN_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "stand-in: cannot load %s: %s\n", SORVANE_STANDIN_CRYPTO_LIBRARY,
                         dlerror());
            std::abort();
        }
        return handle;
    }();
    void* function = dlsym(library, name);
    if (function == nullptr) {
        std::fprintf(stderr, "stand-in: %s has no %s\n", SORVANE_STANDIN_CRYPTO_LIBRARY, name);
        std::abort();
    }
    return function;
}

}  // namespace Sorvane::Standin
