#pragma once

// Helpers shared by the GUI tests: what picture a label shows, and the fonts of the GUI.
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QStringList>

namespace Sorvane::Branch::Testing {

// The picture at `path` as the GUI renders it at `size` through QIcon.
inline QImage IconImage(const QString& path, QSize size) {
    return QIcon(path).pixmap(size, QIcon::Normal, QIcon::Off).toImage();
}

// True when the label shows exactly the picture at `path` rendered at `size`.
inline bool ShowsIcon(const QLabel* label, const QString& path, QSize size) {
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    return !shown.isNull() && shown.toImage() == IconImage(path, size);
}

inline bool ShowsLoader(const QLabel* label) {
    const QMovie* movie = label->movie();
    return movie != nullptr && movie->fileName() == QStringLiteral(":/branch/gifs/loader.gif") &&
           movie->state() == QMovie::Running;
}

inline const QStringList& UbuntuFontPaths() {
    static const QStringList paths = {
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-Bold.ttf"),
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-BoldItalic.ttf"),
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-Italic.ttf"),
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-Light.ttf"),
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-LightItalic.ttf"),
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-Medium.ttf"),
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-MediumItalic.ttf"),
        QStringLiteral(":/branch/fonts/ubuntu/Ubuntu-Regular.ttf"),
    };
    return paths;
}

// Loads the eight font files as the main window does; returns the font ids (-1 on failure).
inline QList<int> LoadUbuntuFonts() {
    QList<int> ids;
    for (const QString& path : UbuntuFontPaths()) {
        ids.append(QFontDatabase::addApplicationFont(path));
    }
    return ids;
}

}  // namespace Sorvane::Branch::Testing
