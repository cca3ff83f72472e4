#pragma once

#include <functional>
#include <string>

#include "core/status.h"

namespace Sorvane::Core {

// Download progress sink: the percent; may be empty.
using ProgressCallback = std::function<void(int)>;

// Status sink of the package steps: GUI name, status, percent (0 except with kDownloading).
using StatusCallback = std::function<void(const std::string&, Status, int)>;

}  // namespace Sorvane::Core
