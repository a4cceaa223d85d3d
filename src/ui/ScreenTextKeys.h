#pragma once
// ScreenTextKeys: localization keys of the screen's own notices (beyond those of Constants::LanguageKey),
// each with the English text shown when a table from an older cloud lacks the key.

namespace vellora::ScreenTextKeys {

struct Key {
    const char* key;
    const char* fallback;
};

inline constexpr Key kPhotoNotSaved{"POPUP_SAVE_IMAGE_FAILED", "The photo could not be saved."};
inline constexpr Key kVideoNotSaved{"POPUP_SAVE_VIDEO_FAILED", "The video could not be saved."};
inline constexpr Key kCameraStopped{"CAMERA_STOPPED", "The camera stopped."};
inline constexpr Key kPointAtPicture{"HINT_POINT_CAMERA", "Point the camera at an exhibit's picture"};
inline constexpr Key kChooseBranchTitle{"SELECT_MUSEUM_TITLE", "Choose your museum"};
inline constexpr Key kChooseBranchHint{"SELECT_MUSEUM_HINT", "Tap the museum you are visiting."};

}  // namespace vellora::ScreenTextKeys
