#include "platform/macos/authorization.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <new>

#include "core/logger.h"
#include "platform/macos/mac_path.h"

namespace Sorvane::Platform {

namespace {

constexpr char kAdminRight[] = "system.privilege.admin";

void Log(const std::string& text, Core::Logger::Level level) {
    Core::Logger::Log(text, level, true);
}

}  // namespace

Authorization::Authorization() {
    AuthorizationItem right = {kAdminRight, 0, nullptr, 0};
    AuthorizationRights rights = {1, &right};
    const AuthorizationFlags flags =
        kAuthorizationFlagInteractionAllowed | kAuthorizationFlagExtendRights;
    AuthorizationRef ref = nullptr;
    status_ = AuthorizationCreate(&rights, kAuthorizationEmptyEnvironment, flags, &ref);
    if (status_ != errAuthorizationSuccess) {
        Log("Authorization: Couldn't Authenticate: " + std::to_string(status_),
            Core::Logger::Level::kTrace);
        return;
    }
    ref_ = ref;
}

Authorization::~Authorization() {
    if (status_ == errAuthorizationSuccess) {
        AuthorizationFree(ref_, kAuthorizationFlagDestroyRights);
    }
}

Authorization& Authorization::getInstance() {
    static Authorization auth;
    return auth;
}

AuthorizationRef Authorization::getAdminRightsRef() {
    return getInstance().ref_;
}

OSStatus Authorization::getAdminRightsStatus() {
    static bool isFirstCall = true;
    Authorization& auth = getInstance();
    if (auth.status_ != errAuthorizationSuccess && !isFirstCall) {
        // Ask the user again in place; the failed instance holds nothing to free.
        auth.~Authorization();
        new (&auth) Authorization();
    }
    isFirstCall = false;
    return auth.status_;
}

bool Authorization::RunWithAdminRights(const std::string& tool,
                                       const std::vector<std::string>& arguments,
                                       std::string_view prefix, std::string_view outputWord,
                                       std::string_view outputPrefix) {
    AuthorizationRef ref = getAdminRightsRef();

    std::vector<std::string> owned(arguments);
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& argument : owned) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const std::string toolPath = MacPath(QString::fromStdString(tool)).toStdString();
    FILE* pipe = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const OSStatus status = AuthorizationExecuteWithPrivileges(
        ref, toolPath.c_str(), kAuthorizationFlagDefaults, argv.data(), &pipe);
#pragma GCC diagnostic pop
    if (status != errAuthorizationSuccess) {
        Log(std::string(prefix) + "Authorization error: " + std::to_string(status),
            Core::Logger::Level::kError);
    }
    if (pipe != nullptr) {
        QFile output;
        if (output.open(pipe, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            // Waits until the tool closes its output, normally when it ends.
            const QByteArray text = output.readAll();
            output.close();
            Log(std::string(outputPrefix.empty() ? prefix : outputPrefix) +
                    std::string(outputWord) + text.toStdString(),
                Core::Logger::Level::kTrace);
        }
        fclose(pipe);
    }
    return status == errAuthorizationSuccess;
}

}  // namespace Sorvane::Platform
