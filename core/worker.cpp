#include "core/worker.h"

#include <exception>
#include <utility>

namespace Sorvane::Core {

Worker::Worker() = default;

Worker::~Worker() {
    Stop();
}

void Worker::Start() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            return;
        }
        running_ = true;
    }
    thread_ = std::thread(&Worker::Work, this);
}

void Worker::Stop() {
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) {
            running_ = false;
            wasRunning = true;
            taskCv_.notify_all();
            pauseCv_.notify_all();
        }
    }
    if (wasRunning && thread_.joinable()) {
        thread_.join();
    }
}

void Worker::Post(Task&& task, bool priority) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (priority) {
        priorityTasks_.push(std::move(task));
    } else {
        tasks_.push(std::move(task));
    }
    taskCv_.notify_one();
}

void Worker::Pause(bool flag) {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = flag;
    pauseCv_.notify_one();
}

bool Worker::IsPause() {
    std::lock_guard<std::mutex> lock(mutex_);
    return paused_;
}

bool Worker::IsBusy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

void Worker::Exit() {
    std::lock_guard<std::mutex> lock(mutex_);
    exit_ = true;
    taskCv_.notify_one();
}

void Worker::ClearTasks() {
    std::queue<Task> discarded;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.swap(discarded);
    }
    // The discarded tasks are destroyed here, outside the lock: their captures may post.
}

void Worker::SetErrorHandler(ErrorHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    errorHandler_ = std::move(handler);
}

std::string Worker::LastError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

void Worker::ReportError(const std::string& what) {
    ErrorHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lastError_ = what;
        handler = errorHandler_;
    }
    if (handler) {
        try {
            handler(what);
        } catch (...) {
            // A failing reporter must not take the worker down either.
        }
    }
}

void Worker::Work() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (exit_) {
                return;
            }
            if (running_ && tasks_.empty() && priorityTasks_.empty()) {
                taskCv_.wait(lock);
            }
            while (paused_ && running_) {
                pauseCv_.wait(lock);
            }
            if (!running_) {
                return;
            }
            if (tasks_.empty() && priorityTasks_.empty()) {
                continue;
            }
            if (!priorityTasks_.empty()) {
                task = std::move(priorityTasks_.front());
                priorityTasks_.pop();
            } else {
                task = std::move(tasks_.front());
                tasks_.pop();
            }
            // Under the same lock as the queues: a cleared queue and an idle worker mean
            // that nothing more runs.
            busy_ = true;
        }
        // An escaping exception would end the process through std::terminate.
        try {
            task();
        } catch (const std::exception& e) {
            ReportError(e.what());
        } catch (...) {
            ReportError("unknown exception");
        }
        // The task's captures go before the worker counts as idle.
        task = nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        busy_ = false;
    }
}

}  // namespace Sorvane::Core
