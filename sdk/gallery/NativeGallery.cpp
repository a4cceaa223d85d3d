/*
 * Keeps a media gallery as plain folders on disk: an album is one folder below a root, and a
 * picture or video is one file in it. Saving checks the album first, then hands the file to the
 * NewFile helpers. Picking asks an installed picker or else takes the newest matching file. Both
 * do their disk work on the calling thread and post only the callback to the main thread. The root
 * override and the picker are process-wide state, read again on each use.
 */
#include "sdk/gallery/NativeGallery.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/tasks/MainThread.h"
#include "sdk/gallery/detail/NewFile.h"

namespace sdk::gallery {

namespace fs = std::filesystem;

namespace {

// Function-local, so it is constructed on first use and also works from another file's static
// initialiser. Empty means the default folder.
std::optional<fs::path>& RootOverride() {
    static std::optional<fs::path> root;
    return root;
}

NativeGallery::Picker& CurrentPicker() {
    static NativeGallery::Picker picker;
    return picker;
}

// An album is one folder below the root: a name with a slash or ".." would reach elsewhere.
bool IsAlbumName(const std::string& album) {
    // The order matters: front() is undefined on an empty string, so this relies on the name check
    // having refused one. A leading dot is refused as well, so ".cache" is no album.
    return detail::IsPlainFileName(album) && album.front() != '.';
}

// The album's folder, or nullopt and why: a symbolic link as the gallery or the album would put the
// visitor's pictures wherever it points.
std::optional<fs::path> AlbumFolder(const fs::path& root, const std::string& album, std::string* error) {
    if (!IsAlbumName(album)) {
        *error = "not an album name: '" + album + "'";
        return std::nullopt;
    }
    // symlink_status looks at the last component of a path without following it, so the root needs
    // a check of its own besides root / album. A folder that doesn't exist yet is not a link and
    // passes.
    for (const fs::path& folder : {root, root / album}) {
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(folder, ec))) {
            *error = folder.string() + " is a symbolic link";
            return std::nullopt;
        }
    }
    return root / album;
}

void Complete(NativeGallery::MediaSaveCallback callback, bool success, std::string path) {
    if (!callback) return;
    // The closure owns the callback and the path, since the caller's frame is gone by the time it
    // runs.
    engine::MainThread::Post(
        [callback = std::move(callback), success, path = std::move(path)] { callback(success, path); });
}

void Picked(NativeGallery::MediaPickCallback callback, std::optional<fs::path> path) {
    if (!callback) return;
    // No pick reaches the callback as an empty string.
    engine::MainThread::Post(
        [callback = std::move(callback), path = path ? path->string() : std::string()] { callback(path); });
}

bool Matches(NativeGallery::PickKind kind, NativeGallery::MediaType type) {
    switch (kind) {
        case NativeGallery::PickKind::Image:
            return type == NativeGallery::MediaType::Image;
        case NativeGallery::PickKind::Video:
            return type == NativeGallery::MediaType::Video;
        case NativeGallery::PickKind::ImageOrVideo:
            return type == NativeGallery::MediaType::Image || type == NativeGallery::MediaType::Video;
    }
    return false;
}

std::optional<fs::path> Pick(NativeGallery::PickKind kind) {
    // An installed picker decides alone: when it returns nullopt, the gallery is not searched.
    if (CurrentPicker()) return CurrentPicker()(kind);
    std::optional<fs::path> newest;
    // Only a placeholder: the file clock's epoch may lie later than real file times, so the first
    // match is taken through !newest, not by comparison.
    fs::file_time_type newestTime{};
    std::error_code ec;
    // With ec, a root that can't be opened gives an end iterator, so a missing gallery yields
    // nullopt.
    for (const auto& item : fs::recursive_directory_iterator(NativeGallery::root(), ec)) {
        if (!item.is_regular_file() || item.path().filename().string().starts_with(".")) continue;
        if (!Matches(kind, NativeGallery::GetMediaTypeOfFile(item.path()))) continue;
        const auto time = item.last_write_time(ec);
        // On equal times the first one met stays: of files met with times 5, 9 and 9, the second
        // wins.
        if (!newest || time > newestTime) {
            newest = item.path();
            newestTime = time;
        }
    }
    return newest;
}

}  // namespace

fs::path NativeGallery::root() {
    return RootOverride() ? *RootOverride() : engine::Application::persistentDataPath() / "Gallery";
}

void NativeGallery::SetRoot(std::optional<fs::path> root) {
    RootOverride() = std::move(root);
}

// Granted is returned whatever happens; only the callback and the log tell of a failure. A refused
// album skips the write and leaves its reason in error.
NativeGallery::Permission NativeGallery::SaveImageToGallery(std::string_view bytes, const std::string& album,
                                                            const std::string& filename,
                                                            MediaSaveCallback callback) {
    std::string error;
    std::optional<fs::path> saved;
    if (const auto folder = AlbumFolder(root(), album, &error)) {
        saved = detail::WriteNewFile(*folder, filename, bytes, &error);
    }
    if (!saved) engine::Debug::LogError("NativeGallery: image not saved: " + error);
    Complete(std::move(callback), saved.has_value(), saved ? saved->string() : std::string());
    return Permission::Granted;
}

NativeGallery::Permission NativeGallery::SaveVideoToGallery(const fs::path& existingMediaPath,
                                                            const std::string& album,
                                                            const std::string& filename,
                                                            MediaSaveCallback callback) {
    std::string error;
    std::optional<fs::path> saved;
    if (const auto folder = AlbumFolder(root(), album, &error)) {
        // Reached only once the album is accepted, so a bad album name leaves the source file
        // where it was.
        saved = detail::MoveToNewFile(existingMediaPath, *folder, filename, &error);
    }
    if (!saved) engine::Debug::LogError("NativeGallery: video not saved: " + error);
    Complete(std::move(callback), saved.has_value(), saved ? saved->string() : std::string());
    return Permission::Granted;
}

NativeGallery::Permission NativeGallery::GetImageFromGallery(MediaPickCallback callback, const std::string&,
                                                             const std::string&) {
    // The search is finished before this returns; only the callback comes later.
    Picked(std::move(callback), Pick(PickKind::Image));
    return Permission::Granted;
}

NativeGallery::Permission NativeGallery::GetVideoFromGallery(MediaPickCallback callback, const std::string&,
                                                             const std::string&) {
    Picked(std::move(callback), Pick(PickKind::Video));
    return Permission::Granted;
}

// The requested media types are ignored: images and videos are considered, audio is not.
NativeGallery::Permission NativeGallery::GetMixedMediaFromGallery(MediaPickCallback callback, MediaType,
                                                                  const std::string&) {
    Picked(std::move(callback), Pick(PickKind::ImageOrVideo));
    return Permission::Granted;
}

NativeGallery::MediaType NativeGallery::GetMediaTypeOfFile(const fs::path& path) {
    std::string extension = path.extension().string();
    // "Photo.JPG" becomes ".jpg" and counts as an image. The unsigned char parameter is needed
    // because tolower is undefined for negative values, which bytes above 127 can be as plain
    // char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png" || extension == ".jpg" || extension == ".jpeg") return MediaType::Image;
    if (extension == ".mp4" || extension == ".mov" || extension == ".webm") return MediaType::Video;
    if (extension == ".wav" || extension == ".ogg" || extension == ".flac" || extension == ".mp3")
        return MediaType::Audio;
    return MediaType::Unknown;
}

// An empty picker brings back the choice of the newest file.
void NativeGallery::SetPicker(Picker picker) {
    CurrentPicker() = std::move(picker);
}

// A refused name and a missing folder both give an empty list. Only files directly in the album
// are listed, not those in subfolders.
std::vector<fs::path> NativeGallery::Files(const std::string& album) {
    std::vector<fs::path> files;
    if (!IsAlbumName(album)) return files;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(root() / album, ec)) {
        if (item.is_regular_file() && !item.path().filename().string().starts_with("."))
            files.push_back(item.path());
    }
    // Directory order is unspecified; sorting by path makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace sdk::gallery
