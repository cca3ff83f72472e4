#include "qdependent/resource_loader.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QMetaType>
#include <QResource>

#include <string>

#include "core/logger.h"
#include "qdependent/crypto_pro_form.h"
#include "qdependent/meta_types.h"

namespace Sorvane::QDependent {

namespace {

// A font compiled into the program uncompressed is handed over as the program's own bytes:
// through the file name Qt reads a copy of it first, which took four times as long. The
// resources are linked in, so the bytes live as long as the process.
int AddFont(const QString& path) {
    // A font added before Qt has first read the system's fonts is added a second time when it
    // does, which doubled the cost of the eight; reading them first adds each font once.
    const QFontDatabase database;
    if (path.startsWith(QLatin1String(":/"))) {
        const QResource resource(path);
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
            resource.data() != nullptr) {
            return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                reinterpret_cast<const char*>(resource.data()), static_cast<int>(resource.size())));
        }
    }
    return QFontDatabase::addApplicationFont(path);
}

}  // namespace

void ResourceLoader::RegisterMetatypes() {
    qMetaTypeId<CryptoProForm::User>();
    qMetaTypeId<MetaTypes::CoreStatus>();
    qMetaTypeId<MetaTypes::WebBrowserType>();
    qMetaTypeId<MetaTypes::Certs>();
}

void ResourceLoader::LoadFont(const QString& path) {
    if (AddFont(path) != -1) {
        return;
    }
    std::string message = "QFontDatabase::addApplicationFont(";
    message += path.toUtf8().constData();
    message += ") returned -1";
    Core::Logger::FuncFailed("LoadFont", message.c_str());
}

}  // namespace Sorvane::QDependent
