#pragma once

#include <QString>

namespace Sorvane::QDependent {

// Registration of the signal argument types and loading of the program's fonts.
class ResourceLoader {
public:
    ResourceLoader() = delete;

    // Registers every type that a queued signal carries; called before any object that emits
    // one exists.
    static void RegisterMetatypes();
    // Adds a font file (a resource path) to the application's fonts; a failure is logged.
    static void LoadFont(const QString& path);
};

}  // namespace Sorvane::QDependent
