#pragma once
// PackagedFiles: the reader of files packed with the app (the packaged folder on the desktop; an archive
// on a phone). Paths are packaged paths: relative to the packaged root, with or without a leading '/',
// '/'-separated; a path that would climb out of the root names nothing.
//
// Ownership: plain value; reads Application::streamingAssetsPath at Initialize (or the root it is given).
// Thread safety: const methods may be used from any thread once initialised.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sdk::packaged {

class PackagedFiles {
public:
    PackagedFiles() = default;
    explicit PackagedFiles(std::filesystem::path root) : root_(std::move(root)), initialised_(true) {}

    void Initialize();  // binds to the app's packaged folder
    bool initialised() const { return initialised_; }
    const std::filesystem::path& root() const { return root_; }

    bool DirectoryExists(const std::string& packagedPath) const;
    bool FileExists(const std::string& packagedPath) const;
    // Files directly in the directory, as full packaged paths ("TargetImage/m-bs-01.jpg"), sorted.
    std::vector<std::string> ListFiles(const std::string& packagedPath) const;
    // The file on disk behind a packaged path, or none for a path outside the root.
    std::optional<std::filesystem::path> Resolve(const std::string& packagedPath) const;

private:
    std::filesystem::path root_;
    bool initialised_ = false;
};

}  // namespace sdk::packaged
