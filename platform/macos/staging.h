#pragma once

#include <QString>

#include <string>
#include <vector>

namespace Sorvane::Platform {

// A folder of this run alone where root copies what root then installs or trusts:
// "/Library/Application Support/Sorvane/Staging/<pid>", made afresh by root, owned by root and
// writable by root only. What the user can change after a check is never what root uses: root
// copies the bytes here, and only the copy is checked again and used. Nothing is followed
// through a symbolic link; the folder is removed when the object goes. The run's first Make()
// also removes the folders of runs whose process no longer exists.
class Staging {
public:
    // `prefix` begins the log lines of the step that stages ("InstallPackage: ").
    explicit Staging(std::string prefix);
    ~Staging();

    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // Makes the run's folder; false (logged) when a level of it is a link, is not root's
    // alone, or cannot be made.
    bool Make();
    // Root copies the bytes of the flat file `source` (a host path; a link is read through,
    // never copied as a link) to `name` in the folder. The path of the copy (host form) once it
    // is a regular file of root's; empty (logged) otherwise.
    QString CopyFile(const QString& source, const std::string& name);
    // Root copies the bundle folder `source` to `name` in the folder. The copy's path once it is
    // a folder of root's whose links all stay inside it; empty (logged) otherwise.
    QString CopyBundle(const QString& source, const std::string& name);
    // Root puts the staged bundle `staged` at `target` (a host path), replacing a bundle of that
    // name whole; a link at `target` fails the move and is never followed (mv -h).
    bool MoveInto(const QString& staged, const QString& target);

    // The run's folder as a macOS path.
    static QString RunFolder();

private:
    bool Privileged(const char* tool, const std::vector<std::string>& arguments) const;
    void RemoveEndedRuns() const;
    void Remove();

    std::string prefix_;
    QString folder_;  // host path; empty until made
};

}  // namespace Sorvane::Platform
