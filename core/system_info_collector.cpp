#include "core/system_info_collector.h"

#include "qdependent/system_info_collector.h"

namespace Sorvane::Core {

std::unique_ptr<SystemInfoCollector> SystemInfoCollector::Create() {
    return std::make_unique<QDependent::SystemInfoCollector>();
}

}  // namespace Sorvane::Core
