#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>

namespace Sorvane::Core {

// A thread that runs parameterless tasks one at a time, priority queue first.
class Worker {
public:
    using Task = std::function<void()>;
    // Called on the worker thread with the text of an exception that escaped a task.
    using ErrorHandler = std::function<void(const std::string&)>;

    Worker();
    ~Worker();

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    Worker(Worker&&) = delete;
    Worker& operator=(Worker&&) = delete;

    void Start();
    void Stop();
    void Post(Task&& task, bool priority = false);
    void Pause(bool flag);
    bool IsPause();
    // True from the moment a task is taken off a queue until it returns.
    bool IsBusy();
    void Exit();
    void ClearTasks();

    void SetErrorHandler(ErrorHandler handler);
    // Text of the last exception that escaped a task, empty when none did.
    std::string LastError();

private:
    void Work();
    void ReportError(const std::string& what);

    std::thread thread_;
    std::mutex mutex_;
    bool running_ = false;
    bool exit_ = false;
    bool paused_ = false;
    bool busy_ = false;
    std::condition_variable pauseCv_;
    std::condition_variable taskCv_;
    std::queue<Task> tasks_;
    std::queue<Task> priorityTasks_;
    ErrorHandler errorHandler_;
    std::string lastError_;
};

}  // namespace Sorvane::Core
