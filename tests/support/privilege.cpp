#include "tests/support/privilege.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace Sorvane::Test {

namespace {

bool dropped = false;

const passwd* Account() {
    return ::getpwnam(UserName().toUtf8().constData());
}

int GiveEntry(const char* path, const struct stat*, int, FTW*) {
    return ::lchown(path, UserUid(), UserGid());
}

// At exit the process is root again: LeakSanitizer's tracer cannot attach to a process whose
// saved uid is not its own, and what is left in the simulated Mac is removed as root.
void RegainRootAtExit() {
    if (::setresuid(0, 0, 0) == 0) {
        (void)::setresgid(0, 0, 0);
    }
}

bool BecomeUser() {
    const gid_t gid = UserGid();
    return ::setgroups(1, &gid) == 0 && ::setresgid(gid, gid, 0) == 0 &&
           ::setresuid(UserUid(), UserUid(), 0) == 0;
}

}  // namespace

QString UserName() {
    const QString name = qEnvironmentVariable("SORVANE_TEST_USER");
    return name.isEmpty() ? QStringLiteral("sorvane-user") : name;
}

uid_t UserUid() {
    const passwd* account = Account();
    return account ? account->pw_uid : static_cast<uid_t>(-1);
}

gid_t UserGid() {
    const passwd* account = Account();
    return account ? account->pw_gid : static_cast<gid_t>(-1);
}

bool GiveToUser(const QString& path) {
    AsRoot root;
    return ::nftw(QFile::encodeName(path).constData(), GiveEntry, 16, FTW_PHYS) == 0;
}

bool DropToUser(const QStringList& paths) {
    if (dropped) {
        return true;
    }
    const passwd* account = Account();
    if (::geteuid() != 0 || account == nullptr) {
        qWarning("the suite runs as root and needs the account %s (scripts/setup.sh makes it)",
                 qPrintable(UserName()));
        return false;
    }
    for (const QString& path : paths) {
        if (!GiveToUser(path)) {
            return false;
        }
    }
    qputenv("HOME", account->pw_dir);
    qputenv("USER", account->pw_name);
    qputenv("LOGNAME", account->pw_name);
    // The user's Mac: the fixture gives it the same account.
    qputenv("SORVANE_MAC_USER", account->pw_name);
    dropped = BecomeUser();
    if (dropped) {
        std::atexit(RegainRootAtExit);
    }
    return dropped;
}

bool Dropped() {
    return dropped;
}

AsRoot::AsRoot() {
    if (dropped && ::geteuid() != 0) {
        raised_ = ::setresuid(0, 0, 0) == 0 && ::setresgid(0, 0, 0) == 0;
    }
}

AsRoot::~AsRoot() {
    if (raised_ && !BecomeUser()) {
        qFatal("cannot drop back to %s", qPrintable(UserName()));
    }
}

QString UserReachableTempDir() {
    // Made as root when the process is dropped, so that it can be given away below.
    AsRoot root;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/sorvane-XXXXXX"));
    if (!dir.isValid()) {
        return QString();
    }
    dir.setAutoRemove(false);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    return dir.path();
}

QString UserReachableCopy(const QString& program, QString* folder) {
    *folder = UserReachableTempDir();
    if (folder->isEmpty()) {
        return QString();
    }
    AsRoot root;
    const QString copy = *folder + QLatin1Char('/') + QFileInfo(program).fileName();
    if (!QFile::copy(program, copy) ||
        !QFile::setPermissions(
            copy, QFile::permissions(program) | QFileDevice::ReadOther | QFileDevice::ExeOther)) {
        return QString();
    }
    return copy;
}

}  // namespace Sorvane::Test
