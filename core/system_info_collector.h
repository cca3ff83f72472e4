#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Sorvane::Core {

// Time, identity and facts about the machine and the user.
class SystemInfoCollector {
public:
    struct Time {
        int msec = 0;
        int sec = 0;
        int min = 0;
        int hour = 0;
        int day = 0;
        int month = 0;
        int year = 0;
        std::string weekday;
        std::string monthName;
    };

    virtual ~SystemInfoCollector() = default;
    virtual Time CurrentTime() const = 0;
    virtual std::string GenerateGuid() const = 0;
    virtual std::string GetMachineFingerprint() const = 0;
    virtual std::filesystem::path GetAppDataDir() const = 0;
    virtual std::string GetOSName() const = 0;
    virtual std::string UserName() const = 0;
    virtual bool AdminRights() const = 0;
    virtual bool RestartAsAdmin(const std::string_view& args) const = 0;

    static std::unique_ptr<SystemInfoCollector> Create();
};

}  // namespace Sorvane::Core
