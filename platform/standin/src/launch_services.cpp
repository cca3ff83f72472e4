// Launch Services of the stand-in: URL handlers are the application bundles in the simulated
// Mac's Applications folder whose Info.plist declares the scheme.
#include <CoreServices/CoreServices.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>

#include "platform/standin/plist.h"
#include "platform/standin/src/cf_types.h"
#include "platform/standin/sysroot.h"
#include "platform/standin/tree_archive.h"

using namespace Sorvane::Standin;

namespace {

// A bundle without a readable Info.plist gives an empty map. The parser's result is not consulted,
// so keys read before a syntax error are kept.
QVariantMap InfoOf(const QString& bundle) {
    QVariantMap info;
    QFile file(bundle + QStringLiteral("/Contents/Info.plist"));
    if (file.open(QIODevice::ReadOnly)) {
        ParsePlist(file.readAll(), &info);
    }
    return info;
}

// The plist holds an array of type dictionaries, each with its own array of schemes. A missing key
// or a value of another type converts to an empty list and so matches nothing. Case is ignored, so
// "HTTPS" matches "https".
bool Handles(const QVariantMap& info, const QString& scheme) {
    for (const QVariant& type : info.value(QStringLiteral("CFBundleURLTypes")).toList()) {
        for (const QVariant& s :
             type.toMap().value(QStringLiteral("CFBundleURLSchemes")).toList()) {
            if (s.toString().compare(scheme, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

// Registered bundles in registration order, then the unregistered ones by name.
QStringList BundlesOf(const QString& root) {
    QStringList bundles;
    QFile registry(InSysroot(root, kRegistryFile));
    if (registry.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : registry.readAll().split('\n')) {
            const QString relative = QString::fromUtf8(line).trimmed();
            const QString path = root + QLatin1Char('/') + relative;
            // A registry line counts only while its bundle directory exists under Applications;
            // blank lines fail the prefix test, and a repeated line keeps its first position.
            if (IsSafeMemberPath(relative) && relative.startsWith(QLatin1String("Applications/")) &&
                QFileInfo(path).isDir() && !bundles.contains(path)) {
                bundles << path;
            }
        }
    }
    const QDir applications(root + QStringLiteral("/Applications"));
    for (const QString& name : applications.entryList(
             {QStringLiteral("*.app")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = applications.filePath(name);
        // Duplicates are found by comparing path text: the registry line "Applications/Foo.app"
        // and the directory entry "Foo.app" both become root + "/Applications/Foo.app".
        if (!bundles.contains(path)) {
            bundles << path;
        }
    }
    return bundles;
}

QStringList ReadLines(const QString& path) {
    QStringList lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                lines << QString::fromUtf8(line).trimmed();
            }
        }
    }
    return lines;
}

}  // namespace

extern "C" {

// The caller owns the returned array and must release it. Handlers come in the order BundlesOf
// gives, so registered bundles precede the others.
CFArrayRef LSCopyApplicationURLsForURL(CFURLRef url, LSRolesMask) {
    const QString root = SysrootFromEnvironment();
    const QString scheme = SchemeOf(url);
    // The presence of kQueryFailFile makes the query fail on demand, with the same null result as
    // having no handler.
    if (root.isEmpty() || scheme.isEmpty() || QFile::exists(InSysroot(root, kQueryFailFile))) {
        return nullptr;
    }
    CFMutableArrayRef handlers =
        CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    for (const QString& bundle : BundlesOf(root)) {
        if (Handles(InfoOf(bundle), scheme)) {
            CFURLRef bundleUrl = MakeFileUrl(bundle + QLatin1Char('/'));
            CFArrayAppendValue(handlers, bundleUrl);
            // The array was created with the CF type callbacks and retains the URL, so the local
            // reference is dropped here.
            CFRelease(bundleUrl);
        }
    }
    // No handler is reported as null, not as an empty array, so the array has to be released
    // first.
    if (CFArrayGetCount(handlers) == 0) {
        CFRelease(handlers);
        return nullptr;
    }
    return handlers;
}

// The name is the first non-empty one of CFBundleDisplayName, CFBundleName and the bundle's file
// name, so an existing path without a plist still gets a name. On success the caller owns the
// string; on failure the output is null, provided the pointer itself was given.
OSStatus LSCopyDisplayNameForURL(CFURLRef url, CFStringRef* displayName) {
    if (displayName == nullptr) {
        return -50;
    }
    *displayName = nullptr;
    QString path = FilePathOf(url);
    if (path.isEmpty()) {
        return -50;
    }
    // Bundle URLs end in a slash, and QFileInfo::fileName() is empty for such a path:
    // "/Applications/Foo.app/" must become "/Applications/Foo.app" to yield "Foo.app". The size
    // test keeps the root "/" intact.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return kLSApplicationNotFoundErr;
    }
    const QString root = SysrootFromEnvironment();
    // Listing a bundle's file name in kNameFailFile forces an error for that bundle alone.
    // Existence is tested earlier, so a missing bundle still reports not found.
    if (!root.isEmpty() && ReadLines(InSysroot(root, kNameFailFile)).contains(info.fileName())) {
        return kLSUnknownErr;
    }
    const QVariantMap plist = InfoOf(path);
    QString name = plist.value(QStringLiteral("CFBundleDisplayName")).toString();
    if (name.isEmpty()) {
        name = plist.value(QStringLiteral("CFBundleName")).toString();
    }
    if (name.isEmpty()) {
        name = info.fileName();
    }
    *displayName = MakeString(name);
    return noErr;
}

}  // extern "C"
