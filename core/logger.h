#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/system_info_collector.h"

namespace Sorvane::QDependent {
class LogsSender;
}

namespace Sorvane::Core {

// The program's one log: a file per run and, while sending is on, the log server.
class Logger {
public:
    enum class Level : int {
        kTrace = 0,
        kDebug = 1,
        kInfo = 2,
        kWarn = 3,
        kError = 4,
        kFatal = 5,
    };

    // Step outcome appended to a step line.
    enum class Status : int {
        kNone = 0,
        kStart = 1,
        kSuccessful = 2,
        kUnsuccessful = 3,
        kFailed = 4,
    };

    static bool Enable(bool on);
    static void EnableSending(bool on);
    static bool Log(const std::string_view& text, Level level, bool send);
    static bool Log(const std::string_view& text, Status status, bool send);
    static bool FuncFailed(const char* func, const char* msg);
    static bool LogErrCode(const char* name, const std::error_code& code);
    static std::string ToPrefix(const std::vector<std::string>& items);
    static std::string PrettyMsg(const std::error_code& code);
    static std::filesystem::path LogFilePath();

    static constexpr const char* kDirName_ = "Logs";

private:
    Logger();
    ~Logger();
    static Logger& Instance();

    void AppendPrefix(std::string& line, Level level) const;

    std::unique_ptr<SystemInfoCollector> collector_;
    std::unique_ptr<QDependent::LogsSender> sender_;
    std::mutex mutex_;
    std::filesystem::path logFilePath_;
    std::ofstream stream_;
};

}  // namespace Sorvane::Core
