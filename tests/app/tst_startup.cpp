// The program's start-up and exit codes, through the start-up probe: the program's own main
// and Application with a window whose Init the test chooses (probe_main_window.cpp), run as a
// child process against a temporary data folder and the local log server.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/http_server.h"
#include "tests/support/privilege.h"

namespace {

struct ProbeRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString BuiltProbePath() {
    return QString::fromLocal8Bit(qgetenv("SORVANE_BINARY_DIR")) +
           "/tests/app/sorvane_startup_probe";
}

// The probe as the user runs it: a copy in a folder the user can reach, whatever lies above
// the build.
QString probeCopy;

QString ProbePath() {
    return probeCopy.isEmpty() ? BuiltProbePath() : probeCopy;
}

QProcessEnvironment ProbeEnvironment(const QString& dataHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("SORVANE_PROBE_INIT");
    env.remove("SORVANE_PROBE_LOG_URL");
    env.remove("SORVANE_PROBE_QUIT_FILE");
    env.remove("SORVANE_PROBE_TASK");
    env.remove("SORVANE_PROBE_DOWNLOAD_URL");
    env.remove("SORVANE_PROBE_DOWNLOAD_QUIT");
    return env;
}

// A probe that quits during a download: its output up to "probe: quit" (waited for up to
// 20 s), and whether and how soon after that it ended; one still running after `limitMs` is
// killed.
struct QuitRun {
    QByteArray out;
    bool ended = false;
    qint64 tookMs = 0;
};

QuitRun WaitForQuit(QProcess& probe, int limitMs) {
    QuitRun run;
    QElapsedTimer wait;
    wait.start();
    while (!run.out.contains("probe: quit\n") && wait.elapsed() < 20000 &&
           probe.state() != QProcess::NotRunning) {
        probe.waitForReadyRead(100);
        run.out += probe.readAllStandardOutput();
    }
    if (!run.out.contains("probe: quit\n")) {
        return run;
    }
    QElapsedTimer quit;
    quit.start();
    run.ended = probe.waitForFinished(limitMs);
    run.tookMs = quit.elapsed();
    if (!run.ended) {
        probe.kill();
        probe.waitForFinished();
    }
    return run;
}

ProbeRun Run(QProcess& probe) {
    ProbeRun run;
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitCode();
    run.out = probe.readAllStandardOutput();
    run.err = probe.readAllStandardError();
    return run;
}

QStringList LogFiles(const QString& dataHome) {
    QDir logs(dataHome + "/Sorvane/Logs");
    QStringList files;
    for (const QString& name : logs.entryList({"*.txt"}, QDir::Files)) {
        files << logs.filePath(name);
    }
    return files;
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QRegularExpression kIdentityLine(
    "^\\[[^\\]]+\\] \\[TRACE\\] Guid: "
    "([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})"
    " Fingerprint: (\\d{36,40})$",
    QRegularExpression::MultilineOption);

}  // namespace

class TstStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
#ifndef Q_OS_LINUX
        QSKIP("each probe's data folder is set through XDG_DATA_HOME, which only Linux reads");
#endif
        // The program starts as an ordinary user, as on a Mac.
        probeCopy = Sorvane::Test::UserReachableCopy(BuiltProbePath(), &scratch_);
        QVERIFY(!probeCopy.isEmpty());
        QVERIFY(Sorvane::Test::DropToUser());
    }
    void cleanupTestCase() {
        Sorvane::Test::AsRoot root;
        QDir(scratch_).removeRecursively();
    }

    void exitCodes_data() {
        QTest::addColumn<QString>("init");
        QTest::addColumn<QString>("dataHome");  // below the temporary folder
        QTest::addColumn<bool>("foldersExist");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("logged");
        QTest::newRow("window shown, loop quits") << "true"
                                                  << "home" << false << 0 << true << true;
        QTest::newRow("folders exist already") << "true"
                                               << "home" << true << 0 << true << true;
        QTest::newRow("Init returns false") << "false"
                                            << "home" << false << 2 << false << true;
        QTest::newRow("data folder cannot be made")
            << "true"
            << "missing/home" << false << 1 << false << false;
    }
    void exitCodes() {
        QFETCH(QString, init);
        QFETCH(QString, dataHome);
        QFETCH(bool, foldersExist);
        QFETCH(int, exitCode);
        QFETCH(bool, shown);
        QFETCH(bool, logged);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString home = tmp.filePath(dataHome);
        if (dataHome == "home") {
            QVERIFY(QDir().mkpath(home));
        }
        if (foldersExist) {
            QVERIFY(QDir().mkpath(home + "/Sorvane/Downloads"));
            QVERIFY(QDir().mkpath(home + "/Sorvane/Logs"));
        }

        QProcess probe;
        QProcessEnvironment env = ProbeEnvironment(home);
        env.insert("SORVANE_PROBE_INIT", init);
        probe.setProcessEnvironment(env);
        probe.start(ProbePath(), QStringList());
        const ProbeRun run = Run(probe);

        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.contains("probe: shown"), shown);
        const QStringList logs = LogFiles(home);
        QCOMPARE(logs.size(), logged ? 1 : 0);
        if (logged) {
            QVERIFY(QFileInfo(home + "/Sorvane/Downloads").isDir());
            QVERIFY(kIdentityLine.match(ReadAll(logs.first())).hasMatch());
        } else {
            // Nothing was made: the folder's parent does not exist.
            QVERIFY(!QFileInfo::exists(tmp.filePath("missing")));
            QVERIFY2(run.err.contains("Sorvane"), run.err.constData());
        }
    }

    // A data folder or log file that cannot be made or opened stops the start-up with a
    // message box that gives the reason, and the exit code 1; the window never shows.
    void startFailureShowsTheReason_data() {
        QTest::addColumn<QString>("blocker");  // what stands in the way, below the data home
        QTest::addColumn<QString>("reason");   // found in the box's detail
        QTest::newRow("data home missing") << ""
                                           << "No such file or directory";
        QTest::newRow("data folder is a file") << "Sorvane"
                                               << "Sorvane";
        QTest::newRow("log file cannot be opened") << "Sorvane/Logs/*"
                                                   << "cannot open the log file";
    }
    void startFailureShowsTheReason() {
        QFETCH(QString, blocker);
        QFETCH(QString, reason);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString home = blocker.isEmpty() ? tmp.filePath("missing/home") : tmp.path();
        if (blocker == "Sorvane") {
            QFile file(tmp.filePath("Sorvane"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (blocker.endsWith("/*")) {
            // Folders in the place of every name the log file may get in the next seconds.
            const QDir logs(tmp.filePath(blocker.chopped(2)));
            QVERIFY(logs.mkpath("."));
            const QDateTime now = QDateTime::currentDateTime();
            for (int s = 0; s <= 20; ++s) {
                const QDateTime t = now.addSecs(s);
                QVERIFY(logs.mkpath(QStringLiteral("%1_%2_%3_%4_%5_%6.txt")
                                        .arg(t.date().year())
                                        .arg(t.date().month())
                                        .arg(t.date().day())
                                        .arg(t.time().hour())
                                        .arg(t.time().minute())
                                        .arg(t.time().second())));
            }
        }
        QProcess probe;
        probe.setProcessEnvironment(ProbeEnvironment(home));
        probe.start(ProbePath(), QStringList());
        const ProbeRun run = Run(probe);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.out.contains("probe: shown"));
        const QString out = QString::fromUtf8(run.out);
        QCOMPARE(out.count("probe: message box: "), 1);
        QVERIFY2(out.contains("probe: message box: Не удалось начать работу программы. | "),
                 qPrintable(out));
        QVERIFY2(out.contains(reason), qPrintable(out));
    }

    // The identity line goes to the file only; the lines sent once the window switched
    // sending on carry the same identity in their tags.
    void identityLineInTheFileOnly() {
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start());
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString quitFile = tmp.filePath("quit");

        QProcess probe;
        QProcessEnvironment env = ProbeEnvironment(tmp.path());
        env.insert("SORVANE_PROBE_LOG_URL", server.Url("/signlog/"));
        env.insert("SORVANE_PROBE_QUIT_FILE", quitFile);
        probe.setProcessEnvironment(env);
        probe.start(ProbePath(), QStringList());
        QVERIFY(server.WaitForRequests(1, 20000));
        QFile(quitFile).open(QIODevice::WriteOnly);
        const ProbeRun run = Run(probe);
        QCOMPARE(run.exitCode, 0);

        const QStringList logs = LogFiles(tmp.path());
        QCOMPARE(logs.size(), 1);
        const QString file = ReadAll(logs.first());
        const QRegularExpressionMatch identity = kIdentityLine.match(file);
        QVERIFY2(identity.hasMatch(), qPrintable(file));
        QCOMPARE(file.count(" Guid: "), 1);
        QVERIFY(file.contains("] [INFO] probe: sent line\n"));

        const QList<Sorvane::Test::HttpRequest> requests = server.Requests();
        QVERIFY(!requests.isEmpty());
        bool probeLineSent = false;
        for (const auto& request : requests) {
            QCOMPARE(request.method, QByteArray("PUT"));
            const QString line = QString::fromUtf8(request.body);
            QVERIFY2(!line.contains("Guid: "), qPrintable(line));
            if (line.endsWith("] [INFO] [" + identity.captured(1) + "] [" + identity.captured(2) +
                              "] probe: sent line")) {
                probeLineSent = true;
            }
        }
        QVERIFY(probeLineSent);
    }

    // Partial files a killed run left in the downloads folder are removed at start; finished
    // downloads and other names stay.
    void stalePartialFilesRemoved() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString downloads = tmp.filePath("Sorvane/Downloads");
        QVERIFY(QDir().mkpath(downloads + "/folder.part"));
        const QStringList stale = {"csp.pkg.Ab12Cd.part", "config.json.x1Y2z3.part"};
        const QStringList kept = {"csp.pkg", "config.json", "notes.partial", "part"};
        for (const QString& name : stale + kept) {
            QFile file(downloads + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bytes");
        }
        QProcess probe;
        probe.setProcessEnvironment(ProbeEnvironment(tmp.path()));
        probe.start(ProbePath(), QStringList());
        QCOMPARE(Run(probe).exitCode, 0);
        QStringList left = QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.sort();
        QStringList expected = kept + QStringList{"folder.part"};
        expected.sort();
        QCOMPARE(left, expected);
    }

    // Quitting during a download whose body never ends: the window goes at once, the download
    // is aborted and its partial file removed, and the process ends within a few seconds.
    void quitDuringAnEndlessDownload() {
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start());
        Sorvane::Test::HttpResponse endless;
        // A body that would take minutes: 16 KiB every 50 ms of 64 MiB.
        endless.body = QByteArray(64 * 1024 * 1024, 'x');
        endless.chunkSize = 16 * 1024;
        endless.chunkDelayMs = 50;
        server.SetResponse("/endless", endless);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());

        QProcess probe;
        QProcessEnvironment env = ProbeEnvironment(tmp.path());
        env.insert("SORVANE_PROBE_DOWNLOAD_URL", server.Url("/endless"));
        probe.setProcessEnvironment(env);
        probe.start(ProbePath(), QStringList());
        QuitRun run = WaitForQuit(probe, 3000);
        QVERIFY2(run.out.contains("probe: quit\n"),
                 qPrintable(run.out + ReadAll(LogFiles(tmp.path()).value(0))));
        QVERIFY2(run.ended, "the process was still running 3 s after the quit");
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        qInfo("ended %lld ms after the quit", run.tookMs);
        QByteArray out = run.out + probe.readAllStandardOutput();
        QVERIFY(out.indexOf("probe: hidden") > out.indexOf("probe: quit"));

        const QString downloads = tmp.filePath("Sorvane/Downloads");
        QCOMPARE(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        const QStringList logs = LogFiles(tmp.path());
        QCOMPARE(logs.size(), 1);
        const QString file = ReadAll(logs.first());
        QVERIFY2(file.contains("] [ERROR] operator(): failed: download aborted at shutdown\n"),
                 qPrintable(file));
        QVERIFY(file.contains("/endless " + downloads + "/endless.bin: failed\n"));
    }

    // A huge header block (Qt 5 takes it in without bound, a byte per read, and then copies
    // it header by header for minutes): quitting while it comes, or once it is in, still ends
    // the process within a few seconds, and no partial file stays.
    void quitDuringAHeaderFlood_data() {
        QTest::addColumn<int>("floodMb");
        QTest::addColumn<int>("chunkDelayMs");
        QTest::addColumn<QString>("quitAfterMs");
        QTest::newRow("while it comes") << 100 << 20 << "3000";  // about 3 MB/s
        QTest::newRow("once it is in") << 10 << 0 << "10000";
    }
    void quitDuringAHeaderFlood() {
        QFETCH(int, floodMb);
        QFETCH(int, chunkDelayMs);
        QFETCH(QString, quitAfterMs);
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start());
        Sorvane::Test::HttpResponse flood;
        flood.body = "x";
        flood.headerFlood = qint64(floodMb) * 1024 * 1024;
        flood.chunkSize = 64 * 1024;
        flood.chunkDelayMs = chunkDelayMs;
        server.SetResponse("/flood", flood);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());

        QProcess probe;
        QProcessEnvironment env = ProbeEnvironment(tmp.path());
        env.insert("SORVANE_PROBE_DOWNLOAD_URL", server.Url("/flood"));
        env.insert("SORVANE_PROBE_DOWNLOAD_QUIT", quitAfterMs);
        probe.setProcessEnvironment(env);
        probe.start(ProbePath(), QStringList());
        const QuitRun run = WaitForQuit(probe, 4500);
        QVERIFY2(run.out.contains("probe: quit\n"), run.out.constData());
        QVERIFY2(run.ended, "the process was still running 4.5 s after the quit");
        qInfo("ended %lld ms after the quit", run.tookMs);
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        const QString downloads = tmp.filePath("Sorvane/Downloads");
        QCOMPARE(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        const QString file = ReadAll(LogFiles(tmp.path()).value(0));
        // The download ended at the abort, or Qt held it and the process ended without it.
        QVERIFY2(file.contains("] [ERROR] operator(): failed: download aborted at shutdown\n") ||
                     file.contains("] [ERROR] main: failed: the engine worker did not stop "
                                   "within 2000 ms: ending without it\n"),
                 qPrintable(file));
    }

    // A disk that fills up during a download: the write fails, not the process, and the
    // ERROR line gives the system's reason. The limit falls inside a chunk, so the failing
    // write is a short one. "full disk" needs a private mount namespace with a tiny tmpfs
    // over the downloads folder (root, or unprivileged user namespaces).
    void diskFullNamed_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("error");
        QTest::newRow("file-size limit") << "rlimit" << EFBIG;
        QTest::newRow("full disk") << "tmpfs" << ENOSPC;
    }
    void diskFullNamed() {
        QFETCH(QString, way);
        QFETCH(int, error);
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start());
        Sorvane::Test::HttpResponse big;
        big.body = QByteArray(4 * 1024 * 1024, 'x');
        server.SetResponse("/big", big);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString downloads = tmp.filePath("Sorvane/Downloads");
        QVERIFY(QDir().mkpath(downloads));

        QString program = "bash";
        QStringList args;
        if (way == "rlimit") {
            args << "-c"
                 << "ulimit -f 300 && exec \"$0\"" << ProbePath();  // 300 KiB
        } else {
            program = "unshare";
            args << (geteuid() == 0 ? "-m" : "-rm") << "sh"
                 << "-c"
                 << "mount -t tmpfs -o size=300k sorvane-test \"$0\" && exec \"$1\"" << downloads
                 << ProbePath();
            QProcess mount;
            mount.start(program, {args[0], "sh", "-c",
                                  "mount -t tmpfs -o size=300k sorvane-test \"$0\"", downloads});
            if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit ||
                mount.exitCode() != 0) {
                QSKIP("no private mount namespace with a tmpfs here");
            }
        }
        QProcess probe;
        QProcessEnvironment env = ProbeEnvironment(tmp.path());
        env.insert("SORVANE_PROBE_DOWNLOAD_URL", server.Url("/big"));
        env.insert("SORVANE_PROBE_DOWNLOAD_QUIT", "end");
        probe.setProcessEnvironment(env);
        probe.start(program, args);
        const ProbeRun run = Run(probe);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QStringList logs = LogFiles(tmp.path());
        QCOMPARE(logs.size(), 1);
        const QString file = ReadAll(logs.first());
        const QString line = "] [ERROR] operator(): failed: unable write " + downloads +
                             "/endless.bin: " + QString::fromLocal8Bit(std::strerror(error)) + "\n";
        QVERIFY2(file.contains(line), qPrintable(file));
        QCOMPARE(QDir(downloads).entryList(QDir::Files), QStringList());
    }

    // An exception that escapes an engine task is logged by the worker's handler, which the
    // start-up sets; the program goes on.
    void escapingExceptionLogged() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcess probe;
        QProcessEnvironment env = ProbeEnvironment(tmp.path());
        env.insert("SORVANE_PROBE_TASK", "throw");
        probe.setProcessEnvironment(env);
        probe.start(ProbePath(), QStringList());
        const ProbeRun run = Run(probe);
        QCOMPARE(run.exitCode, 0);
        const QStringList logs = LogFiles(tmp.path());
        QCOMPARE(logs.size(), 1);
        const QString file = ReadAll(logs.first());
        QVERIFY2(file.contains("] [ERROR] Work: failed: probe: task threw\n"), qPrintable(file));
    }

    // Quitting while an engine task runs: sending goes off when the loop ends, the running
    // task completes before the process ends and its line reaches the file only; the task
    // queued behind it never runs.
    void quitWhileAnEngineTaskRuns() {
        Sorvane::Test::HttpServer server;
        QVERIFY(server.Start());
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());

        QProcess probe;
        QProcessEnvironment env = ProbeEnvironment(tmp.path());
        env.insert("SORVANE_PROBE_LOG_URL", server.Url("/signlog/"));
        env.insert("SORVANE_PROBE_TASK", "1");
        probe.setProcessEnvironment(env);
        probe.start(ProbePath(), QStringList());
        const ProbeRun run = Run(probe);
        QCOMPARE(run.exitCode, 0);

        const QStringList logs = LogFiles(tmp.path());
        QCOMPARE(logs.size(), 1);
        const QString file = ReadAll(logs.first());
        QVERIFY2(file.contains("] [INFO] probe: running task done\n"), qPrintable(file));
        QVERIFY(!file.contains("probe: queued task ran"));
        for (const auto& request : server.Requests()) {
            QVERIFY(!request.body.contains("probe: running task done"));
        }
    }

private:
    QString scratch_;
};

QTEST_GUILESS_MAIN(TstStartup)
#include "tst_startup.moc"
