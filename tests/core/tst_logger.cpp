/*
 * Writes through Logger and reads the lines back to check the file name, the line format, the
 * escaping, and how the log closes and reopens. The slots share one log in a temporary data
 * folder, so most line checks note the current length first and compare only what was added. The
 * last two slots switch the log off or move the data folder, and both end with the log enabled
 * again.
 */
#include <QtTest>

#include <filesystem>

#include "core/global_holder.h"
#include "core/logger.h"
#include "tests/support/test_log.h"

using Sorvane::Core::GlobalHolder;
using Sorvane::Core::Logger;
using Level = Logger::Level;
using Status = Logger::Status;

class TstLogger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        dir_ = Sorvane::Test::UseTempDataDir();
        QVERIFY(dir_);
    }

    void fileNameFollowsTheStartTime() {
        const auto path = Logger::LogFilePath();
        QCOMPARE(path.parent_path(), GlobalHolder::DataDir() / "Logs");
        // Year, month, day, hour, minute and second, with no leading zeros after the year:
        // 2026_3_5_9_7_0.txt matches, while 2026_03_05_09_07_00.txt does not.
        static const QRegularExpression name(
            "^\\d{4}_([1-9]|1[0-2])_([1-9]|[12]\\d|3[01])_"
            "(\\d|1\\d|2[0-3])_(\\d|[1-5]\\d)_(\\d|[1-5]\\d)\\.txt$");
        QVERIFY2(name.match(QString::fromStdString(path.filename().string())).hasMatch(),
                 path.c_str());
    }

    void lineShape() {
        const int mark = Sorvane::Test::LogLines().size();
        Logger::Log("Привет, shape", Level::kInfo, false);
        const QStringList lines = Sorvane::Test::LogLines();
        // One call adds exactly one line.
        QCOMPARE(lines.size(), mark + 1);
        // [05 December 14:03:07:042 2026] [INFO] text
        static const QRegularExpression shape(
            "^\\[\\d{2} \\S+ \\d{2}:\\d{2}:\\d{2}:\\d{3} \\d{4}\\] \\[INFO\\] Привет, shape$");
        // The month is matched as any run of non-blank characters, so its spelling is not checked.
        // The Cyrillic word has to come back unchanged.
        QVERIFY2(shape.match(lines.last()).hasMatch(), qPrintable(lines.last()));
    }

    // Each row picks one of the two Log overloads by kind and casts value to that overload's
    // enumeration. The [INFO] tag has no row here; lineShape checks it.
    void levelsAndSteps_data() {
        QTest::addColumn<int>("kind");  // 0: level form, 1: status form
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trace") << 0 << 0 << "[TRACE] x";
        QTest::newRow("debug") << 0 << 1 << "[DEBUG] x";
        QTest::newRow("warn") << 0 << 3 << "[WARN] x";
        QTest::newRow("error") << 0 << 4 << "[ERROR] x";
        QTest::newRow("fatal") << 0 << 5 << "[FATAL] x";
        // Levels outside the known range, above or below, give an empty tag while the text is
        // still written.
        QTest::newRow("level 7") << 0 << 7 << "[] x";
        QTest::newRow("level -1") << 0 << -1 << "[] x";
        // Status lines carry the [TRACE] tag whatever the status. A value without a suffix of its
        // own, such as 0 here or 9 below, leaves the text bare.
        QTest::newRow("status 0") << 1 << 0 << "[TRACE] x";
        QTest::newRow("start") << 1 << 1 << "[TRACE] x: start";
        QTest::newRow("successful") << 1 << 2 << "[TRACE] x: successful";
        QTest::newRow("unsuccessful") << 1 << 3 << "[TRACE] x: unsuccessful";
        QTest::newRow("failed") << 1 << 4 << "[TRACE] x: failed";
        QTest::newRow("status 9") << 1 << 9 << "[TRACE] x";
    }
    void levelsAndSteps() {
        QFETCH(int, kind);
        QFETCH(int, value);
        QFETCH(QString, expected);
        const int mark = Sorvane::Test::LogLines().size();
        // Both overloads have to return true, even for values they have no name for.
        QVERIFY(kind == 0 ? Logger::Log("x", static_cast<Level>(value), false)
                          : Logger::Log("x", static_cast<Status>(value), false));
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark), QStringList{expected});
    }

    void failureAndErrorCodeLines() {
        const int mark = Sorvane::Test::LogLines().size();
        Logger::FuncFailed("DownloadFile", "DirectDownloader is not implemented");
        const std::error_code code(ENOENT, std::generic_category());
        Logger::LogErrCode("AddCertToStore", code);
        // The expected text uses code.message() because the wording for ENOENT depends on the
        // platform.
        QCOMPARE(
            Sorvane::Test::LogMessagesSince(mark),
            (QStringList{"[ERROR] DownloadFile: failed: DirectDownloader is not implemented",
                         "[ERROR] AddCertToStore: " + QString::fromStdString(code.message())}));
    }

    // A value with control characters stays on its one line; other text is kept byte for byte.
    void controlCharactersEscaped_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        // Unescaped, the part after the line feed would read as a separate log entry.
        QTest::newRow("line feed") << QByteArray("name\n[00 x 00:00:00:000 0] [ERROR] forged")
                                   << "[INFO] name\\n[00 x 00:00:00:000 0] [ERROR] forged";
        QTest::newRow("carriage return, tab") << QByteArray("a\rb\tc") << "[INFO] a\\rb\\tc";
        // The literal is split because a hex escape takes in every hex digit that follows: joined
        // to "esc", \x07 would swallow the "e".
        static const char kControls[] =
            "nul\0bel\x07"
            "esc\x1b"
            " del\x7f";
        // Subtracting 1 drops the closing zero but keeps the one inside the text, which must
        // appear as \x00.
        QTest::newRow("other controls") << QByteArray(kControls, sizeof kControls - 1)
                                        << "[INFO] nul\\x00bel\\x07esc\\x1b del\\x7f";
        // Backslashes are not doubled, so a typed backslash and n look the same in the log as an
        // escaped line feed.
        QTest::newRow("backslash, quotes, Cyrillic kept")
            << QByteArray("C:\\dir\\n \"ключ\"") << "[INFO] C:\\dir\\n \"ключ\"";
        QTest::newRow("trailing line feed") << QByteArray("end\n") << "[INFO] end\\n";
    }
    void controlCharactersEscaped() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const int mark = Sorvane::Test::LogLines().size();
        // The view carries its length, so a zero byte inside the text does not cut it short.
        Logger::Log(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                    Level::kInfo, false);
        QCOMPARE(Sorvane::Test::LogMessagesSince(mark), QStringList{expected});
    }

    void prefixAndPrettyMsg() {
        QCOMPARE(Logger::ToPrefix({}), std::string());
        // Every part is followed by a colon and a blank, the last one too, so a message can be
        // appended directly.
        QCOMPARE(Logger::ToPrefix({"a", "b"}), std::string("a: b: "));
        const std::error_code sys(EACCES, std::system_category());
        QCOMPARE(Logger::PrettyMsg(sys), "sys_error: code: \"" + std::to_string(EACCES) +
                                             "\", msg: \"" + sys.message() + "\"");
        const std::error_code gen(EACCES, std::generic_category());
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The generic category gives "error" where the system category gives "sys_error".
        QCOMPARE(Logger::PrettyMsg(gen).rfind("error: code: \"", 0), size_t(0));
    }

    // A second run that gets the same file name (same second) keeps the first run's lines.
    void reopeningAppends() {
        QVERIFY(Logger::Enable(false));
        // Must not turn up in the list compared at the end.
        Logger::Log("while closed", Level::kInfo, false);
        // The names the reopened file may get in the next seconds, each holding a first run.
        const QDir logs(QString::fromStdString((GlobalHolder::DataDir() / "Logs").u8string()));
        const QDateTime now = QDateTime::currentDateTime();
        // The name is fixed to the second in which the log reopens, which may be later than now.
        // Starting at 12:00:58, the loop prepares files for :58, :59, 12:01:00 and 12:01:01.
        for (int s = 0; s <= 3; ++s) {
            const QDateTime t = now.addSecs(s);
            QFile first(logs.filePath(QStringLiteral("%1_%2_%3_%4_%5_%6.txt")
                                          .arg(t.date().year())
                                          .arg(t.date().month())
                                          .arg(t.date().day())
                                          .arg(t.time().hour())
                                          .arg(t.time().minute())
                                          .arg(t.time().second())));
            // Truncating empties a file that an earlier slot may have written in the same second,
            // leaving just the one line.
            QVERIFY(first.open(QIODevice::WriteOnly | QIODevice::Truncate));
            first.write("first run line\n");
        }
        QVERIFY(Logger::Enable(true));
        Logger::Log("second run line", Level::kInfo, false);
        const QStringList messages = Sorvane::Test::LogMessages();
        // The first line survives only if reopening appends.
        QCOMPARE(messages, (QStringList{"first run line", "[INFO] second run line"}));
    }

    void missingDataFolderThrows() {
        // A copy, not a reference, so the assignment below does not change it.
        const auto saved = GlobalHolder::DataDir();
        GlobalHolder::DataDir() = saved / "does" / "not" / "exist";
        QVERIFY_EXCEPTION_THROWN(Logger::Enable(true), std::filesystem::filesystem_error);
        GlobalHolder::DataDir() = saved;
        // A failed attempt must not keep the log from opening once the folder is valid again.
        QVERIFY(Logger::Enable(true));
    }

private:
    // The temporary folder is removed with this object, so it is held until the tests are over.
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(TstLogger)
#include "tst_logger.moc"
