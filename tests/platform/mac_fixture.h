#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "core/status.h"

namespace Sorvane::Test {

// A simulated Mac for the macOS layer's tests, made by the fixture tool in a temporary folder.
// Create() points this process at it: SORVANE_SYSROOT names it and PATH starts with a folder of the
// test's own tool wrappers, then the Mac's usr/bin and usr/sbin.
// The first Create() of a process drops it to the suite's user (tests/support/privilege.h); the
// fixture runs as root.
class MacFixture {
public:
    MacFixture() = default;
    ~MacFixture();
    MacFixture(const MacFixture&) = delete;
    MacFixture& operator=(const MacFixture&) = delete;
    // `options` go to the fixture's create ("--sh", "dash").
    bool Create(const QStringList& answers = {QStringLiteral("grant")},
                const QStringList& options = {});
    // Keeps the folder until the process exits: the authorization of the run is freed at exit
    // and records that in the simulated Mac it was granted for. Call before the first request.
    void KeepUntilExit();

    QString Root() const { return root_; }
    // A path inside the simulated Mac, `relative` without a leading slash.
    QString At(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    // A scratch folder outside the simulated Mac (sources of packages and images).
    QString Scratch(const QString& relative) const;

    // As root, as the fixture would: a folder made or a file or folder removed in the Mac.
    bool MakeFolder(const QString& relative) const;
    bool RemoveAt(const QString& relative) const;
    // The stand-in's cpconfig in place, root's, as its package installs it.
    bool PlaceCpconfig() const;
    // A copy of the program `source` at `relative`, root's.
    bool PlaceTool(const QString& relative, const QString& source) const;
    // Runs the fixture tool; false (with the tool's error in the test output) when it fails.
    bool Fixture(const QStringList& arguments, QString* output = nullptr) const;
    // Puts a shell script named `name` first in PATH (the macOS layer must never run it).
    bool AddTool(const QString& name, const QByteArray& script) const;
    bool RemoveTool(const QString& name) const;
    // Replaces the Mac's own tool at `relative` ("usr/sbin/pkgutil") by a shell script.
    bool ReplaceTool(const QString& relative, const QByteArray& script) const;
    // The Mac's tools' folder of `tool` ("usr/sbin/pkgutil" for "pkgutil").
    static QString ToolPath(const QString& tool);
    // Authorization Services events so far, in order; a launch through the run script shows
    // the tool the script ran and that tool's arguments.
    QList<QJsonObject> AuthorizationRecord() const;
    // Launch events of a tool (the Mac path ending in `tool`).
    QList<QStringList> Launches(const QString& tool) const;

    // A signed installer package at `path` whose receipts are `receipts` ("ID=VERSION").
    bool MakeSignedPkg(const QString& path, const QStringList& receipts,
                       const QStringList& extra = {}) const;

    static QString FixturePath();

private:
    QTemporaryDir dir_;
    QString root_;
    QString wrappers_;
};

}  // namespace Sorvane::Test

namespace Sorvane::Core {
// Failure messages of QCOMPARE show the number of a status.
inline char* toString(Status status) {
    return QTest::toString(static_cast<int>(status));
}
}  // namespace Sorvane::Core
