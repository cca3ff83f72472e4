#include "core/logger.h"

#include <QString>
#include <array>
#include <utility>

#include "core/global_holder.h"
#include "qdependent/logs_sender.h"

namespace Sorvane::Core {

namespace {

constexpr std::array<std::string_view, 6> kLevelWords = {"TRACE", "DEBUG", "INFO",
                                                         "WARN",  "ERROR", "FATAL"};
constexpr std::array<std::string_view, 5> kStatusWords = {"", "start", "successful", "unsuccessful",
                                                          "failed"};

void AppendTwoDigits(std::string& out, int value) {
    if (value <= 9) {
        out += '0';
    }
    out += std::to_string(value);
}

void AppendThreeDigits(std::string& out, int value) {
    if (value <= 9) {
        out += "00";
    } else if (value <= 99) {
        out += '0';
    }
    out += std::to_string(value);
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// A logged value must not start a line of its own or hide the rest of one: control
// characters are written as escapes (\n, \r, \t, \xNN). Everything else stays as it is,
// so texts without control characters are logged byte for byte.
void AppendEscaped(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    size_t plain = 0;  // start of the run of ordinary characters not yet appended
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!IsControl(c)) {
            continue;
        }
        out.append(text, plain, i - plain);
        plain = i + 1;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out.append(text, plain, text.size() - plain);
}

}  // namespace

Logger::Logger() : collector_(SystemInfoCollector::Create()) {
    // Remote lines read the holder: make sure it is built first, so it outlives the logger.
    GlobalHolder::Guid();
}

Logger::~Logger() = default;

Logger& Logger::Instance() {
    static Logger instance;
    return instance;
}

void Logger::AppendPrefix(std::string& line, Level level) const {
    SystemInfoCollector::Time t;
    if (collector_) {
        t = collector_->CurrentTime();
    }
    line += '[';
    AppendTwoDigits(line, t.day);
    line += ' ';
    line += t.monthName;
    line += ' ';
    AppendTwoDigits(line, t.hour);
    line += ':';
    AppendTwoDigits(line, t.min);
    line += ':';
    AppendTwoDigits(line, t.sec);
    line += ':';
    AppendThreeDigits(line, t.msec);
    line += ' ';
    line += std::to_string(t.year);
    line += "] [";
    const int index = static_cast<int>(level);
    if (index >= 0 && index < static_cast<int>(kLevelWords.size())) {
        line += kLevelWords[index];
    }
    line += "] ";
}

bool Logger::Log(const std::string_view& text, Level level, bool send) {
    Logger& self = Instance();
    std::string line;
    line.reserve(256);
    self.AppendPrefix(line, level);
    const size_t prefixSize = line.size();
    AppendEscaped(line, text);
    const size_t textSize = line.size() - prefixSize;
    line += '\n';
    {
        std::lock_guard<std::mutex> lock(self.mutex_);
        if (self.stream_.is_open()) {
            self.stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
            self.stream_.flush();
        }
    }
    if (send) {
        std::lock_guard<std::mutex> lock(self.mutex_);
        if (self.sender_) {
            std::string remote;
            remote.reserve(line.size() + 96);
            remote.append(line, 0, prefixSize);
            remote += '[';
            remote += GlobalHolder::Guid();
            remote += "] [";
            remote += GlobalHolder::Fingerprint();
            remote += "] ";
            remote.append(line, prefixSize, textSize);
            self.sender_->Send(QString::fromUtf8(remote.data(), static_cast<int>(remote.size())));
        }
    }
    return true;
}

bool Logger::Log(const std::string_view& text, Status status, bool send) {
    const int index = static_cast<int>(status);
    if (index < 1 || index >= static_cast<int>(kStatusWords.size())) {
        return Log(text, Level::kTrace, send);
    }
    std::string line;
    line.reserve(text.size() + 16);
    line += text;
    line += ": ";
    line += kStatusWords[index];
    return Log(line, Level::kTrace, send);
}

bool Logger::FuncFailed(const char* func, const char* msg) {
    std::string line = ToPrefix({func ? func : "", "failed"});
    line += msg ? msg : "";
    return Log(line, Level::kError, true);
}

bool Logger::LogErrCode(const char* name, const std::error_code& code) {
    std::string line = ToPrefix({name ? name : ""});
    line += code.message();
    return Log(line, Level::kError, true);
}

std::string Logger::ToPrefix(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        out += item;
        out += ": ";
    }
    return out;
}

std::string Logger::PrettyMsg(const std::error_code& code) {
    std::string out = code.category() == std::system_category() ? "sys_" : "";
    out += "error: code: \"";
    out += std::to_string(code.value());
    out += "\", msg: \"";
    out += code.message();
    out += '"';
    return out;
}

std::filesystem::path Logger::LogFilePath() {
    Logger& self = Instance();
    std::lock_guard<std::mutex> lock(self.mutex_);
    return self.logFilePath_;
}

bool Logger::Enable(bool on) {
    Logger& self = Instance();
    if (!on) {
        std::lock_guard<std::mutex> lock(self.mutex_);
        self.stream_.close();
        return true;
    }
    std::string name = "log.txt";
    if (self.collector_) {
        const SystemInfoCollector::Time t = self.collector_->CurrentTime();
        name = std::to_string(t.year) + "_" + std::to_string(t.month) + "_" +
               std::to_string(t.day) + "_" + std::to_string(t.hour) + "_" + std::to_string(t.min) +
               "_" + std::to_string(t.sec) + ".txt";
    }
    const std::filesystem::path dir = GlobalHolder::DataDir() / kDirName_;
    std::filesystem::create_directory(dir);  // throws when it cannot be made

    std::lock_guard<std::mutex> lock(self.mutex_);
    self.logFilePath_ = dir / name;
    if (self.stream_.is_open()) {
        self.stream_.close();
    }
    // Appending: a second run within the same second must not wipe the first run's log.
    self.stream_.clear();
    self.stream_.open(self.logFilePath_, std::ios::out | std::ios::app | std::ios::binary);
    return self.stream_.is_open();
}

void Logger::EnableSending(bool on) {
    Logger& self = Instance();
    std::unique_ptr<QDependent::LogsSender> old;
    {
        std::lock_guard<std::mutex> lock(self.mutex_);
        if (on) {
            if (!self.sender_) {
                self.sender_ = std::make_unique<QDependent::LogsSender>();
            }
        } else {
            old = std::move(self.sender_);
        }
    }
    // Destroyed outside the lock: it waits for the upload in progress.
}

}  // namespace Sorvane::Core
