#include "qdependent/resource_loader.h"

#include <QFontDatabase>
#include <QMetaType>

#include <string>

#include "core/logger.h"
#include "qdependent/crypto_pro_form.h"
#include "qdependent/meta_types.h"

namespace Sorvane::QDependent {

void ResourceLoader::RegisterMetatypes() {
    qMetaTypeId<CryptoProForm::User>();
    qMetaTypeId<MetaTypes::CoreStatus>();
    qMetaTypeId<MetaTypes::WebBrowserType>();
    qMetaTypeId<MetaTypes::Certs>();
}

void ResourceLoader::LoadFont(const QString& path) {
    if (QFontDatabase::addApplicationFont(path) != -1) {
        return;
    }
    std::string message = "QFontDatabase::addApplicationFont(";
    message += path.toUtf8().constData();
    message += ") returned -1";
    Core::Logger::FuncFailed("LoadFont", message.c_str());
}

}  // namespace Sorvane::QDependent
