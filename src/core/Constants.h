#pragma once
// The fixed strings of the system: cloud paths, local file names, localization keys, homepage link
// keys and the photo album name.

namespace vellora {

struct Constants {
    // Cloud database and storage paths, and local marker file names.
    struct GFirebase {
        // This path and assetdirectory end without a slash, while homeUrl and the two appVersion
        // paths end with one. Code that appends a child name has to add the separator for the
        // first kind only.
        static constexpr const char* rootdirectory = "/newdata";
        static constexpr const char* assetdirectory = "/newdata/assets";
        static constexpr const char* appVersion_And = "/newdata/app_version/android/";
        static constexpr const char* appVersion_ios = "/newdata/app_version/ios/";
        static constexpr const char* homeUrl = "/newdata/app_menu/";
        static constexpr const char* storage_Assetbundle_Directory = "AssetBundles";
        // Begins and ends with a slash, like its ios twin. Placed after
        // storage_Assetbundle_Directory it reads "AssetBundles/2020_1_17/android/", and a file
        // name can follow directly.
        static constexpr const char* storage_Baseasset_And = "/2020_1_17/android/";
        static constexpr const char* storage_Baseasset_ios = "/2020_1_17/ios/";
        static constexpr const char* storage_ImageTargetListAOS = "TransformData/ImageTargetListAOS.json";
        static constexpr const char* storage_ImageTargetListIOS = "TransformData/ImageTargetListIOS.json";
        static constexpr const char* storage_ImageTargetTransformData_Directory = "TransformData";
        // Already contains the parent folder, as does the iOS value below, so it stands by itself
        // and is not a suffix for storage_ImageTargetTransformData_Directory.
        static constexpr const char* storage_ImageTargetTransformData_Directory_AOS = "TransformData/android";
        static constexpr const char* storage_ImageTargetTransformData_Directory_iOS = "TransformData/iOS";
        static constexpr const char* Storage_ImageTargetList = "ImageTargetList/ImageTargetListData.json";
        static constexpr const char* storage_Marker = "Markers/";
        static constexpr const char* REF_PATH = "markerData/markerList";
        // The same folder name as storage_Marker but without the closing slash, so a file name
        // such as MARKER_DATA_FILE_NAME needs a separator in between.
        static constexpr const char* DIR_NAME = "Markers";
        static constexpr const char* MARKER_DATA_FILE_NAME = "markerList.json";
    };

    // Row keys of the localization table.
    struct LanguageKey {
        // The order of these seven is not the region order: Seoul comes first here but is region
        // 5. Pick a key by region through confirmByRegion, and keep that array in step when a
        // region is added.
        static constexpr const char* confirm_seoul = "M_HD_CONFIRM";
        static constexpr const char* confirm_busan = "M_BS_CONFIRM";
        static constexpr const char* confirm_jeju = "M_JJ_CONFIRM";
        static constexpr const char* confirm_kimcheon = "M_KC_CONFIRM";
        static constexpr const char* confirm_singapor = "M_SP_CONFIRM";
        static constexpr const char* confirm_puket = "M_PK_CONFIRM";
        static constexpr const char* confirm_gyeonggi = "M_GY_CONFIRM";
        static constexpr const char* save_image = "POPUP_SAVE_IMAGE";
        static constexpr const char* save_video = "POPUP_SAVE_VIDEO";
        static constexpr const char* save_video_bg = "POPUP_SAVE_VIDEO_BG";
        // The permission texts come in pairs, one key per platform, so the caller has to choose
        // the one that fits the device.
        static constexpr const char* permission_media_android = "PERMISSION_NO_MEDIA_ANDROID";
        static constexpr const char* permission_media_ios = "PERMISSION_NO_MEDIA_IOS";
        static constexpr const char* permission_microphone_android = "PERMISSION_NO_AUDIO_ANDROID";
        static constexpr const char* permission_microphone_ios = "PERMISSION_NO_AUDIO_IOS";
        static constexpr const char* permission_camera_android = "PERMISSION_NO_CAMERA_ANDROID";
        static constexpr const char* permission_camera_ios = "PERMISSION_NO_CAMERA_IOS";
        static constexpr const char* country_korea = "KR_TITLE";
        static constexpr const char* country_singapor = "SP_TITLE";
        // Shares its PK prefix with confirm_puket, so a prefix alone does not tell a country key
        // from a region key.
        static constexpr const char* country_thailnd = "PK_TITLE";
        static constexpr const char* korea_seoul = "HD_TITLE";
        static constexpr const char* korea_busan = "BS_TITLE";
        static constexpr const char* korea_jeju = "JJ_TITLE";
        static constexpr const char* korea_kimcheon = "KC_TITLE";
        static constexpr const char* korea_gyeonggi = "GY_TITLE";
        static constexpr const char* photo_button = "M_PHOTO_BUTTON";
        static constexpr const char* video_button = "M_VIDEO_BUTTON";
        static constexpr const char* exit_popup = "M_EXIT_POPUP";
        static constexpr const char* less_than_minimum_time = "LESS_THAN_MINIMUM_TIME";
        // The confirmation key of each branch: MuseumBranch::confirmKey (core/Museum.h).
    };

    // Keys of the homepage links record.
    struct Homepage {
        static constexpr const char* instagram = "url_instagram";
        static constexpr const char* facebook = "url_facebook";
        static constexpr const char* twitter = "url_twitter";
        static constexpr const char* origin = "url_homepage";
    };

    struct BasePath {
        static constexpr const char* photoalbum = "Vellora";
    };
};

}  // namespace vellora
