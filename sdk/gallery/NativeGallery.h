#pragma once
// NativeGallery: the device gallery on a desktop. Albums are folders under <data dir>/Gallery
// ("Images", "Videos", "Quenta", ...); a saved file appears there whole or not at all, and a name that is
// taken already gets a numeric suffix ("2024_3_5_9_7_2_45 (1).png") instead of replacing the other file:
// two photos in one millisecond share a name.
//
// Picking media asks a picker that scenarios and tests set (SetPicker); without one, the newest file of
// the albums of that kind is picked, as a visitor in the window would most often mean.
//
// Ownership: static facade, no state but the picker and the album root. Thread safety: main thread;
// completions are posted to the main thread (engine::MainThread), never run inside the call.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::gallery {

class NativeGallery {
public:
    enum class Permission { Denied = 0, Granted = 1, ShouldAsk = 2 };
    enum class MediaType { Unknown = 0, Image = 1, Audio = 2, Video = 4 };
    enum class PickKind { Image, Video, ImageOrVideo };

    using MediaSaveCallback = std::function<void(bool success, const std::string& path)>;
    using MediaPickCallback = std::function<void(const std::string& path)>;  // empty: nothing picked
    using Picker = std::function<std::optional<std::filesystem::path>(PickKind kind)>;

    // The gallery plugin's media-picker fragment flag; the desktop has one gallery app.
    static inline bool useDefaultGalleryApp = false;

    // <data dir>/Gallery unless set (tests point it elsewhere).
    static std::filesystem::path root();
    static void SetRoot(std::optional<std::filesystem::path> root);

    static Permission SaveImageToGallery(std::string_view bytes, const std::string& album,
                                         const std::string& filename, MediaSaveCallback callback = {});
    // Moves the file into the album when it can (same disk), else copies it; the source is gone either way
    // once the save succeeded.
    static Permission SaveVideoToGallery(const std::filesystem::path& existingMediaPath,
                                         const std::string& album, const std::string& filename,
                                         MediaSaveCallback callback = {});

    static Permission GetImageFromGallery(MediaPickCallback callback, const std::string& title = {},
                                          const std::string& mime = "image/*");
    static Permission GetVideoFromGallery(MediaPickCallback callback, const std::string& title = {},
                                          const std::string& mime = "video/*");
    static Permission GetMixedMediaFromGallery(MediaPickCallback callback, MediaType mediaTypes,
                                               const std::string& title = {});
    static bool CanSelectMultipleMediaTypesFromGallery() { return true; }
    static MediaType GetMediaTypeOfFile(const std::filesystem::path& path);

    static void SetPicker(Picker picker);  // empty: the newest file of the matching albums

    // The files of an album, oldest first (by name within one second).
    static std::vector<std::filesystem::path> Files(const std::string& album);
};

}  // namespace sdk::gallery
