#include "core/direct_downloader.h"

#include "core/global_holder.h"
#include "core/logger.h"
#include "qdependent/direct_downloader.h"

namespace Sorvane::Core {

namespace {

// The name comes from the downloaded configuration: it must stay inside the downloads
// folder. Only the last component counts; what is left must be a plain file name.
bool SafeFileName(const std::string& fileName, std::string& out) {
    const size_t slash = fileName.find_last_of('/');
    out = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    return !out.empty() && out != "." && out != ".." &&
           out.find_first_of(std::string("\\\0", 2)) == std::string::npos;
}

std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::unique_ptr<DirectDownloader> DirectDownloader::Create() {
    return std::make_unique<QDependent::DirectDownloader>();
}

bool DirectDownloader::HasScheme(const std::string& url,
                                 std::initializer_list<const char*> schemes) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || url.compare(colon + 1, 2, "//") != 0) {
        return false;
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        if (c >= 'A' && c <= 'Z') {
            scheme += static_cast<char>(c - 'A' + 'a');
        } else if ((c >= 'a' && c <= 'z') ||
                   (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) {
            scheme += c;
        } else {
            return false;
        }
    }
    for (const char* allowed : schemes) {
        if (scheme == allowed) {
            return true;
        }
    }
    return false;
}

std::filesystem::path DirectDownloader::DownloadFile(const std::string& url,
                                                     const std::string& fileName,
                                                     const ProgressCallback& progress,
                                                     const DownloadLimits& limits,
                                                     std::vector<unsigned char>* received) {
    if (received) {
        received->clear();
    }
    // Addresses come from the downloaded configuration: a file:, data: or qrc: address would
    // hand a local file or inline bytes to the installers as if downloaded.
    if (!HasScheme(url, {"http", "https"})) {
        Logger::FuncFailed(
            "DownloadFile",
            ("only http and https addresses are downloaded: " + Printable(url)).c_str());
        return {};
    }
    std::string name;
    if (!SafeFileName(fileName, name)) {
        Logger::FuncFailed("DownloadFile",
                           ("unsafe file name \"" + Printable(fileName) + "\"").c_str());
        return {};
    }
    const std::filesystem::path target = GlobalHolder::DownloadDir() / name;
    const std::string step = "DownloadFile " + url + " " + target.u8string();
    Logger::Log(step, Logger::Status::kStart, true);

    std::unique_ptr<DirectDownloader> downloader = Create();
    if (!downloader) {
        Logger::FuncFailed("DownloadFile", "DirectDownloader is not implemented");
        return {};
    }
    downloader->ClearCache(url);
    if (downloader->Download(url, target, progress, limits, received) != 0) {
        Logger::Log(step, Logger::Status::kFailed, true);
        return {};
    }
    Logger::Log(step, Logger::Status::kSuccessful, true);
    return target;
}

}  // namespace Sorvane::Core
