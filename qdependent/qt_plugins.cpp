/*
 * Empties Qt's plugin search paths while one network object is built and destroyed, then restores
 * them.
 */
#include "qdependent/qt_plugins.h"

#include <QCoreApplication>
#include <QStringList>
#include <QtGlobal>

#ifndef QT_NO_BEARERMANAGEMENT
#include <QNetworkConfigurationManager>
#endif

namespace Sorvane::QDependent {

void QtPlugins::LeaveOutNetworkStatus() {
#ifndef QT_NO_BEARERMANAGEMENT
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    { QNetworkConfigurationManager state; }  // the process-wide state outlives it
    // Plugins that Qt looks up later, such as image formats, need the folders back.
    QCoreApplication::setLibraryPaths(paths);
    QT_WARNING_POP
#endif
}

}  // namespace Sorvane::QDependent
