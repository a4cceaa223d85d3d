// Recorded and live sources: a video file and a folder of images written here and read back by time,
// clean failures for what is missing, the factory's choice by the camera argument, and the camera rig.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CameraTestScenes.h"
#include "sdk/ar/camera/CameraRig.h"
#include "sdk/ar/camera/FrameSourceFactory.h"
#include "sdk/ar/camera/FrameWriter.h"
#include "support/EngineFixture.h"

namespace sdk::ar::testing {
namespace {

namespace fs = std::filesystem;

// A flat colour frame whose red channel tells which one it is.
CameraFrame Numbered(int k, int width = 160, int height = 120) {
    // Red is 10 + 20 * k, which fits a byte up to k = 12. The grey image stays black, so whatever
    // is recognised after a round trip through a file was carried by the colours.
    CameraFrame frame;
    frame.image = GrayImage(width, height, 0);
    frame.rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < frame.rgb.size(); i += 3) {
        frame.rgb[i] = std::uint8_t(10 + 20 * k);
        frame.rgb[i + 1] = 128;
        frame.rgb[i + 2] = 60;
    }
    return frame;
}

// Inverts Numbered: the mean red, less 10, in steps of 20, rounded. The mean may drift by almost
// 10 levels in encoding before a frame is mistaken for its neighbour. It needs a colour frame,
// since an empty rgb would divide zero by zero.
int WhichFrame(const CameraFrame& frame) {
    double red = 0;
    for (std::size_t i = 0; i < frame.rgb.size(); i += 3) red += frame.rgb[i];
    red /= double(frame.rgb.size() / 3);
    return int(std::lround((red - 10) / 20));
}

// Each test gets a freshly written clip of 12 numbered frames at 10 per second, so frame k covers
// k / 10 up to (k + 1) / 10 seconds and the clip ends at 1.2 s.
class VideoFileSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (dir_.path() / "walk.avi").string();
        FrameWriter writer;
        ASSERT_EQ(writer.OpenVideo(path_, 160, 120, 10), "");
        for (int k = 0; k < 12; ++k) ASSERT_EQ(writer.Write(Numbered(k)), "");
        // The writer is closed before any test opens the clip, so that the file is complete when
        // it is read.
        writer.Close();
    }
    testing_support::TempDir dir_;
    std::string path_;
};

TEST_F(VideoFileSourceTest, ReadsTheLatestFrameAtOrBeforeEachTime) {
    VideoFileSource video(path_);
    const auto info = video.Open();
    ASSERT_TRUE(info) << info.error;
    EXPECT_EQ(info->width, 160);
    EXPECT_EQ(info->height, 120);
    EXPECT_DOUBLE_EQ(info->fps, 10);
    EXPECT_GT(info->intrinsics.fx, 0);
    // The expected frame is the time multiplied by 10 and rounded down: 0.35 gives 3, not the
    // nearer 4. Reading 0.3 straight after 0.35 asks for the same frame again, and 1.15 still
    // falls in the last one.
    struct Case {
        double seconds;
        int frame;
    };
    // Forwards, then back in time (which rewinds the decoder).
    for (const Case c : {Case{0, 0}, Case{0.05, 0}, Case{0.1, 1}, Case{0.35, 3}, Case{0.3, 3}, Case{1.15, 11},
                         Case{0.2, 2}}) {
        SCOPED_TRACE(c.seconds);
        const auto frame = video.Read(c.seconds);
        ASSERT_TRUE(frame) << frame.error;
        EXPECT_EQ(WhichFrame(*frame), c.frame);
        EXPECT_EQ(frame->index, c.frame);
        // The timestamp is the start of the frame, not the time asked for: a read at 0.35 reports
        // 0.3.
        EXPECT_DOUBLE_EQ(frame->timestamp, c.frame / 10.0);
        EXPECT_FALSE(frame->hasTruth);
        ASSERT_EQ(frame->rgb.size(), 160u * 120 * 3);
        // One frame to the next changes the luma by 0.299 * 20 = 5.98, so a tolerance of 4 absorbs
        // encoding differences and still rejects an exact neighbour.
        const double luma = 0.299 * (10 + 20 * c.frame) + 0.587 * 128 + 0.114 * 60;
        EXPECT_NEAR(Mean(frame->image), luma, 4);
    }
    // 1.2 * 10 = 12 is one past the last index, 11. Without looping this is an error, not a repeat
    // of the last frame.
    const auto end = video.Read(1.2);
    ASSERT_FALSE(end);
    EXPECT_NE(end.error.message.find("end of video"), std::string::npos) << end.error;
    EXPECT_EQ(video.frameCount(), 12);
}

TEST_F(VideoFileSourceTest, LoopsWithTheIndexCountingOn) {
    VideoFileOptions options;
    options.loop = true;
    // With colours off WhichFrame cannot be used, so the frames are told apart by their mean luma.
    options.rgb = false;
    VideoFileSource video(path_, options);
    ASSERT_TRUE(video.Open());
    const auto wrapped = video.Read(1.25);  // frame 12 is frame 0 again
    ASSERT_TRUE(wrapped) << wrapped.error;
    // Only the picture wraps. Index and timestamp keep growing, so a consumer sees time move
    // forwards across the seam.
    EXPECT_EQ(wrapped->index, 12);
    EXPECT_DOUBLE_EQ(wrapped->timestamp, 1.2);
    EXPECT_TRUE(wrapped->rgb.empty());
    EXPECT_NEAR(Mean(wrapped->image), 0.299 * 10 + 0.587 * 128 + 0.114 * 60, 4);
    const auto later = video.Read(2.55);  // 25 = 2 * 12 + 1
    ASSERT_TRUE(later);
    // Red 30 is 10 + 20 * 1, which is frame 1.
    EXPECT_NEAR(Mean(later->image), 0.299 * 30 + 0.587 * 128 + 0.114 * 60, 4);
}

TEST(ImageFolderSource, PlaysImagesInNameOrderAtItsRate) {
    testing_support::TempDir dir;
    // Written out of order, with files that are not images among them.
    for (const auto& [name, k] : {std::pair{"c.png", 2}, std::pair{"a.png", 0}, std::pair{"b.JPG", 1}}) {
        ASSERT_EQ(FrameWriter::WriteImage((dir.path() / name).string(), Numbered(k)), "");
    }
    std::ofstream(dir.path() / "notes.txt") << "not an image";
    // A directory with an image's name must be skipped too; together with the text file it would
    // otherwise raise the count of three below. The upper-case extension of b.JPG must still
    // count.
    fs::create_directory(dir.path() / "d.png");
    ImageFolderOptions options;
    // At 2 images per second each lasts half a second: 0.6 * 2 = 1.2 picks the second, 1.4 * 2 =
    // 2.8 the third, and 1.5 * 2 = 3 is past the end. The last read of the table goes back in
    // time.
    options.fps = 2;
    ImageFolderSource folder(dir.path().string(), options);
    const auto info = folder.Open();
    ASSERT_TRUE(info) << info.error;
    EXPECT_EQ(folder.files().size(), 3u);
    EXPECT_EQ(info->width, 160);
    EXPECT_DOUBLE_EQ(info->fps, 2);
    for (const auto& [seconds, k] :
         {std::pair{0.0, 0}, std::pair{0.6, 1}, std::pair{1.4, 2}, std::pair{0.2, 0}}) {
        const auto frame = folder.Read(seconds);
        ASSERT_TRUE(frame) << frame.error;
        EXPECT_EQ(WhichFrame(*frame), k) << seconds;
        EXPECT_EQ(frame->index, k);
    }
    const auto end = folder.Read(1.5);
    ASSERT_FALSE(end);
    EXPECT_NE(end.error.message.find("end of folder"), std::string::npos) << end.error;

    options.loop = true;
    ImageFolderSource looping(dir.path().string(), options);
    ASSERT_TRUE(looping.Open());
    // 2.1 * 2 = 4.2 gives index 4, and 4 % 3 = 1 is the second image. As with video, the index
    // counts on.
    const auto again = looping.Read(2.1);
    ASSERT_TRUE(again);
    EXPECT_EQ(WhichFrame(*again), 1);
    EXPECT_EQ(again->index, 4);
}

TEST(ImageFolderSource, BadImagesFailNamingTheFile) {
    testing_support::TempDir dir;
    ASSERT_EQ(FrameWriter::WriteImage((dir.path() / "1.png").string(), Numbered(0)), "");
    std::ofstream(dir.path() / "2.png") << "these bytes are no PNG";
    ASSERT_EQ(FrameWriter::WriteImage((dir.path() / "3.png").string(), Numbered(1, 80, 60)), "");
    ImageFolderSource folder(dir.path().string(), {});
    // Opening succeeds even though a later image is damaged; the failure belongs to the read that
    // reaches it.
    ASSERT_TRUE(folder.Open());
    const auto garbage = folder.Read(1.0 / 30);
    ASSERT_FALSE(garbage);
    EXPECT_NE(garbage.error.message.find("2.png"), std::string::npos) << garbage.error;
    // The third image decodes but is 80 x 60, while the first is 160 x 120. A source keeps one
    // frame size, so a change of size is an error.
    const auto resized = folder.Read(2.0 / 30);
    ASSERT_FALSE(resized);
    EXPECT_NE(resized.error.message.find("3.png"), std::string::npos) << resized.error;
    // A failed read leaves the source open and usable.
    EXPECT_TRUE(folder.Read(0));  // the good one still reads
}

TEST(VirtualScene, LoadsTargetImagesFromFilesWithTheirColours) {
    testing_support::TempDir dir;
    const std::string path = (dir.path() / "marker.png").string();
    ASSERT_EQ(FrameWriter::WriteImage(path, Numbered(3)), "");  // RGB (70, 128, 60)
    VirtualScene scene = PlainScene();
    const auto added = scene.AddImageFile("marker", path, At(0, 0, 1), 0.5f);
    ASSERT_TRUE(added) << added.error;
    const VirtualTarget& target = scene.targets()[0];
    EXPECT_EQ(target.image.width, 160);
    ASSERT_EQ(target.rgb.size(), 160u * 120 * 3);
    EXPECT_EQ(target.rgb[0], 70);
    // The grey image is derived from the file's colours: 20.9 + 75.1 + 6.8, or about 103.
    EXPECT_NEAR(target.image.at(0, 0), 0.299 * 70 + 0.587 * 128 + 0.114 * 60, 1.0);
    const auto frame = Film(scene, LookAt(target, {1.0f}), {}, VirtualCameraOptions{});
    // Byte offset of the pixel in row 240, column 320 of a 640 px wide frame, three bytes a pixel.
    // The target is one flat colour, so resampling cannot change it and the comparison can be
    // exact.
    const std::size_t centre = (240 * 640 + 320) * 3;
    EXPECT_EQ(frame.rgb[centre], 70);
    EXPECT_EQ(frame.rgb[centre + 1], 128);
    EXPECT_EQ(frame.rgb[centre + 2], 60);
}

TEST(FrameSource, MissingOrWrongSourcesFailToOpenWithAReason) {
    testing_support::TempDir dir;
    // This text file serves twice: as a video that cannot be decoded and as a path that exists but
    // is no camera device.
    const std::string text = (dir.path() / "clip.mp4").string();
    std::ofstream(text) << "not a video";
    fs::create_directory(dir.path() / "empty");
    struct Case {
        std::unique_ptr<FrameSource> source;
        std::string reason;
    };
    // A plain array built in place, walked by reference, because the unique_ptr makes a Case
    // impossible to copy.
    Case cases[] = {
        {std::make_unique<VideoFileSource>("/nonexistent/walk.avi"),
         "no video file at /nonexistent/walk.avi"},
        {std::make_unique<VideoFileSource>(text), "not a video"},
        {std::make_unique<ImageFolderSource>("/nonexistent/frames"),
         "no image folder at /nonexistent/frames"},
        {std::make_unique<ImageFolderSource>((dir.path() / "empty").string()), "no .png or .jpg"},
        {std::make_unique<LiveCameraSource>("/dev/video987"), "no camera at /dev/video987"},
        {std::make_unique<LiveCameraSource>(text), "is not a camera device"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const auto opened = c.source->Open();
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error.message.find(c.reason), std::string::npos) << opened.error;
        // A failed Open must leave the source closed, and a read afterwards must say so instead of
        // repeating the first reason.
        EXPECT_FALSE(c.source->IsOpen());
        const auto read = c.source->Read(0);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error.message.find("not open"), std::string::npos) << read.error;
    }
}

TEST(FrameSourceFactory, ChoosesTheSourceByTheCameraArgument) {
    testing_support::TempDir dir;
    // The directory exists and is recognised as one. The walk.mp4 named here need not exist to
    // count as video, so a missing clip is reported as such when it is opened, as checked below.
    EXPECT_EQ(KindOfCameraArgument("virtual"), FrameSourceKind::Virtual);
    EXPECT_EQ(KindOfCameraArgument("/dev/video0"), FrameSourceKind::LiveCamera);
    EXPECT_EQ(KindOfCameraArgument(dir.path().string()), FrameSourceKind::ImageFolder);
    EXPECT_EQ(KindOfCameraArgument("walk.mp4"), FrameSourceKind::VideoFile);

    EXPECT_FALSE(MakeFrameSource(""));
    // The virtual camera is the one kind that needs more than its argument: without a scene in the
    // options it is refused before any opening.
    const auto sceneless = MakeFrameSource("virtual");
    ASSERT_FALSE(sceneless);
    EXPECT_NE(sceneless.error.message.find("scene"), std::string::npos);
    const auto missing = OpenFrameSource((dir.path() / "walk.mp4").string());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error.message.find("no video file"), std::string::npos);

    FrameSourceOptions options;
    VirtualScene scene = PlainScene();
    ASSERT_TRUE(scene.Add("t", MakeTargetImage(1), At(0, 0, 1), 0.5f));
    options.scene = std::make_shared<const VirtualScene>(scene);
    options.virtualCamera.rgb = false;
    auto opened = OpenFrameSource("virtual", options);
    ASSERT_TRUE(opened) << opened.error;
    // Moves the source out of the result, so `opened` must not be used for it after this.
    std::shared_ptr<FrameSource> source = std::move(*opened.value);
    ASSERT_TRUE(source->IsOpen());
    const auto frame = source->Read(0);
    ASSERT_TRUE(frame);
    // A virtual frame comes with truth, unlike the video frames above. The one entry is the target
    // straight ahead at z = 1.
    EXPECT_TRUE(frame->hasTruth);
    EXPECT_EQ(frame->truth.size(), 1u);

    ASSERT_EQ(FrameWriter::WriteImage((dir.path() / "0.png").string(), Numbered(0)), "");
    // The same options still hold a scene, yet the argument alone picks the folder, and the
    // folder's own settings reach it.
    options.folder.fps = 12;
    auto folder = OpenFrameSource(dir.path().string(), options);
    ASSERT_TRUE(folder) << folder.error;
    EXPECT_DOUBLE_EQ((*folder.value)->info().fps, 12);
}

TEST(CameraRig, SwitchesBetweenFrontAndBackKeepingTheOldCameraOnFailure) {
    const auto camera = [](const std::string& name) {
        VirtualCameraOptions options = GreyCamera();
        options.name = name;
        options.width = 64;
        options.height = 48;
        return std::make_shared<VirtualCamera>(PlainScene(), CameraPath{}, EffectSchedule{}, options);
    };
    CameraRig rig;
    // The test keeps its own pointers to both cameras, so it can see from outside which of them
    // the rig has open.
    const auto back = camera("back"), front = camera("front");
    EXPECT_EQ(rig.Add(back, CameraFacing::Back), 0);
    EXPECT_EQ(rig.Add(front, CameraFacing::Front), 1);
    EXPECT_EQ(rig.cameraCount(), 2);
    // Adding a camera only registers it. Until the first Switch nothing is active and reading
    // fails.
    EXPECT_EQ(rig.activeIndex(), -1);
    EXPECT_FALSE(rig.Read(0));

    auto info = rig.Switch(CameraFacing::Back);
    ASSERT_TRUE(info) << info.error;
    EXPECT_EQ(info->name, "back");
    EXPECT_TRUE(rig.Read(0));
    info = rig.Toggle();
    ASSERT_TRUE(info) << info.error;
    EXPECT_EQ(info->name, "front");
    EXPECT_EQ(rig.activeFacing(), CameraFacing::Front);
    // Switching closes the camera it leaves, so only the active one stays open.
    EXPECT_FALSE(back->IsOpen());
    EXPECT_TRUE(front->IsOpen());

    const int broken =
        rig.Add(std::make_shared<VideoFileSource>("/nonexistent/walk.avi"), CameraFacing::Back);
    // Chosen by index, since two cameras now face back. The new camera fails to open, and the rig
    // has to stay on index 1 with the front camera still running.
    const auto failed = rig.Switch(broken);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error.message.find("no video file"), std::string::npos);
    EXPECT_EQ(rig.activeIndex(), 1);
    EXPECT_TRUE(front->IsOpen());
    // Only indices 0 to 2 exist; one out of range is refused.
    EXPECT_FALSE(rig.Switch(7));

    rig.Close();
    EXPECT_EQ(rig.activeIndex(), -1);
    EXPECT_FALSE(front->IsOpen());
}

}  // namespace
}  // namespace sdk::ar::testing
