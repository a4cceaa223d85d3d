// The fixed strings every subsystem shares: one row per constant, with the value the cloud, the files and
// the localization table were made with.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "core/Constants.h"
#include "core/Museum.h"

namespace {

using vellora::Constants;

// The actual value is a std::string so that EXPECT_EQ compares text. With a const char* on both
// sides it would compare the two addresses, and equal strings could fail.
struct Row {
    const char* name;
    std::string actual;
    const char* expected;
};

// Builds one row from a group and a field. VELLORA_CONSTANT(BasePath, photoalbum, "Vellora") gives
// the name "BasePath.photoalbum", made of three adjacent literals, then
// Constants::BasePath::photoalbum and the expected text. A field that is renamed or removed in the
// header stops the compilation here instead of failing at run time.
#define VELLORA_CONSTANT(group, field, value) \
    { #group "." #field, Constants::group::field, value }

// The rows are kept by hand and C++ can't list the members of a group, so a new constant is
// checked only once it has a row. The expected values are typed out as literals; taking them from
// the header would compare a constant with itself.
TEST(ConstantsTest, EveryConstantHoldsItsFixedValue) {
    // The comparison is exact, slashes included: rootdirectory starts with one, REF_PATH has none
    // at the front, and storage_Marker ends with one while DIR_NAME does not. The marker updater's
    // tests spell out "markerData/markerList", "Markers" and "markerList.json" on their own, so a
    // change to these values concerns both places.
    const std::vector<Row> rows = {
        VELLORA_CONSTANT(GFirebase, rootdirectory, "/newdata"),
        VELLORA_CONSTANT(GFirebase, assetdirectory, "/newdata/assets"),
        VELLORA_CONSTANT(GFirebase, appVersion_And, "/newdata/app_version/android/"),
        VELLORA_CONSTANT(GFirebase, appVersion_ios, "/newdata/app_version/ios/"),
        VELLORA_CONSTANT(GFirebase, homeUrl, "/newdata/app_menu/"),
        VELLORA_CONSTANT(GFirebase, storage_Assetbundle_Directory, "AssetBundles"),
        VELLORA_CONSTANT(GFirebase, storage_Baseasset_And, "/2020_1_17/android/"),
        VELLORA_CONSTANT(GFirebase, storage_Baseasset_ios, "/2020_1_17/ios/"),
        VELLORA_CONSTANT(GFirebase, storage_ImageTargetListAOS, "TransformData/ImageTargetListAOS.json"),
        VELLORA_CONSTANT(GFirebase, storage_ImageTargetListIOS, "TransformData/ImageTargetListIOS.json"),
        VELLORA_CONSTANT(GFirebase, storage_ImageTargetTransformData_Directory, "TransformData"),
        VELLORA_CONSTANT(GFirebase, storage_ImageTargetTransformData_Directory_AOS, "TransformData/android"),
        VELLORA_CONSTANT(GFirebase, storage_ImageTargetTransformData_Directory_iOS, "TransformData/iOS"),
        VELLORA_CONSTANT(GFirebase, Storage_ImageTargetList, "ImageTargetList/ImageTargetListData.json"),
        VELLORA_CONSTANT(GFirebase, storage_Marker, "Markers/"),
        VELLORA_CONSTANT(GFirebase, REF_PATH, "markerData/markerList"),
        VELLORA_CONSTANT(GFirebase, DIR_NAME, "Markers"),
        VELLORA_CONSTANT(GFirebase, MARKER_DATA_FILE_NAME, "markerList.json"),

        VELLORA_CONSTANT(LanguageKey, confirm_seoul, "M_HD_CONFIRM"),
        VELLORA_CONSTANT(LanguageKey, confirm_busan, "M_BS_CONFIRM"),
        VELLORA_CONSTANT(LanguageKey, confirm_jeju, "M_JJ_CONFIRM"),
        VELLORA_CONSTANT(LanguageKey, confirm_kimcheon, "M_KC_CONFIRM"),
        VELLORA_CONSTANT(LanguageKey, confirm_singapor, "M_SP_CONFIRM"),
        VELLORA_CONSTANT(LanguageKey, confirm_puket, "M_PK_CONFIRM"),
        VELLORA_CONSTANT(LanguageKey, confirm_gyeonggi, "M_GY_CONFIRM"),
        VELLORA_CONSTANT(LanguageKey, save_image, "POPUP_SAVE_IMAGE"),
        VELLORA_CONSTANT(LanguageKey, save_video, "POPUP_SAVE_VIDEO"),
        VELLORA_CONSTANT(LanguageKey, save_video_bg, "POPUP_SAVE_VIDEO_BG"),
        VELLORA_CONSTANT(LanguageKey, permission_media_android, "PERMISSION_NO_MEDIA_ANDROID"),
        VELLORA_CONSTANT(LanguageKey, permission_media_ios, "PERMISSION_NO_MEDIA_IOS"),
        VELLORA_CONSTANT(LanguageKey, permission_microphone_android, "PERMISSION_NO_AUDIO_ANDROID"),
        VELLORA_CONSTANT(LanguageKey, permission_microphone_ios, "PERMISSION_NO_AUDIO_IOS"),
        VELLORA_CONSTANT(LanguageKey, permission_camera_android, "PERMISSION_NO_CAMERA_ANDROID"),
        VELLORA_CONSTANT(LanguageKey, permission_camera_ios, "PERMISSION_NO_CAMERA_IOS"),
        VELLORA_CONSTANT(LanguageKey, country_korea, "KR_TITLE"),
        VELLORA_CONSTANT(LanguageKey, country_singapor, "SP_TITLE"),
        VELLORA_CONSTANT(LanguageKey, country_thailnd, "PK_TITLE"),
        VELLORA_CONSTANT(LanguageKey, korea_seoul, "HD_TITLE"),
        VELLORA_CONSTANT(LanguageKey, korea_busan, "BS_TITLE"),
        VELLORA_CONSTANT(LanguageKey, korea_jeju, "JJ_TITLE"),
        VELLORA_CONSTANT(LanguageKey, korea_kimcheon, "KC_TITLE"),
        VELLORA_CONSTANT(LanguageKey, korea_gyeonggi, "GY_TITLE"),
        VELLORA_CONSTANT(LanguageKey, photo_button, "M_PHOTO_BUTTON"),
        VELLORA_CONSTANT(LanguageKey, video_button, "M_VIDEO_BUTTON"),
        VELLORA_CONSTANT(LanguageKey, exit_popup, "M_EXIT_POPUP"),
        VELLORA_CONSTANT(LanguageKey, less_than_minimum_time, "LESS_THAN_MINIMUM_TIME"),

        VELLORA_CONSTANT(Homepage, instagram, "url_instagram"),
        VELLORA_CONSTANT(Homepage, facebook, "url_facebook"),
        VELLORA_CONSTANT(Homepage, twitter, "url_twitter"),
        VELLORA_CONSTANT(Homepage, origin, "url_homepage"),

        VELLORA_CONSTANT(BasePath, photoalbum, "Vellora"),
    };
    for (const Row& row : rows) {
        // EXPECT lets the loop go on, so one run reports each wrong constant. The name is added
        // because all rows fail at the same source line.
        EXPECT_EQ(row.actual, row.expected) << row.name;
    }
}

#undef VELLORA_CONSTANT

// The position in the branch table is the region index, so moving or inserting a branch shifts the
// keys after it. The order differs from the rows above, where Seoul comes first: here Seoul is 5
// and its key is M_HD_CONFIRM.
TEST(ConstantsTest, ConfirmationKeysAreOrderedByRegionIndex) {
    // 0 Busan, 1 Jeju, 2 Singapore, 3 Phuket, 4 Kimcheon, 5 Seoul, 6 Gyeonggi: the order of the AR groups.
    const std::vector<std::string> expected = {"M_BS_CONFIRM", "M_JJ_CONFIRM", "M_SP_CONFIRM", "M_PK_CONFIRM",
                                               "M_KC_CONFIRM", "M_HD_CONFIRM", "M_GY_CONFIRM"};
    const auto branches = vellora::Museum::Branches();
    // Has to be fatal, because the loop below indexes the branches by the length of the expected
    // list and would read past the end of a shorter table.
    ASSERT_EQ(branches.size(), expected.size());
    for (std::size_t region = 0; region < expected.size(); ++region) {
        // Converted to std::string so that the text is compared, and the region number tells which
        // entry is out of place.
        EXPECT_EQ(std::string(branches[region].confirmKey), expected[region]) << "region " << region;
    }
}

}  // namespace
