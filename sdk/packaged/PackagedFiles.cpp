/*
 * Maps package paths to files below the streaming assets folder and answers what exists there. The
 * queries go through Resolve, which cleans the path with Relative and joins it to root_.
 * Initialize has to run first: until then Resolve gives nullopt, so the checks return false and
 * lists are empty.
 */
#include "sdk/packaged/PackagedFiles.h"

#include <algorithm>

#include "engine/services/Application.h"

namespace sdk::packaged {

namespace {

std::optional<std::filesystem::path> Relative(const std::string& packagedPath) {
    std::string trimmed = packagedPath;
    while (!trimmed.empty() && trimmed.front() == '/') trimmed.erase(trimmed.begin());
    // Normalising leaves ".." only at the front, where the check below finds it: "a/../b" becomes
    // "b", but "a/../../b" becomes "../b" and is refused. Leading slashes are dropped first
    // because joining an absolute path would discard root_.
    const std::filesystem::path relative = std::filesystem::path(trimmed).lexically_normal();
    if (relative.is_absolute()) return std::nullopt;
    if (!relative.empty() && *relative.begin() == "..") return std::nullopt;
    return relative;
}

}  // namespace

void PackagedFiles::Initialize() {
    root_ = engine::Application::streamingAssetsPath();
    initialised_ = true;
}

std::optional<std::filesystem::path> PackagedFiles::Resolve(const std::string& packagedPath) const {
    auto relative = Relative(packagedPath);
    if (!relative || !initialised_) return std::nullopt;
    // "/" is empty after trimming and "a/.." normalises to "."; both mean the root itself.
    return relative->empty() || *relative == "." ? root_ : root_ / *relative;
}

bool PackagedFiles::DirectoryExists(const std::string& packagedPath) const {
    auto file = Resolve(packagedPath);
    std::error_code ec;
    return file && std::filesystem::is_directory(*file, ec);
}

bool PackagedFiles::FileExists(const std::string& packagedPath) const {
    auto file = Resolve(packagedPath);
    std::error_code ec;
    return file && std::filesystem::is_regular_file(*file, ec);
}

std::vector<std::string> PackagedFiles::ListFiles(const std::string& packagedPath) const {
    std::vector<std::string> out;
    auto dir = Resolve(packagedPath);
    auto relative = Relative(packagedPath);
    std::error_code ec;
    // A set dir also proves that relative is set, since Resolve got it from the same input.
    if (!dir || !std::filesystem::is_directory(*dir, ec)) return out;
    // increment(ec) ends the loop on an error instead of throwing, keeping the names found so far.
    for (std::filesystem::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // Names are relative to the package root, so "/data" lists "data/x.json", which FileExists
        // accepts as it is.
        const std::filesystem::path inPackage =
            relative->empty() || *relative == "." ? it->path().filename() : *relative / it->path().filename();
        out.push_back(inPackage.generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace sdk::packaged
