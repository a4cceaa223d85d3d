// A capture process killed (SIGKILL) while its recording is being finished leaves no file that looks like
// a finished video but is not: in the album and beside the recorder, every ".mp4" decodes whole.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "capture/ARCameraShot.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Screen.h"
#include "support/EngineFixture.h"
#include "support/Mp4Decode.h"

namespace {

namespace fs = std::filesystem;

// The child: records 4 s of a 640x480 screen, stops, says so on the pipe and finishes the file.
[[noreturn]] void RecordAndFinish(const fs::path& dataDir, int signalFd) {
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    player.application().persistentDataPath = dataDir;
    engine::Screen::SetResolution(640, 480);
    auto device = engine::render::CreateHeadlessDevice(64, 64, nullptr);
    if (!device) _exit(3);
    engine::render::SceneRenderer renderer(*device);
    renderer.Install();
    auto* camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::SolidColor;
    auto* shot = engine::GameObject::Create("ARCameraShot")->AddComponent<vellora::ARCameraShot>();
    shot->screenshotCam = engine::Ref(camera);
    shot->now = [&player] {
        return std::chrono::system_clock::time_point() +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                   std::chrono::duration<double>(1.7e9 + player.time().unscaledTime));
    };
    bool stopped = false;
    shot->SaveCompleted().Add([&] { stopped = true; });
    player.RunFrames(1);
    shot->SetIsSave(true);
    for (int i = 0; i < 120; ++i) {
        camera->backgroundColor = engine::Color(float(i % 30) / 30, 0.5f, 0.2f, 1);
        player.RunFrames(1, 1.0 / 30);
    }
    shot->SetIsSave(false);
    while (!stopped) player.RunFrames(1, 1.0 / 30);
    const char byte = 'w';
    (void)!write(signalFd, &byte, 1);
    while (shot->IsRecording()) {
        player.Tick(0.0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    _exit(0);
}

TEST(ARCameraShotKillTest, AKillDuringFinishWritingLeavesNoVideoThatLooksWholeButIsNot) {
    // A few kill moments: at once, a little into the writing, and likely after it.
    for (int delayMs : {0, 2, 10, 400}) {
        testing_support::TempDir dir;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RecordAndFinish(dir.path(), fds[1]);
        }
        close(fds[1]);
        char byte = 0;
        const bool writing = read(fds[0], &byte, 1) == 1;
        close(fds[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(writing) << "the child did not get to finishing (status " << status << ")";

        int checked = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            if (!entry.is_regular_file() || entry.path().extension() != ".mp4") continue;
            const testing_support::DecodedMp4 mp4 = testing_support::DecodeMp4(entry.path().string());
            EXPECT_TRUE(mp4.opened) << entry.path();
            EXPECT_EQ(mp4.videoCodec, "h264") << entry.path();
            // Frames a loaded machine's encoder could not keep up with are dropped, not missing: every frame
            // the file's index lists decodes (the decoder may hold back one at the very end).
            EXPECT_GT(mp4.videoFrames, 0) << entry.path();
            EXPECT_NEAR(double(mp4.videoFrames), double(mp4.declaredVideoFrames), 1.0)
                << entry.path() << " looks finished but is not";
            ++checked;
        }
        EXPECT_LE(checked, 1) << "one recording, at most one finished file";

        // The next start of the capture object clears what the killed one left half written.
        {
            engine::Player player;
            player.application().persistentDataPath = dir.path();
            engine::GameObject::Create("ARCameraShot")->AddComponent<vellora::ARCameraShot>();
            player.RunFrames(1);
        }
        for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        }
    }
}

}  // namespace
