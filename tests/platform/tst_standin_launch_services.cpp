// Launch Services of the stand-in: the https handlers of the simulated Mac's Applications
// folder in a stable order, their display names, and the failures fixtures can inject.
#include <CoreServices/CoreServices.h>

#include <QDir>
#include <QUrl>
#include <QtTest>

#include <QtCore/private/qcore_mac_p.h>

#include "simulated_mac.h"

using Sorvane::Tests::RunProgram;
using Sorvane::Tests::SimulatedMac;

namespace {

// The display names of the https handlers the way the macOS layer collects them; a failed
// display name shows as "!<status>".
QStringList Handlers(bool* queried) {
    // Collects one entry for each application, in the order of the array. `queried` tells a
    // missing array from an empty one, which the list alone cannot do.
    QStringList names;
    QCFType<CFURLRef> url = QUrl(QStringLiteral("https:")).toCFURL();
    // A Copy function, so the holder owns the array. Null covers both the case of no handler and
    // that of a failed query.
    QCFType<CFArrayRef> apps = LSCopyApplicationURLsForURL(url, kLSRolesAll);
    *queried = apps != nullptr;
    if (!apps) {
        return names;
    }
    for (CFIndex i = 0; i < CFArrayGetCount(apps); ++i) {
        // Borrowed from the array, so it is neither held nor released here.
        auto app = static_cast<CFURLRef>(CFArrayGetValueAtIndex(apps, i));
        // Declared inside the loop so that every call gets an empty holder; one kept across rounds
        // would have its earlier string overwritten without a release.
        QCFType<CFStringRef> name;
        const OSStatus status = LSCopyDisplayNameForURL(app, &name);
        // A failed name keeps its place in the list, so the order of the other applications can
        // still be checked.
        names << (status == noErr ? QString::fromCFString(name)
                                  : QStringLiteral("!") + QString::number(status));
    }
    return names;
}

}  // namespace

// Each test sets up its own SimulatedMac, changes it through fixtures and then queries Launch
// Services again, so that an effect can be traced to the last fixture run.
class TstStandinLaunchServices : public QObject {
    Q_OBJECT

private slots:
    void handlersInRegistrationOrderThenByName() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        // Starts as true so that the false seen below must come from the query.
        bool queried = true;
        QVERIFY(Handlers(&queried).isEmpty());
        QVERIFY(!queried);  // no handler at all: no array

        // Registered in an order that is not alphabetical, so a result sorted by name throughout
        // would fail.
        for (const char* app : {"Google Chrome", "Yandex", "Safari", "Opera"}) {
            SORVANE_FIXTURE(
                {"app", mac.Path(QStringLiteral("Applications/%1.app").arg(app)), "--browser"});
        }
        // Handles only mailto and must be absent from the expected https list.
        SORVANE_FIXTURE({"app", mac.Path("Applications/Mail.app"), "--scheme", "mailto"});
        SORVANE_FIXTURE({"app", mac.Path("Applications/Firefox.app"), "--browser", "--display-name",
                         "Firefox.app"});
        // Bundles copied in without registration (as "cp -R" does) come after, by name.
        SORVANE_FIXTURE({"app", mac.Scratch("Microsoft Edge.app"), "--browser"});
        SORVANE_FIXTURE(
            {"app", mac.Scratch("Atlas.app"), "--browser", "--bundle-name", "Atlas Browser"});
        QCOMPARE(
            RunProgram("cp", {"-R", mac.Scratch("Microsoft Edge.app"), mac.Path("Applications/")})
                .code,
            0);
        QCOMPARE(RunProgram("cp", {"-R", mac.Scratch("Atlas.app"), mac.Path("Applications/")}).code,
                 0);

        // Five registered handlers come first, in the order they were made. Edge was copied before
        // Atlas but follows it here, because the unregistered ones are sorted by name: "Atlas
        // Browser" precedes "Microsoft Edge".
        const QStringList expected{"Google Chrome", "Yandex",        "Safari",        "Opera",
                                   "Firefox.app",   "Atlas Browser", "Microsoft Edge"};
        QCOMPARE(Handlers(&queried), expected);
        QCOMPARE(Handlers(&queried), expected);  // stable from one query to the next

        // A removed bundle disappears although it stays registered.
        QVERIFY(QDir(mac.Path("Applications/Yandex.app")).removeRecursively());
        QVERIFY(!Handlers(&queried).contains(QStringLiteral("Yandex")));
    }

    void injectedFailures() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        SORVANE_FIXTURE({"app", mac.Path("Applications/Safari.app"), "--browser"});
        SORVANE_FIXTURE({"app", mac.Path("Applications/Opera.app"), "--browser"});
        // The handlers exist throughout, so the empty result after "fail" can only come from the
        // injected failure.
        bool queried = false;

        SORVANE_FIXTURE({"launch-services", mac.Root(), "fail"});
        QVERIFY(Handlers(&queried).isEmpty());
        QVERIFY(!queried);
        SORVANE_FIXTURE({"launch-services", mac.Root(), "ok"});

        SORVANE_FIXTURE({"fail-display-name", mac.Root(), "Safari.app"});
        // Only Safari's name fails, and it shows as "!" and the status in Safari's own place,
        // ahead of Opera.
        QCOMPARE(Handlers(&queried), QStringList({"!" + QString::number(kLSUnknownErr), "Opera"}));
        // Without a bundle name the fixture clears the failure, as the next query shows by giving
        // both names.
        SORVANE_FIXTURE({"fail-display-name", mac.Root()});
        QCOMPARE(Handlers(&queried), QStringList({"Safari", "Opera"}));
    }

    void displayNameOfWhatIsNoBundle() {
        SimulatedMac mac;
        QVERIFY2(mac.Ok(), mac.Error().constData());
        QCFType<CFStringRef> name;
        // Two kinds of URL must fail: one that is no file at all, and below it a path in the
        // Applications folder where nothing exists.
        QCFType<CFURLRef> web = QUrl(QStringLiteral("https://example.test/")).toCFURL();
        QVERIFY(LSCopyDisplayNameForURL(web, &name) != noErr);
        const QByteArray missing = mac.Path("Applications/Missing.app").toUtf8();
        QCFType<CFURLRef> gone = CFURLCreateFromFileSystemRepresentation(
            kCFAllocatorDefault, reinterpret_cast<const UInt8*>(missing.constData()),
            missing.size(), true);
        QVERIFY(LSCopyDisplayNameForURL(gone, &name) != noErr);
        // Neither failed call may leave a string behind; the holder was empty before both and has
        // nothing to release.
        QCOMPARE(static_cast<CFStringRef>(name), static_cast<CFStringRef>(nullptr));
    }
};

QTEST_GUILESS_MAIN(TstStandinLaunchServices)
#include "tst_standin_launch_services.moc"
