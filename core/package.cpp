#include "core/package.h"

#include <stdexcept>
#include <utility>

#include "core/direct_downloader.h"
#include "core/logger.h"

namespace Sorvane::Core {

const std::string& Package::DisplayName() const {
    return displayName_.empty() ? displayNameEn_ : displayName_;
}

std::string Package::PrettyName() const {
    return version_.empty() ? displayName_ : displayName_ + " " + version_;
}

Status Package::Download(const ProgressCallback& progress, std::filesystem::path* outPath) const {
    std::filesystem::path path =
        DirectDownloader::DownloadFile(directUrl_, installerName_, progress);
    const bool ok = !path.empty();
    if (outPath) {
        *outPath = std::move(path);
    }
    return ok ? Status::kSuccess : Status::kDownloadFailed;
}

std::vector<int> ToNumbers(const std::string_view& text, char separator) {
    std::vector<int> result;
    result.reserve(8);
    size_t cursor = 0;
    while (cursor < text.size()) {
        const size_t end = text.find(separator, cursor);
        const std::string piece(text.substr(
            cursor, end == std::string_view::npos ? std::string_view::npos : end - cursor));
        try {
            result.push_back(std::stoi(piece));
        } catch (const std::invalid_argument&) {
            Logger::Log("ToNumbers: invalid argument \"" + piece + "\"", Logger::Level::kWarn,
                        true);
        } catch (const std::out_of_range&) {
            Logger::Log("ToNumbers: out of range \"" + piece + "\"", Logger::Level::kWarn, true);
        }
        cursor = end == std::string_view::npos ? text.size() : end + 1;
    }
    return result;
}

}  // namespace Sorvane::Core
