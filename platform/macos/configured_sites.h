#pragma once

#include <set>
#include <string>

namespace Sorvane::Platform {

// What this program recorded of the crypto-provider's trusted sites it added successfully, on
// this machine, for any of its users: the tool gives no read-only answer the program could
// rely on. The record lies in the folder shared by every user of the Mac, where a program
// running as any of them may rewrite it.
class ConfiguredSites {
public:
    // True when every one of `sites` is in the record.
    static bool Recorded(const std::set<std::string>& sites);
    // Adds `sites` to the record; false (logged) when it cannot be written.
    static bool Record(const std::set<std::string>& sites);
};

}  // namespace Sorvane::Platform
