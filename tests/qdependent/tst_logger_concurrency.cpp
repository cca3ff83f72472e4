/*
 * Stresses the logger from several threads while another thread keeps switching sending on and
 * off, then checks both destinations. The log file must hold each line exactly once. The local
 * server may miss lines logged while sending was off, so there the checks cover form, uniqueness
 * and order within a thread. Both checks recover thread and line number from the text, which makes
 * each message unique.
 */
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include "core/global_holder.h"
#include "core/logger.h"
#include "tests/support/http_server.h"
#include "tests/support/test_log.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::Logger;
using Sorvane::Test::HttpServer;

// Several threads log while sending is switched on and off: every line reaches the file
// whole and once, and what reaches the server is whole, unique and in each thread's order.
class TstLoggerConcurrency : public QObject {
    Q_OBJECT
private slots:
    void logWhileTogglingSending() {
        auto data = Sorvane::Test::UseTempDataDir();
        QVERIFY(data);
        HttpServer server;
        QVERIFY(server.Start());
        GlobalHolder::Guid() = "g";
        GlobalHolder::Fingerprint() = "f";
        GlobalHolder::LogsSendingUrl() = server.Url("/signlog/").toStdString();

        constexpr int kThreads = 6;
        constexpr int kLines = 150;
        std::atomic<bool> done{false};
        std::thread toggler([&] {
            bool on = true;
            while (!done) {
                Logger::EnableSending(on);
                on = !on;
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        std::vector<std::thread> loggers;
        for (int t = 0; t < kThreads; ++t) {
            loggers.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) {
                    const std::string text =
                        "thread " + std::to_string(t) + " line " + std::to_string(i) + " Привет";
                    // Mixes two levels so that both appear in the file and in the uploads.
                    Logger::Log(text, i % 3 == 0 ? Logger::Level::kWarn : Logger::Level::kInfo,
                                true);
                }
            });
        }
        for (auto& thread : loggers) {
            thread.join();
        }
        done = true;
        // The toggler must have ended before sending is switched on for good; otherwise it could
        // switch it off again before the last line is logged.
        toggler.join();
        Logger::EnableSending(true);
        Logger::Log("last", Logger::Level::kInfo, true);
        const int before = server.RequestCount();
        QVERIFY(server.WaitForRequests(before + 1, 10000));
        Logger::EnableSending(false);

        // Matches a complete line from start to end, so two lines run together or a cut one fail.
        // The thread number is a single digit, which limits kThreads to ten.
        static const QRegularExpression fileLine(
            "^\\[\\d{2} \\S+ \\d{2}:\\d{2}:\\d{2}:\\d{3} \\d{4}\\] \\[(INFO|WARN)\\] "
            "thread (\\d) line (\\d+) Привет$");
        QVector<QVector<int>> seen(kThreads, QVector<int>(kLines, 0));
        for (const QString& line : Sorvane::Test::LogLines()) {
            const auto match = fileLine.match(line);
            // Apart from the closing "last" line, no other text is accepted in the log.
            QVERIFY2(match.hasMatch() || line.endsWith("] [INFO] last"), qPrintable(line));
            if (match.hasMatch()) {
                ++seen[match.captured(2).toInt()][match.captured(3).toInt()];
            }
        }
        for (int t = 0; t < kThreads; ++t) {
            for (int i = 0; i < kLines; ++i) {
                QCOMPARE(seen[t][i], 1);
            }
        }

        static const QRegularExpression remote(
            "^\\[[^\\]]+\\] \\[(INFO|WARN)\\] \\[g\\] \\[f\\] thread (\\d) line (\\d+) Привет$");
        QVector<int> lastOfThread(kThreads, -1);
        QSet<QByteArray> bodies;
        for (const auto& request : server.Requests()) {
            QVERIFY2(!bodies.contains(request.body), request.body.constData());
            bodies.insert(request.body);
            const auto match = remote.match(QString::fromUtf8(request.body));
            if (!match.hasMatch()) {
                QVERIFY2(request.body.endsWith("[g] [f] last"), request.body.constData());
                continue;
            }
            const int t = match.captured(2).toInt();
            const int i = match.captured(3).toInt();
            QVERIFY(i > lastOfThread[t]);
            lastOfThread[t] = i;
        }
    }
};

QTEST_GUILESS_MAIN(TstLoggerConcurrency)
#include "tst_logger_concurrency.moc"
