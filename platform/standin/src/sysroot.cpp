#include "platform/standin/sysroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sorvane::Standin {

bool IsSysroot(const QString& root) {
    return !root.isEmpty() && QFileInfo(InSysroot(root, kMarkerFile)).isFile();
}

// Joins the text without checking it, so an empty root would give a path below the real "/".
QString InSysroot(const QString& root, const char* relative) {
    return root + QLatin1Char('/') + QLatin1String(relative);
}

QString SysrootFromEnvironment() {
    const QString named = qEnvironmentVariable(kSysrootVariable);
    if (named.isEmpty()) {
        return QString();
    }
    // A path that does not exist has an empty canonical form, which IsSysroot turns down.
    const QString canonical = QFileInfo(named).canonicalFilePath();
    return IsSysroot(canonical) ? canonical : QString();
}

// Climbs from the resolved path one parent at a time, so of two nested roots the inner one is
// found. A path that does not exist gives an empty string at once.
QString SysrootContaining(const QString& path) {
    QString at = QFileInfo(path).canonicalFilePath();
    while (!at.isEmpty()) {
        if (IsSysroot(at)) {
            return at;
        }
        const QString parent = QFileInfo(at).path();
        // The parent of "/" is "/" again, and without this test the loop would not end there.
        if (parent == at) {
            break;
        }
        at = parent;
    }
    return QString();
}

bool IsInside(const QString& root, const QString& path) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty()) {
        return false;
    }
    // The added slash keeps siblings out: with the root /tmp/mac, /tmp/mac/etc is inside but
    // /tmp/mac2 is not.
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    // Plain system calls: a privileged tool keeps the user's real uid, and access checks by the
    // real uid (QSaveFile's) would refuse root what it may write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    QByteArray temporary = name + ".XXXXXX";
    const auto fail = [&](int fd) {
        const int code = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temporary.constData());
        }
        if (error) {
            *error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(code));
        }
        return false;
    };
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return fail(-1);
    }
    // An existing file keeps its mode; a new one is readable by all.
    struct stat existing {};
    const mode_t mode =
        ::stat(name.constData(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t got = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return fail(fd);
        }
        written += got;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0 ||
        ::rename(temporary.constData(), name.constData()) != 0) {
        return fail(fd);
    }
    ::close(fd);
    return true;
}

bool AppendLine(const QString& path, const QByteArray& line) {
    // Plain system calls and UTF-8 names: this also runs from destructors at process exit,
    // when Qt's text codecs may already be gone.
    const QByteArray name = path.toUtf8();
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    int fd = ::open(name.constData(), flags, 0644);
    // Only a missing folder is worth a second try; other errors are returned as failure.
    if (fd < 0 && errno == ENOENT) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        fd = ::open(name.constData(), flags, 0644);
    }
    if (fd < 0) {
        return false;
    }
    // The newline is joined on first so that text and line end go out in one write, and a short
    // write counts as failure.
    const QByteArray whole = line + '\n';
    const bool ok = ::write(fd, whole.constData(), whole.size()) == whole.size();
    ::close(fd);
    return ok;
}

}  // namespace Sorvane::Standin
