// The program under test runs as an ordinary user, as on a Mac, while the suite runs as root:
// the fixture builds the simulated Mac as root, then the test process drops to the suite's
// account and regains root only for the fixture between cases.
#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace Sorvane::Test {

// The suite's unprivileged account: SORVANE_TEST_USER, else "sorvane-user".
QString UserName();
uid_t UserUid();  // (uid_t)-1 when the account does not exist
gid_t UserGid();

// Gives `paths` (recursively) to the user, then keeps only the user's real and effective ids,
// with root as the saved id so that AsRoot can come back. False when not root or the account
// is missing. Also sets HOME, USER and LOGNAME to the user's.
bool DropToUser(const QStringList& paths = {});
bool Dropped();
// Gives `path` and everything below it to the user (as root).
bool GiveToUser(const QString& path);

// Root, real and effective, while it lives (only in a dropped process; a no-op otherwise). For
// the fixture between cases: children started meanwhile run as root.
class AsRoot {
public:
    AsRoot();
    ~AsRoot();
    AsRoot(const AsRoot&) = delete;
    AsRoot& operator=(const AsRoot&) = delete;

private:
    bool raised_ = false;
};

// What `work` returns, done as root.
template <typename Work>
auto AsRootDo(Work work) {
    AsRoot root;
    return work();
}

// A fresh folder below a 755 scratch folder under /tmp that the user can enter, whatever lies
// above the build; removed with the process's end by the caller.
QString UserReachableTempDir();
// A copy of `program` that the user can run, in a fresh such folder (`*folder`); empty when it
// cannot be made.
QString UserReachableCopy(const QString& program, QString* folder);

}  // namespace Sorvane::Test
