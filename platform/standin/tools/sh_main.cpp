// /bin/sh of the simulated Mac as Apple's bash is: started with the effective uid not the real
// one, it keeps the effective uid only with -p or when _BASH_IMPLICIT_DASH_PEE asks for it (as
// security_authtrampoline does); otherwise it drops to the real uid, as every bash and dash do.
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    const char* implicit = std::getenv("_BASH_IMPLICIT_DASH_PEE");
    static char dashPee[] = "-p";
    if (implicit != nullptr && std::strcmp(implicit, "-p") == 0) {
        args.push_back(dashPee);
    }
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    args.push_back(nullptr);
    ::execv("/bin/bash", args.data());
    return 127;
}
