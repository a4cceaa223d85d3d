// The Android stand-in: permission answers on the main thread, the OS description, the intents.

#include <gtest/gtest.h>

#include "sdk/android/AndroidPlatform.h"
#include "tests/support/EngineFixture.h"

namespace {

using sdk::android::AndroidPlatform;
using sdk::android::PermissionState;

class AndroidPlatformTest : public testing_support::EngineTest {};

// One request covers three outcomes: camera is denied by the table, the microphone is denied for
// good, and media has a queued answer that differs from the table.
TEST_F(AndroidPlatformTest, RequestsAnswerOnTheMainThreadNextFrameAsTheTableAndQueuedAnswersSay) {
    const std::string camera = "android.permission.CAMERA", mic = "android.permission.RECORD_AUDIO",
                      media = "android.permission.READ_MEDIA_IMAGES";
    EXPECT_TRUE(AndroidPlatform::HasUserAuthorizedPermission(camera)) << "nothing withholds it on a desktop";
    AndroidPlatform::SetPermission(camera, PermissionState::Denied);
    AndroidPlatform::SetPermission(mic, PermissionState::DeniedForever);
    AndroidPlatform::SetPermission(media, PermissionState::Denied);
    // The queued answer wins over the Denied set above, and the grant lasts: the permission reads
    // as authorized after the request.
    AndroidPlatform::SetAnswer(media, PermissionState::Granted);
    std::vector<std::string> answers;
    sdk::android::PermissionCallbacks cb;
    cb.PermissionGranted = [&](const std::string& n) { answers.push_back("granted " + n); };
    cb.PermissionDenied = [&](const std::string& n) { answers.push_back("denied " + n); };
    cb.PermissionDeniedAndDontAskAgain = [&](const std::string& n) { answers.push_back("never " + n); };
    AndroidPlatform::RequestUserPermissions({camera, mic, media}, cb);
    // No callback may run inside the request call itself.
    EXPECT_TRUE(answers.empty()) << "answers come on a later frame";
    player().RunFrames(1);
    // Answers arrive in the order the permissions were requested, all within one frame.
    EXPECT_EQ(answers, (std::vector<std::string>{"denied " + camera, "never " + mic, "granted " + media}));
    EXPECT_TRUE(AndroidPlatform::HasUserAuthorizedPermission(media));
    // The count is per permission and not per call, so one call with three names gives 3.
    EXPECT_EQ(AndroidPlatform::RequestCount(), 3);
    EXPECT_EQ(AndroidPlatform::RequestCount(camera), 1);
}

TEST_F(AndroidPlatformTest, ApiLevelIsASettingAndTheOsDescriptionCarriesIt) {
    EXPECT_EQ(AndroidPlatform::ApiLevel(), 33);
    const std::string os = AndroidPlatform::OperatingSystem();
    // Takes three characters after the first hyphen. The trailing space shows that the number ends
    // there, so 330 would not pass for 33.
    EXPECT_EQ(os.substr(os.find('-') + 1, 3), "33 ");
    AndroidPlatform::SetApiLevel(32);
    // Read again after the change, because os holds the earlier text.
    const std::string older = AndroidPlatform::OperatingSystem();
    EXPECT_EQ(older.substr(older.find('-') + 1, 3), "32 ");
}

TEST_F(AndroidPlatformTest, IntentsOpenWithTheDesktopOpenerAndEveryPlayerStartsAfresh) {
    EXPECT_TRUE(AndroidPlatform::OpenAppSettings());
    EXPECT_TRUE(AndroidPlatform::OpenGalleryApp());
    // An assertion, since the next line indexes the list.
    ASSERT_EQ(player().application().openedUrls.size(), 2u);
    EXPECT_EQ(player().application().openedUrls[0], "file://" + (dataDir() / "settings.json").string());
    EXPECT_EQ(AndroidPlatform::settingsOpenCount(), 1);
    AndroidPlatform::SetPermission("x", PermissionState::Denied);
    // Constructing a second player while the fixture's own is still alive resets the shared
    // platform state: the settings count returns from 1 to 0 and the denial of x is forgotten.
    engine::Player next;
    EXPECT_EQ(AndroidPlatform::settingsOpenCount(), 0);
    EXPECT_TRUE(AndroidPlatform::HasUserAuthorizedPermission("x"));
}

}  // namespace
