#pragma once

#include <QImageIOPlugin>

namespace Sorvane::QDependent {

// Reads PNG images with Qt's own built-in reader. Without a plugin that claims "png", Qt loads
// every image-format plugin it finds when the first icon is read, to ask each whether it
// reads PNG; compiled in, this one answers first and the others stay unloaded.
class PngImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE
                          "png_image_plugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};

}  // namespace Sorvane::QDependent
