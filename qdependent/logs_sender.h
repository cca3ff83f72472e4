#pragma once

#include <QString>
#include <memory>

#include "core/worker.h"

namespace Sorvane::QDependent {

// Uploads log lines, one HTTP PUT per line, in order, from a thread of its own.
class LogsSender {
public:
    // Bound on waiting for the log server's answer to one upload.
    static constexpr int kUploadTimeoutMs_ = 3000;

    LogsSender();
    ~LogsSender();
    LogsSender(const LogsSender&) = delete;
    LogsSender& operator=(const LogsSender&) = delete;

    // Only queues the upload; drops the line while the upload address is empty.
    void Send(const QString& text);

private:
    std::unique_ptr<Core::Worker> worker_;
};

}  // namespace Sorvane::QDependent
