// The capture object on the real headless renderer, recorder and gallery, in simulated time: photos of
// the capture camera alone at the screen's size, videos decoded with FFmpeg, the minimum and maximum
// lengths, and one recording however often it is asked for.

#include "capture/ARCameraShot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/io/Files.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/UiCommands.h"
#include "engine/services/Screen.h"
#include "sdk/gallery/NativeGallery.h"
#include "sdk/recorder/MP4Recorder.h"
#include "support/Mp4Decode.h"

namespace {

namespace fs = std::filesystem;
using engine::Color;
using sdk::gallery::NativeGallery;
using vellora::ARCameraShot;
using vellora::eToastErrorType;

// Drives one capture object through photos and recordings and judges it by the files in the
// gallery, the events it raises and its log. SetUp gives it a 64x64 screen, a camera on a red quad
// over black and a clock tied to simulated time, and its three events feed the counters and the
// failure list. A recording test calls SetIsSave(true), moves the scene on with Frames, calls
// SetIsSave(false) and waits in UntilIdle, because IsRecording can stay true after the stop while
// the file is finished. A photo needs only a few frames after ScreenShot.
class ARCameraShotTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        engine::Screen::SetResolution(64, 64);
        camera_ = MakeCamera(Color(0, 0, 0, 1));
        MakeQuad("Content", Mat("Mobile/Unlit (Supports Lightmap)", Color::red()), 3.0f, 1.0f);
        auto* go = engine::GameObject::Create("ARCameraShot");
        shot_ = go->AddComponent<ARCameraShot>();
        shot_->screenshotCam = engine::Ref(camera_);
        // The wall clock follows the simulated one from a fixed local moment.
        shot_->now = [this] {
            // Simulated seconds are a double and are cast to the clock's own tick: 1.5 s into the
            // test, now gives base_ plus 1500 ms.
            return base_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(player().time().unscaledTime));
        };
        shot_->SaveCompleted().Add([this] { ++completed_; });
        shot_->SaveFailed().Add([this](eToastErrorType why) { failures_.push_back(why); });
        shot_->RecordingCancel().Add([this] { ++cancelled_; });
        // The handlers are attached before this first frame, and each test then begins with an
        // object that has already been through one.
        player().RunFrames(1);
    }

    std::vector<fs::path> Album(const std::string& name) { return NativeGallery::Files(name); }

    // One app frame; the encoder (a real thread) catches up without the scene's time moving.
    void Step(double dt = 1.0 / 60) {
        player().RunFrames(1, dt);
        // A steady real clock is needed, since simulated time stands still during the wait. When
        // the 10 s run out the loop simply ends, and the test's later checks have to notice.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The recorder is asked for again on each pass, because there is none outside a recording.
        while (shot_->recorder() && shot_->recorder()->queuedFrames() > 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Frames(double seconds, double dt = 1.0 / 60) {
        // Rounds to whole frames: 3.0 s at 1/60 is 180 steps and 0.1 s is 6. Plain truncation
        // could lose a frame when the division lands just below a whole number.
        for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) Step(dt);
    }
    // False means the recording was still going when the limit ran out, so callers assert on the
    // result before they look at any file.
    bool UntilIdle() {
        return TickUntilReal([&] { return !shot_->IsRecording(); }, 60);
    }

    std::shared_ptr<engine::AudioClip> Tone(double hz, float seconds) {
        auto clip = std::make_shared<engine::AudioClip>("tone", seconds, 48000, 1);
        // One channel at 48000 Hz, so 5 s of tone fill 240000 samples and a 660 Hz period spans
        // about 73 of them.
        clip->samples.resize(std::size_t(48000 * seconds));
        for (std::size_t i = 0; i < clip->samples.size(); ++i) {
            clip->samples[i] = 0.5f * float(std::sin(2 * std::numbers::pi * hz * double(i) / 48000));
        }
        return clip;
    }

    std::chrono::system_clock::time_point base_ =
        std::chrono::system_clock::from_time_t(1'700'000'000) + std::chrono::milliseconds(45);
    engine::Camera* camera_ = nullptr;
    ARCameraShot* shot_ = nullptr;
    int completed_ = 0, cancelled_ = 0;
    // Keeps the reason of each failure in order, so that a test can check both how many there were
    // and which.
    std::vector<eToastErrorType> failures_;
};

TEST_F(ARCameraShotTest, APhotoIsTheCaptureCameraAtTheScreensSizeWithoutTheScreenUi) {
    // A screen-space bar over the bottom quarter, drawn by the UI pass on the screen.
    renderer_->SetUiSource([](std::vector<engine::render::UiCommand>& out) {
        engine::render::UiCommand bar;
        bar.x = 0;
        bar.y = 0;
        bar.width = 64;
        bar.height = 16;
        bar.color = Color(0, 1, 0, 1);
        out.push_back(bar);
    });
    // The bar's y and GetPixel's y count from opposite edges: a bar over 0 to 16 covers pixel rows
    // 48 to 63, so row 60 lies inside it. Unless the bar is seen here, its absence from the photo
    // would prove nothing.
    ASSERT_TRUE(render_test::Near(RenderTest::Frame()->GetPixel(32, 60), 0, 255, 0))
        << "the screen shows the bar";

    shot_->ScreenShot();
    EXPECT_TRUE(log_.Contains("스크린샷 저장"));
    EXPECT_EQ(completed_, 0) << "the photo waits for the end of the frame";
    player().RunFrames(2);
    EXPECT_EQ(completed_, 1);
    const auto photos = Album("Images");
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].extension(), ".png");
    // Exactly four characters come before the first underscore of the name.
    EXPECT_EQ(photos[0].filename().string().find('_'), 4u) << photos[0];
    engine::Texture2D photo(1, 1);
    ASSERT_TRUE(photo.LoadImage(engine::ReadFileBytes(photos[0]).value_or("")));
    EXPECT_EQ(photo.width(), 64);
    EXPECT_EQ(photo.height(), 64);
    EXPECT_TRUE(render_test::Near(photo.GetPixel(32, 32), 255, 0, 0)) << "the content is in the photo";
    // The same pixel that was green on the screen; here it shows the camera's black background, as
    // the quad does not reach this row.
    EXPECT_TRUE(render_test::Near(photo.GetPixel(32, 60), 0, 0, 0)) << "the screen's UI is not";
    // A target texture left on the camera would keep its picture off the screen after the photo.
    EXPECT_EQ(camera_->targetTexture, nullptr) << "the camera draws to the screen again";

    // The photo follows the screen, not the device it is drawn on.
    engine::Screen::SetResolution(96, 48);
    shot_->ScreenShot();
    player().RunFrames(2);
    const auto both = Album("Images");
    ASSERT_EQ(both.size(), 2u);
    engine::Texture2D wide(1, 1);
    // The order of the album's list is not relied on: whichever file is not the first photo is the
    // new one.
    ASSERT_TRUE(wide.LoadImage(engine::ReadFileBytes(both[0] == photos[0] ? both[1] : both[0]).value_or("")));
    EXPECT_EQ(wide.width(), 96);
    EXPECT_EQ(wide.height(), 48);
}

TEST_F(ARCameraShotTest, TwoPhotosInOneMillisecondBothSurvive) {
    // Stops the clock, so both photos are taken at the same moment and their names cannot differ
    // by time alone.
    shot_->now = [this] { return base_; };
    shot_->ScreenShot();
    shot_->ScreenShot();
    player().RunFrames(2);
    EXPECT_EQ(completed_, 2);
    const auto photos = Album("Images");
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_NE(photos[0], photos[1]);
    for (const fs::path& p : photos) EXPECT_GT(fs::file_size(p), 0u);
}

TEST_F(ARCameraShotTest, AThreeSecondRecordingIsH264AtThirtyFramesWithTheToneThatPlayed) {
    engine::AudioMixer mixer(player());
    // The mixer is what gives the video its sound track; the thirty-second test leaves it unset
    // and expects none.
    shot_->audioListener = &mixer;
    auto* speaker = engine::GameObject::Create("Speaker")->AddComponent<engine::AudioSource>();
    speaker->playOnAwake = false;
    // The tone is longer than the 3 s recording, so it sounds to the end of the video.
    speaker->clip = Tone(660, 5);
    speaker->Play();

    shot_->SetIsSave(true);
    EXPECT_TRUE(shot_->IsRecording());
    Frames(3.0);
    shot_->SetIsSave(false);
    ASSERT_TRUE(UntilIdle());
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(completed_, 1);
    EXPECT_EQ(cancelled_, 0);
    EXPECT_FALSE(shot_->IsSave());
    for (const char* line :
         {"SaveVideo Method --> Recording Start", "Record Method --> Start", "StopRecord Method End",
          "Record Method --> End", "StartRecording Method --> screen w: 64 ,screen h: 64",
          "StartRecording Method -- recoding w: 64 ,screen h: 64"}) {
        EXPECT_TRUE(log_.Contains(line)) << line;
    }
    EXPECT_TRUE(log_.ContainsSubstring("StopRecording Method --> Recording Path: "));

    const auto videos = Album("Videos");
    ASSERT_EQ(videos.size(), 1u);
    // A search that may match only at position 0 is a test for the prefix.
    EXPECT_EQ(videos[0].filename().string().rfind("Vellora_", 0), 0u) << videos[0];
    EXPECT_EQ(videos[0].extension(), ".mp4");
    const testing_support::DecodedMp4 mp4 = testing_support::DecodeMp4(videos[0].string());
    ASSERT_TRUE(mp4.opened);
    EXPECT_EQ(mp4.videoCodec, "h264");
    EXPECT_EQ(mp4.width, 64);
    EXPECT_EQ(mp4.height, 64);
    EXPECT_NEAR(mp4.frameRate, 30, 1);
    // The 180 scene frames at 60 per second become about 90 in the video, which is 3 s at 30 per
    // second, so the recorder must not take every scene frame.
    EXPECT_NEAR(mp4.videoFrames, 90, 3);
    EXPECT_EQ(mp4.audioCodec, "aac");
    EXPECT_NEAR(mp4.audioSeconds, 3.0, 0.15);
    // A sine crosses zero twice in each period, so half the crossings per second is its pitch:
    // 3960 crossings in 3.0 s give 660 Hz. A track of the right length but silent or at the wrong
    // speed fails here.
    EXPECT_NEAR(mp4.audioCrossings / 2.0 / mp4.audioSeconds, 660, 15);
    EXPECT_TRUE(fs::is_empty(dataDir() / "Recordings")) << "the recorder's file moved into the album";
}

TEST_F(ARCameraShotTest, ATooShortRecordingFailsAndWritesNothing) {
    shot_->SetIsSave(true);
    // Six frames, 0.1 s in all, which is below the minimum length.
    Frames(0.1);
    shot_->SetIsSave(false);
    ASSERT_TRUE(UntilIdle());
    ASSERT_EQ(failures_.size(), 1u);
    EXPECT_EQ(failures_[0], eToastErrorType::LessThanMinimumTime);
    EXPECT_EQ(completed_, 0);
    // A few more frames give a late save the chance to show up before the album is checked.
    player().RunFrames(5);
    EXPECT_TRUE(Album("Videos").empty());
    // The folder may never have been made, and is_empty throws on a missing path, so existence is
    // tested first.
    EXPECT_TRUE(!fs::exists(dataDir() / "Recordings") || fs::is_empty(dataDir() / "Recordings"));
    // The next recording starts afresh.
    shot_->SetIsSave(true);
    player().RunFrames(2);
    EXPECT_NE(shot_->recorder(), nullptr);
}

TEST_F(ARCameraShotTest, ARecordingLeftRunningStopsAtThirtySecondsAndIsSaved) {
    shot_->SetIsSave(true);
    // 885 frames end half a second before the limit; the 30 after them carry the recording past 30
    // s, at frame 900. Nothing in this test calls SetIsSave(false).
    Frames(29.5, 1.0 / 30);
    EXPECT_TRUE(shot_->IsSave());
    EXPECT_EQ(completed_, 0);
    Frames(1.0, 1.0 / 30);
    EXPECT_FALSE(shot_->IsSave()) << "stopped by itself";
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(completed_, 1) << "saved, once the gallery holds it";
    const auto videos = Album("Videos");
    ASSERT_EQ(videos.size(), 1u);
    const testing_support::DecodedMp4 mp4 = testing_support::DecodeMp4(videos[0].string());
    EXPECT_EQ(mp4.videoCodec, "h264");
    EXPECT_TRUE(mp4.audioCodec.empty()) << "no mixer, no sound track";
    EXPECT_NEAR(mp4.videoSeconds, 30.0, 0.3);
}

TEST_F(ARCameraShotTest, AskingTwiceStartsOneRecording) {
    // Two requests come before any frame has run and a third after one, so both a start still
    // pending and a recording under way must ignore a repeat.
    shot_->SetIsSave(true);
    shot_->SetIsSave(true);
    player().RunFrames(1);
    shot_->SetIsSave(true);
    Frames(1.0);
    EXPECT_EQ(log_.Count("SaveVideo Method --> Recording Start"), 1u);
    shot_->SetIsSave(false);
    ASSERT_TRUE(UntilIdle());
    EXPECT_EQ(completed_, 1);
    EXPECT_EQ(Album("Videos").size(), 1u);
}

// Every capture that fails says so to the visitor (a failure, never "saved") and logs why; nothing
// lands in the album.
TEST_F(ARCameraShotTest, ACaptureThatFailsIsReportedAsAFailureWithItsReason) {
    struct Case {
        const char* name;
        bool video;
        std::function<void()> arrange;
        const char* line;
    };
    // Each case breaks one thing and names the log line it must cause. The gallery cases write a
    // plain file where the album's folder belongs, so the album cannot be created there.
    const Case cases[] = {
        {"a photo with no capture camera", false, [this] { shot_->screenshotCam = nullptr; },
         "[ARCameraShot] photo not taken: nothing could draw the capture camera"},
        {"a photo the gallery refuses", false,
         [] { ASSERT_TRUE(engine::WriteFileAtomically(NativeGallery::root() / "Images", "not a folder")); },
         "[ARCameraShot] the gallery did not take the photo"},
        {"a video with no capture camera", true, [this] { shot_->screenshotCam = nullptr; },
         "SaveVideo Failed : no capture camera"},
        {"a video the gallery refuses", true,
         [] { ASSERT_TRUE(engine::WriteFileAtomically(NativeGallery::root() / "Videos", "not a folder")); },
         "[ARCameraShot] the gallery did not take the video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the case before: the camera is put back and the gallery is removed with its
        // blocking file. The error code keeps remove_all from throwing.
        shot_->screenshotCam = engine::Ref(camera_);
        std::error_code ec;
        fs::remove_all(NativeGallery::root(), ec);
        log_.Clear();
        failures_.clear();
        completed_ = cancelled_ = 0;
        c.arrange();
        if (c.video) {
            shot_->SetIsSave(true);
            // One second is long enough for a recording to be saved, as the test above shows, so
            // the length is not what makes this one fail.
            Frames(1.0);
            shot_->SetIsSave(false);
            ASSERT_TRUE(UntilIdle());
        } else {
            shot_->ScreenShot();
            player().RunFrames(3);
        }
        EXPECT_EQ(completed_, 0) << "never told saved";
        // A failed capture may be reported by SaveFailed or by RecordingCancel; the sum demands
        // exactly one report, so neither silence nor a double message passes.
        EXPECT_EQ(failures_.size() + std::size_t(cancelled_), 1u) << "told once that it failed";
        EXPECT_TRUE(log_.Contains(c.line));
        EXPECT_TRUE(Album(c.video ? "Videos" : "Images").empty());
        EXPECT_FALSE(shot_->IsRecording());
    }
}

TEST_F(ARCameraShotTest, StoppingWithNoRecorderIsIgnored) {
    // Stopping is asked for before any recording was started, and must neither start one nor
    // report a failure.
    shot_->SetIsSave(false);
    player().RunFrames(2);
    EXPECT_FALSE(shot_->IsSave());
    EXPECT_FALSE(shot_->IsRecording());
    EXPECT_TRUE(failures_.empty());
}

TEST_F(ARCameraShotTest, OpenAlbumWaitsForTheGalleryAppsAnswer) {
    std::function<void(bool)> answer;
    // Stands in for the gallery app and keeps the callback instead of calling it, so the test
    // decides when the answer comes.
    shot_->openNativeGallery = [&](std::function<void(bool)> onAnswer) { answer = std::move(onAnswer); };
    shot_->OpenAlbum();
    player().RunFrames(2);
    ASSERT_TRUE(answer);
    // The routine is still waiting after two frames, and only the answer lets it end; the answer
    // false is enough.
    EXPECT_EQ(shot_->runningRoutineCount(), 1u);
    answer(false);
    player().RunFrames(2);
    EXPECT_EQ(shot_->runningRoutineCount(), 0u);
}

}  // namespace
