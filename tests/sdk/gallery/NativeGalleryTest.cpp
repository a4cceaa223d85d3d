// Albums on disk: saves appear whole, never replace one another, answer on the main thread a frame later,
// and stay inside the gallery; picks come from the scenario's picker or the newest file.

#include "sdk/gallery/NativeGallery.h"

#include <gtest/gtest.h>

#include "engine/io/Files.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using sdk::gallery::NativeGallery;

// Runs the gallery's static functions against a temporary data folder and checks both the answer
// each callback receives and the files left on disk. Callbacks are queued for the main thread, so
// a test makes its call, runs one frame and only then looks at the variables its lambda filled in.
// The picker is static and outlives a test, which is why the fixture clears it on destruction;
// without that, a later test would get this test's choice instead of the newest file.
class NativeGalleryTest : public testing_support::EngineTest {
protected:
    ~NativeGalleryTest() override { NativeGallery::SetPicker({}); }
};

// Both saves are requested before a frame runs, so the second has to find a free name while the
// first is still unanswered.
TEST_F(NativeGalleryTest, TwoPhotosUnderOneNameBothSurviveAndAnswerOnTheNextFrame) {
    std::vector<std::string> saved;
    auto remember = [&](bool success, const std::string& path) {
        EXPECT_TRUE(success);
        saved.push_back(path);
    };
    NativeGallery::SaveImageToGallery("first", "Images", "2024_3_5_9_7_2_45.png", remember);
    NativeGallery::SaveImageToGallery("second", "Images", "2024_3_5_9_7_2_45.png", remember);
    EXPECT_TRUE(saved.empty()) << "completions wait for the main thread's queue";
    player().RunFrames(1);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(fs::path(saved[0]).filename(), "2024_3_5_9_7_2_45.png");
    // The counter goes before the extension, so the file keeps its type.
    EXPECT_EQ(fs::path(saved[1]).filename(), "2024_3_5_9_7_2_45 (1).png");
    EXPECT_EQ(engine::ReadFileBytes(saved[0]), "first");
    EXPECT_EQ(engine::ReadFileBytes(saved[1]), "second");
    EXPECT_EQ(fs::path(saved[0]).parent_path(), dataDir() / "Gallery" / "Images");
    // Exactly two entries means that whatever a save writes on the way to its final name is gone
    // by now.
    EXPECT_EQ(NativeGallery::Files("Images").size(), 2u) << "no temporary file is left in the album";
}

TEST_F(NativeGalleryTest, AVideoIsMovedIntoItsAlbumAndAMissingOneFails) {
    const fs::path recording = dataDir() / "recording.mp4";
    ASSERT_TRUE(engine::WriteFileAtomically(recording, "mp4 bytes"));
    bool ok = false;
    std::string where;
    NativeGallery::SaveVideoToGallery(recording, "Videos", "Vellora_2024_3_5_9_7_2_45.mp4",
                                      [&](bool success, const std::string& path) {
                                          ok = success;
                                          where = path;
                                      });
    player().RunFrames(1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(engine::ReadFileBytes(where), "mp4 bytes");
    // The source must disappear, which tells a move from a copy.
    EXPECT_FALSE(fs::exists(recording));

    bool answered = false;
    // The first save moved the recording away, so the same path now serves as the missing file.
    NativeGallery::SaveVideoToGallery(recording, "Videos", "again.mp4",
                                      [&](bool success, const std::string&) {
                                          // Without this flag the test would pass even if the
                                          // callback never ran, because the expectation inside it
                                          // would simply be skipped.
                                          answered = true;
                                          EXPECT_FALSE(success);
                                      });
    player().RunFrames(1);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(log_.ContainsSubstring("NativeGallery: video not saved"));
}

TEST_F(NativeGalleryTest, NamesThatReachOutsideTheirAlbumAreRefused) {
    // Covers a parent step in the name, one in the album, a separator inside the name, a name that
    // is only "..", and an empty album.
    for (const auto& [album, name] :
         std::vector<std::pair<std::string, std::string>>{{"Images", "../escape.png"},
                                                          {"../Images", "a.png"},
                                                          {"Images", "a/b.png"},
                                                          {"Images", ".."},
                                                          {"", "a.png"}}) {
        // Starts as true so that a callback that never runs fails the check below.
        bool success = true;
        NativeGallery::SaveImageToGallery("x", album, name, [&](bool s, const std::string&) { success = s; });
        player().RunFrames(1);
        EXPECT_FALSE(success) << album << " / " << name;
    }
    // From Gallery/Images, "../escape.png" would land in Gallery; resolved against Gallery itself
    // it would land in the data folder. Both places are checked.
    EXPECT_FALSE(fs::exists(dataDir() / "escape.png"));
    EXPECT_FALSE(fs::exists(dataDir() / "Gallery" / "escape.png"));
}

TEST_F(NativeGalleryTest, ASymlinkedAlbumOrGalleryIsNotFollowed) {
    const fs::path elsewhere = dataDir() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(dataDir() / "Gallery");
    // The link sits where the album belongs but leads out of the gallery, so following it would
    // write a.png into the other folder.
    fs::create_directory_symlink(elsewhere, dataDir() / "Gallery" / "Images");
    bool success = true;
    NativeGallery::SaveImageToGallery("x", "Images", "a.png",
                                      [&](bool s, const std::string&) { success = s; });
    player().RunFrames(1);
    EXPECT_FALSE(success);
    EXPECT_TRUE(log_.ContainsSubstring("is a symbolic link"));

    // Removing a symbolic link deletes the link and not its target, so the outside folder stays
    // for the second half. Gallery can then be removed only because it is empty: fs::remove throws
    // on a folder with content.
    fs::remove(dataDir() / "Gallery" / "Images");
    fs::remove(dataDir() / "Gallery");
    fs::create_directory_symlink(elsewhere, dataDir() / "Gallery");
    // Set back to true, since the first refusal left it false and would make the next check pass
    // by itself.
    success = true;
    NativeGallery::SaveImageToGallery("x", "Images", "a.png",
                                      [&](bool s, const std::string&) { success = s; });
    player().RunFrames(1);
    EXPECT_FALSE(success);
    // One check at the end covers both attempts, as both links led to this folder.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(NativeGalleryTest, PicksComeFromThePickerOrTheNewestFileOfThatKind) {
    NativeGallery::SaveImageToGallery("old", "Images", "a.png");
    NativeGallery::SaveImageToGallery("movie", "Videos", "b.mp4");
    std::string picked = "unset";
    // No picker is set yet, so the newest file is used. The video was saved last, but only images
    // count for this request.
    NativeGallery::GetImageFromGallery([&](const std::string& path) { picked = path; });
    player().RunFrames(1);
    EXPECT_EQ(fs::path(picked).filename(), "a.png");

    // This picker declines videos and answers any other kind with a fixed path.
    NativeGallery::SetPicker([](NativeGallery::PickKind kind) -> std::optional<fs::path> {
        if (kind == NativeGallery::PickKind::Video) return std::nullopt;
        return fs::path("/chosen.png");
    });
    NativeGallery::GetVideoFromGallery([&](const std::string& path) { picked = path; });
    player().RunFrames(1);
    // An empty path reports that nothing was picked. The saved b.mp4 is not used instead: once a
    // picker is set, its refusal is final. The earlier value was a.png's path, so the change also
    // proves that the callback ran.
    EXPECT_EQ(picked, "") << "nothing picked";
    NativeGallery::GetMixedMediaFromGallery([&](const std::string& path) { picked = path; },
                                            NativeGallery::MediaType::Image);
    player().RunFrames(1);
    EXPECT_EQ(picked, "/chosen.png");
    // The extension is compared without regard to case.
    EXPECT_EQ(NativeGallery::GetMediaTypeOfFile("x.MP4"), NativeGallery::MediaType::Video);
    EXPECT_EQ(NativeGallery::GetMediaTypeOfFile("x.jpeg"), NativeGallery::MediaType::Image);
}

}  // namespace
