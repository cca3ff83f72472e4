#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace Sorvane::Test {

// A simulated Mac for the macOS layer's tests, made by the fixture tool in a temporary folder.
// Create() points this process at it: SORVANE_SYSROOT names it and PATH starts with a folder of the
// test's own tool wrappers, then the Mac's usr/bin and usr/sbin.
class MacFixture {
public:
    bool Create(const QStringList& answers = {QStringLiteral("grant")});

    QString Root() const { return root_; }
    // A path inside the simulated Mac, `relative` without a leading slash.
    QString At(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    // A scratch folder outside the simulated Mac (sources of packages and images).
    QString Scratch(const QString& relative) const;

    // Runs the fixture tool; false (with the tool's error in the test output) when it fails.
    bool Fixture(const QStringList& arguments, QString* output = nullptr) const;
    // Puts a shell script named `name` first in PATH.
    bool AddTool(const QString& name, const QByteArray& script) const;
    // Authorization Services events so far, in order.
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
