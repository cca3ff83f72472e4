#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/worker.h"

using Sorvane::Core::Worker;
using namespace std::chrono_literals;

namespace {

// A one-shot gate: tasks block on Wait() until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return open_; });
    }
    bool WaitFor(std::chrono::milliseconds d) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, d, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Thread-safe record of which tasks ran, in order.
class Journal {
public:
    void Add(int v) {
        std::lock_guard<std::mutex> lock(m_);
        items_.push_back(v);
        cv_.notify_all();
    }
    std::vector<int> Items() {
        std::lock_guard<std::mutex> lock(m_);
        return items_;
    }
    bool WaitForCount(size_t n, std::chrono::milliseconds d = 10s) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, d, [&] { return items_.size() >= n; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<int> items_;
};

// Tells whether a negative condition held for a short while (nothing more ran).
constexpr auto kQuiet = 100ms;

}  // namespace

class TestWorker : public QObject {
    Q_OBJECT

private slots:
    void OrderWithinAndAcrossQueues() {
        Worker worker;
        Journal journal;
        Gate firstRunning, releaseFirst;
        worker.Post([&] {
            journal.Add(0);
            firstRunning.Open();
            releaseFirst.Wait();
        });
        for (int i = 1; i < 10; ++i) {
            worker.Post([&, i] { journal.Add(i); });
        }
        worker.Start();
        firstRunning.Wait();
        worker.Post([&] { journal.Add(100); }, true);
        worker.Post([&] { journal.Add(101); }, true);
        releaseFirst.Open();
        QVERIFY(journal.WaitForCount(12));
        const std::vector<int> expected{0, 100, 101, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        QCOMPARE(journal.Items(), expected);
    }

    void PauseTakesEffectBetweenTasks() {
        Worker worker;
        Journal journal;
        Gate firstRunning, releaseFirst;
        worker.Start();
        worker.Post([&] {
            firstRunning.Open();
            releaseFirst.Wait();
            journal.Add(1);
        });
        worker.Post([&] { journal.Add(2); });
        firstRunning.Wait();
        worker.Pause(true);
        QVERIFY(worker.IsPause());
        releaseFirst.Open();
        QVERIFY(journal.WaitForCount(1));
        // Posted during the pause: waits in its queue.
        worker.Post([&] { journal.Add(3); });
        QVERIFY(!journal.WaitForCount(2, kQuiet));
        QCOMPARE(journal.Items(), std::vector<int>{1});
        worker.Pause(false);
        QVERIFY(!worker.IsPause());
        QVERIFY(journal.WaitForCount(3));
        QCOMPARE(journal.Items(), (std::vector<int>{1, 2, 3}));
    }

    // Busy exactly while a task runs: held by a pause with tasks still queued, or with the
    // queue cleared after the running task, the worker is idle.
    void BusyOnlyWhileATaskRuns() {
        Worker worker;
        Gate running, release;
        worker.Start();
        QVERIFY(!worker.IsBusy());
        worker.Post([&] {
            running.Open();
            release.Wait();
        });
        worker.Post([] {});
        running.Wait();
        QVERIFY(worker.IsBusy());
        worker.Pause(true);
        release.Open();
        QTRY_VERIFY_WITH_TIMEOUT(!worker.IsBusy(), 10000);
        worker.ClearTasks();
        worker.Pause(false);
        QTest::qWait(100);
        QVERIFY(!worker.IsBusy());
    }

    void StopWhilePausedDropsQueuedTasks() {
        Journal journal;
        auto worker = std::make_unique<Worker>();
        Gate firstRunning, releaseFirst;
        worker->Start();
        worker->Post([&] {
            firstRunning.Open();
            releaseFirst.Wait();
            journal.Add(1);
        });
        worker->Post([&] { journal.Add(2); });
        worker->Post([&] { journal.Add(3); });
        firstRunning.Wait();
        worker->Pause(true);
        releaseFirst.Open();
        QVERIFY(journal.WaitForCount(1));
        worker->Stop();  // must wake the paused thread and return
        QCOMPARE(journal.Items(), std::vector<int>{1});
        worker->Stop();  // twice does nothing
    }

    void StopWaitsForRunningTask() {
        Worker worker;
        Journal journal;
        Gate running, release;
        std::atomic<bool> completed{false};
        worker.Start();
        worker.Post([&] {
            running.Open();
            release.Wait();
            completed = true;
        });
        worker.Post([&] { journal.Add(2); });
        running.Wait();
        Gate stopReturned;
        std::thread stopper([&] {
            worker.Stop();
            stopReturned.Open();
        });
        // Stop cannot return before the task does.
        QVERIFY(!stopReturned.WaitFor(kQuiet));
        QVERIFY(!completed);
        release.Open();
        stopper.join();
        QVERIFY(completed);
        QVERIFY(journal.Items().empty());
        // Posted after Stop: stays queued and never runs.
        worker.Post([&] { journal.Add(3); });
        QVERIFY(!journal.WaitForCount(1, kQuiet));
    }

    void ClearTasksKeepsRunningAndPriorityTasks() {
        Worker worker;
        Journal journal;
        Gate running, release;
        auto guard = std::make_shared<int>(0);
        std::weak_ptr<int> watch = guard;
        worker.Start();
        worker.Post([&] {
            running.Open();
            release.Wait();
            journal.Add(1);
        });
        worker.Post([&, guard] { journal.Add(2); });
        guard.reset();
        worker.Post([&] { journal.Add(3); });
        running.Wait();
        worker.Post([&] { journal.Add(10); }, true);
        worker.ClearTasks();
        // Discarded tasks are destroyed, not kept around.
        QVERIFY(watch.expired());
        worker.Post([&] { journal.Add(4); });
        release.Open();
        QVERIFY(journal.WaitForCount(3));
        QVERIFY(!journal.WaitForCount(4, kQuiet));
        QCOMPARE(journal.Items(), (std::vector<int>{1, 10, 4}));
    }

    void TaskPostsToItsOwnWorker() {
        Worker worker;
        Journal journal;
        worker.Start();
        worker.Post([&] {
            worker.Post([&] { journal.Add(2); });
            journal.Add(1);
        });
        QVERIFY(journal.WaitForCount(2));
        QCOMPARE(journal.Items(), (std::vector<int>{1, 2}));
    }

    void StartTwiceStopNeverStarted() {
        {
            Worker never;
            never.Stop();
        }
        Worker worker;
        Journal journal;
        std::mutex m;
        std::set<std::thread::id> threads;
        worker.Start();
        worker.Start();
        for (int i = 0; i < 20; ++i) {
            worker.Post([&, i] {
                {
                    std::lock_guard<std::mutex> lock(m);
                    threads.insert(std::this_thread::get_id());
                }
                journal.Add(i);
            });
        }
        QVERIFY(journal.WaitForCount(20));
        QCOMPARE(threads.size(), size_t{1});
        worker.Stop();
        // Restart after a stop runs what is posted next.
        worker.Start();
        worker.Post([&] { journal.Add(99); });
        QVERIFY(journal.WaitForCount(21));
    }

    void DestroyWhileStarted() {
        Journal journal;
        Gate running, release;
        std::thread releaser;
        {
            Worker worker;
            worker.Start();
            worker.Post([&] {
                running.Open();
                release.Wait();
                journal.Add(1);
            });
            worker.Post([&] { journal.Add(2); });
            running.Wait();
            // Let the destructor's Stop begin before the task may finish.
            releaser = std::thread([&] {
                std::this_thread::sleep_for(kQuiet);
                release.Open();
            });
        }  // the destructor stops and joins
        releaser.join();
        QCOMPARE(journal.Items(), std::vector<int>{1});
    }

    void ExitEndsLoopButStopStillJoins() {
        Worker worker;
        Journal journal;
        Gate running, release;
        worker.Start();
        worker.Post([&] {
            running.Open();
            release.Wait();
            journal.Add(1);
        });
        worker.Post([&] { journal.Add(2); });
        running.Wait();
        worker.Exit();
        release.Open();
        QVERIFY(journal.WaitForCount(1));
        QVERIFY(!journal.WaitForCount(2, kQuiet));
        worker.Start();  // still "running": does nothing
        worker.Stop();
        QCOMPARE(journal.Items(), std::vector<int>{1});
    }

    void EscapingExceptionKeepsWorkerRunning() {
        Worker worker;
        Journal journal;
        std::mutex m;
        std::vector<std::string> reported;
        worker.SetErrorHandler([&](const std::string& what) {
            std::lock_guard<std::mutex> lock(m);
            reported.push_back(what);
        });
        worker.Start();
        worker.Post([] { throw std::runtime_error("disk on fire"); });
        worker.Post([] { throw 42; });
        worker.Post([&] { journal.Add(1); });
        QVERIFY(journal.WaitForCount(1));
        QCOMPARE(worker.LastError(), std::string("unknown exception"));
        std::lock_guard<std::mutex> lock(m);
        QCOMPARE(reported, (std::vector<std::string>{"disk on fire", "unknown exception"}));
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
