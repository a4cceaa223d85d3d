#pragma once
// ARCameraShot: photos and videos of the augmented view, handed to the gallery; it also reopens and
// switches the AR camera and opens the gallery app. The UI reaches it only through ICameraOperator.
//
// A photo is one frame of the capture camera alone (no screen UI), rendered at the end of the frame into
// a target of the screen's size, read back, saved as PNG in "Images". A video records the capture camera
// and the app's mixed sound as MP4 (H.264, AAC) at 30 frames a second, at most recordMaxtime seconds,
// and goes to "Videos" once written. A recording shorter than the engine's largest frame step
// (Time::maximumDeltaTime) is dropped unwritten.
//
// Threads: main thread; the recorder writes on its own worker and its completion returns here.
// Ownership: a component of the AR scene (one per scene). The camera, mixer and AR session are borrowed
// scene objects; the recorder and its inputs are owned from the start of a recording until Flush.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "capture/GalleryOpener.h"
#include "capture/ICameraOperator.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Result.h"
#include "engine/math/Vector2.h"
#include "engine/routines/Routine.h"
#include "engine/tasks/Task.h"

namespace engine {
class AudioMixer;
class AudioSource;
class Camera;
class Texture2D;
}  // namespace engine
namespace sdk::ar {
class ARSession;
class CameraRig;
}  // namespace sdk::ar
namespace sdk::recorder {
class AudioInput;
class CameraInput;
class MP4Recorder;
class RealtimeClock;
}  // namespace sdk::recorder

namespace vellora {

class EasyARController;

class ARCameraShot : public engine::MonoBehaviour, public ICameraOperator {
public:
    static constexpr float FHDRatio = 1.777f;
    static constexpr int kFrameRate = 30;
    static constexpr int kVideoBitRate = 5'909'760;
    static constexpr float kKeyframeIntervalSeconds = 3;
    // The gallery albums photos and videos go to.
    static constexpr const char* kImagesAlbum = "Images";
    static constexpr const char* kVideosAlbum = "Videos";

    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Saved only when the gallery holds the video; otherwise why not.
    using StopCallback = std::function<void(const engine::Result<void>& saved)>;

    ARCameraShot();
    ARCameraShot(const ARCameraShot& other);  // same settings, nothing recording
    ~ARCameraShot() override;

    engine::Vector2 fhdResolution{1080, 1920};
    engine::Ref<engine::Camera> screenshotCam;
    // The app's mixed sound output (the listener's mix); without one, videos have no sound track.
    engine::AudioMixer* audioListener = nullptr;
    engine::Ref<engine::AudioSource> microphoneSource;
    engine::Ref<sdk::ar::ARSession> cameraDevice;
    // The cameras the device offers, for the front/back switch; without one the session's camera only.
    std::shared_ptr<sdk::ar::CameraRig> cameraRig;
    bool recordMicrophone = true;
    float recordMaxtime = 30;
    ICameraOperator* cameraoperator = nullptr;
    std::string galleryPath;
    engine::Ref<EasyARController> easyARController;  // set by the scene; null: no AR to wait for
    // The local wall clock for file names and recording lengths; empty: the system clock. Tests pass one
    // that follows the simulated time.
    Clock now;
    // Opens the device gallery app and reports whether it opened; empty: reports false at once.
    GalleryOpener openNativeGallery;
    // Replayed runs in simulated time: the recorder waits for its encoder rather than drop a frame.
    bool keepEveryFrame = false;

    // ICameraOperator
    void ScreenShot() override;
    engine::Event<>& SaveCompleted() override { return saveCompleted_; }
    engine::Event<eToastErrorType>& SaveFailed() override { return saveFailed_; }
    engine::Event<>& SaveStart() override { return saveStart_; }
    engine::Event<>& RecordingCancel() override { return recordingCancel_; }
    void ChangeCamera() override;
    void OpenAlbum() override;
    bool IsSave() const override { return isSave; }
    void SetIsSave(bool value) override;
    bool IsRecording() const override { return isRecording; }
    void CameraOpen() override;
    void Pause(bool pause) override;

    engine::Routine SaveImage();
    engine::Routine Record();
    // The capture camera's picture at the screen's size; null when nothing could draw it.
    std::shared_ptr<engine::Texture2D> CaptureScreenshot();
    void SaveVideo();
    void StartRecordingResult(bool success);
    void StopRecord();
    // Finishes the file and hands it to the gallery; completes (and calls onComplete) with the outcome.
    engine::Task<engine::Result<void>> StopRecording(StopCallback onComplete);
    void Flush();
    void CleanUpRecorder();
    float GetSpanTime(std::chrono::system_clock::time_point dateTime) const;
    std::string GetAndroidExternalStoragePath() const;

    // The recorder of the running recording (null when idle), for inspection.
    const sdk::recorder::MP4Recorder* recorder() const { return mediaRecoder.get(); }

    void Awake() override;
    void Start() override;

private:
    std::chrono::system_clock::time_point Now() const;
    engine::Routine InitMicrophoneSource();
    engine::Result<void> StartRecordering();
    void DisposeInputs();
    std::filesystem::path RecordingFolder() const;
    void RemoveUnfinishedRecordings() const;
    engine::Routine CoOpenAlbum();

    bool isSave = false;
    bool isRecording = false;
    bool isPauseSave = false;
    std::chrono::system_clock::time_point recordStartTime{}, pauseTime{};
    float pausedTime = 0;
    std::shared_ptr<sdk::recorder::MP4Recorder> mediaRecoder;
    std::unique_ptr<sdk::recorder::CameraInput> cameraInput;
    std::unique_ptr<sdk::recorder::RealtimeClock> _realtimeClock;
    std::unique_ptr<sdk::recorder::AudioInput> audioInput;

    engine::Event<> saveCompleted_;
    engine::Event<eToastErrorType> saveFailed_;
    engine::Event<> saveStart_;
    engine::Event<> recordingCancel_;
};

}  // namespace vellora
