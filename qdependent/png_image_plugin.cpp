#include "qdependent/png_image_plugin.h"

#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QVariant>

#include <memory>

namespace Sorvane::QDependent {

namespace {

// Set while a handler's own reader works: the plugin then declines, and Qt's built-in PNG
// reader takes the image.
thread_local bool tReadingInside = false;

class InsideGuard {
public:
    InsideGuard() : previous_(tReadingInside) { tReadingInside = true; }
    ~InsideGuard() { tReadingInside = previous_; }
    InsideGuard(const InsideGuard&) = delete;
    InsideGuard& operator=(const InsideGuard&) = delete;

private:
    bool previous_;
};

bool StartsLikePng(QIODevice* device) {
    static const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);
    return device != nullptr && device->isReadable() && device->peek(8) == kSignature;
}

// Hands every call on to a reader of Qt's built-in PNG handler over the same device.
class PngHandler : public QImageIOHandler {
public:
    bool canRead() const override {
        if (!StartsLikePng(device())) {
            return false;
        }
        setFormat("png");
        return true;
    }

    bool read(QImage* image) override {
        QImageReader& reader = Reader();
        InsideGuard inside;
        if (scaledSize_.isValid()) {
            reader.setScaledSize(scaledSize_);
        }
        if (clipRect_.isValid()) {
            reader.setClipRect(clipRect_);
        }
        if (scaledClipRect_.isValid()) {
            reader.setScaledClipRect(scaledClipRect_);
        }
        if (quality_ >= 0) {
            reader.setQuality(quality_);
        }
        return reader.read(image);
    }

    bool supportsOption(ImageOption option) const override {
        switch (option) {
            case Size:
            case ImageFormat:
            case ScaledSize:
            case ClipRect:
            case ScaledClipRect:
            case Quality:
            case Description:
            case ImageTransformation:
                return true;
            default:
                return false;
        }
    }

    QVariant option(ImageOption option) const override {
        QImageReader& reader = Reader();
        InsideGuard inside;
        switch (option) {
            case Size:
                return reader.size();
            case ImageFormat:
                return int(reader.imageFormat());
            case ScaledSize:
                return scaledSize_;
            case ClipRect:
                return clipRect_;
            case ScaledClipRect:
                return scaledClipRect_;
            case Quality:
                return quality_;
            case ImageTransformation:
                return int(reader.transformation());
            case Description: {
                QString text;
                for (const QString& key : reader.textKeys()) {
                    if (!text.isEmpty()) {
                        text += QLatin1String("\n\n");
                    }
                    text += key + QLatin1String(": ") + reader.text(key).simplified();
                }
                return text;
            }
            default:
                return QVariant();
        }
    }

    void setOption(ImageOption option, const QVariant& value) override {
        switch (option) {
            case ScaledSize:
                scaledSize_ = value.toSize();
                break;
            case ClipRect:
                clipRect_ = value.toRect();
                break;
            case ScaledClipRect:
                scaledClipRect_ = value.toRect();
                break;
            case Quality:
                quality_ = value.toInt();
                break;
            default:
                break;
        }
    }

private:
    QImageReader& Reader() const {
        if (!reader_) {
            reader_ = std::make_unique<QImageReader>(device(), QByteArrayLiteral("png"));
            reader_->setAutoDetectImageFormat(false);
            reader_->setAutoTransform(false);  // the outer reader applies the transformation
        }
        return *reader_;
    }

    mutable std::unique_ptr<QImageReader> reader_;
    QSize scaledSize_;
    QRect clipRect_;
    QRect scaledClipRect_;
    int quality_ = -1;
};

}  // namespace

QImageIOPlugin::Capabilities PngImagePlugin::capabilities(QIODevice* device,
                                                          const QByteArray& format) const {
    if (tReadingInside) {
        return {};
    }
    if (format == "png") {
        return CanRead;
    }
    if (format.isEmpty() && StartsLikePng(device)) {
        return CanRead;
    }
    return {};
}

QImageIOHandler* PngImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new PngHandler();
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("png") : format);
    return handler;
}

}  // namespace Sorvane::QDependent
