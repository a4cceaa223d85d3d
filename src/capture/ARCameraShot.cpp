/*
 * Takes photos and records videos through the capture camera, hands both to the device gallery,
 * and starts, restarts or switches the AR camera. A photo is one coroutine: wait for the frame's
 * end, draw into a texture, encode, save. A video runs through a chain: SetIsSave, a microphone
 * set-up coroutine, StartRecordering, then a per-frame loop that ends in StopRecord and the
 * awaited StopRecording. The chain shares isRecording, which blocks a second start, and isSave,
 * which the loop polls for the stop request. Flush ends a recording by releasing its inputs,
 * recorder and clock; outcomes reach the UI through the saved, failed and cancelled events.
 */
#include "capture/ARCameraShot.h"

#include <charconv>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "ar/EasyARController.h"
#include "capture/CaptureFileName.h"
#include "capture/RecordingSize.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/Texture2D.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Screen.h"
#include "sdk/ar/camera/CameraRig.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/gallery/NativeGallery.h"
#include "sdk/recorder/AudioInput.h"
#include "sdk/recorder/CameraInput.h"
#include "sdk/recorder/MP4Recorder.h"
#include "sdk/recorder/RealtimeClock.h"

namespace vellora {

namespace {

using sdk::gallery::NativeGallery;

// Gives the shortest text that reads back as the same float: 0.1f becomes "0.1", where
// std::to_string would give "0.100000". to_chars writes no terminating zero, so the string is cut
// at result.ptr.
std::string FloatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

ARCameraShot::ARCameraShot() = default;

// Copies the settings and borrowed scene objects but not the recorder, clock, inputs or microphone
// source, so a copy does not share a recording in progress with its original. A new setting has to
// be added to this list by hand, or copies silently lose it.
ARCameraShot::ARCameraShot(const ARCameraShot& other)
    : engine::MonoBehaviour(other),
      ICameraOperator(other),
      fhdResolution(other.fhdResolution),
      screenshotCam(other.screenshotCam),
      audioListener(other.audioListener),
      cameraDevice(other.cameraDevice),
      cameraRig(other.cameraRig),
      recordMicrophone(other.recordMicrophone),
      recordMaxtime(other.recordMaxtime),
      now(other.now),
      openNativeGallery(other.openNativeGallery),
      keepEveryFrame(other.keepEveryFrame) {}

// The inputs hold references to the recorder and the clock, so they are stopped before the members
// are destroyed.
ARCameraShot::~ARCameraShot() {
    DisposeInputs();
}

void ARCameraShot::Awake() {}

void ARCameraShot::Start() {
    cameraoperator = this;
    CleanUpRecorder();
    galleryPath = GetAndroidExternalStoragePath();
    // The error_code overload does not throw; a folder that cannot be made is logged and the
    // component goes on starting.
    std::error_code ec;
    std::filesystem::create_directories(galleryPath, ec);
    if (ec) engine::Debug::LogError("[ARCameraShot] cannot create " + galleryPath + ": " + ec.message());
    NativeGallery::useDefaultGalleryApp = true;
    // Comes after CleanUpRecorder, so this component holds no open recorder whose partial file
    // could be deleted here.
    RemoveUnfinishedRecordings();
}

void ARCameraShot::RemoveUnfinishedRecordings() const {
    // Left by a run that ended while writing; never a whole video (those are renamed when complete).
    std::error_code ec;
    // A folder that does not exist yet sets ec and gives an empty loop, so a first run needs no
    // special case.
    for (const auto& entry : std::filesystem::directory_iterator(RecordingFolder(), ec)) {
        const std::string name = entry.path().filename().string();
        // The suffix has nine characters, so at least one must stand before it: "a.mp4.part" is
        // removed, a file named just ".mp4.part" stays.
        if (name.size() > 9 && name.ends_with(".mp4.part")) std::filesystem::remove(entry.path(), ec);
    }
}

// Both the recorder's output directory and the clean-up in Start use this path; they must stay the
// same or leftovers are not found.
std::filesystem::path ARCameraShot::RecordingFolder() const {
    return engine::Application::persistentDataPath() / "Recordings";
}

// The one source of time for file names, recording length and, when now is set, the recorder's
// clock. Setting now therefore moves all of them together.
std::chrono::system_clock::time_point ARCameraShot::Now() const {
    return now ? now() : std::chrono::system_clock::now();
}

// Seconds from dateTime to Now, cut to whole milliseconds: 1500.9 ms gives 1.5. The result is
// negative if dateTime lies ahead of Now.
float ARCameraShot::GetSpanTime(std::chrono::system_clock::time_point dateTime) const {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - dateTime).count();
    return static_cast<float>(millis) * 0.001f;
}

// The path is a DCIM folder under the app's persistent data path; no platform storage call is
// made.
std::string ARCameraShot::GetAndroidExternalStoragePath() const {
    return (engine::Application::persistentDataPath() / "DCIM").string();
}

// ---- photos ----

void ARCameraShot::ScreenShot() {
    StartCoroutine("SaveImage", SaveImage());
    engine::Debug::Log("스크린샷 저장");
}

engine::Routine ARCameraShot::SaveImage() {
    // The capture waits until the frame has been drawn, so it shows the scene after that frame's
    // updates.
    co_await engine::WaitForEndOfFrame{};
    std::shared_ptr<engine::Texture2D> image = CaptureScreenshot();
    if (!image) {
        // Saving a blank picture would tell the visitor a photo exists that shows nothing.
        engine::Debug::LogError("[ARCameraShot] photo not taken: nothing could draw the capture camera");
        // Reached when there is no capture camera or when the pixels could not be read back.
        saveFailed_.Invoke(eToastErrorType::Default);
        co_return;
    }
    const std::string png = image->EncodeToPNG();
    // The PNG bytes are all that is needed from here, so the pixels are released before the
    // gallery is called.
    image.reset();
    // Saved is said only once the gallery holds the file.
    engine::Ref<ARCameraShot> self(this);
    NativeGallery::SaveImageToGallery(
        png, kImagesAlbum, PhotoFileName(Now()), [self](bool saved, const std::string&) {
            // The answer may come after the component is gone; the Ref then tests false and no
            // event is raised.
            if (!self) return;
            if (saved) {
                self->saveCompleted_.Invoke();
            } else {
                engine::Debug::LogError("[ARCameraShot] the gallery did not take the photo");
                self->saveFailed_.Invoke(eToastErrorType::Default);
            }
        });
}

// Draws the capture camera once into a screen-sized texture and reads it back. Returns null
// without a camera or when the read fails, which SaveImage reports as a failed photo.
std::shared_ptr<engine::Texture2D> ARCameraShot::CaptureScreenshot() {
    if (!screenshotCam) return nullptr;
    const int width = engine::Screen::width();
    const int height = engine::Screen::height();
    auto target = std::make_shared<engine::RenderTexture>(width, height, 24,
                                                          "[ARCameraShot] CaptureScreenshot RenderTexture");
    auto image = std::make_shared<engine::Texture2D>(width, height, engine::TextureFormat::RGB24,
                                                     "[ARCameraShot] CaptureScreenshot Texture2D");
    screenshotCam->targetTexture = target;
    screenshotCam->Render();
    // ReadPixels reads from the active render texture, so the target must be made active after
    // Render and before the read.
    engine::RenderTexture::SetActive(target.get());
    const bool read = image->ReadPixels(0, 0, width, height, 0, 0);
    engine::RenderTexture::SetActive(nullptr);
    // Detached before the failure check below, so the camera does not go on drawing into the
    // photo's texture on either path.
    screenshotCam->targetTexture = nullptr;
    target.reset();
    if (!read) return nullptr;
    image->Apply();
    return image;
}

// ---- videos ----

void ARCameraShot::SetIsSave(bool value) {
    // True asks for a recording, which SaveVideo ignores if one is under way. False only lowers
    // the flag; the Record loop notices it on a later frame and does the stopping.
    if (value) {
        isSave = true;
        SaveVideo();
        return;
    }
    // The flag drops only once a recorder exists. A stop that arrives while InitMicrophoneSource
    // is still waiting for its frame leaves isSave set, and the recording starts.
    if (mediaRecoder) isSave = false;
}

void ARCameraShot::SaveVideo() {
    if (isRecording) return;
    // Raised here rather than when the recorder is made, because the set-up takes a frame and a
    // second call in that time must not start another. Flush lowers it.
    isRecording = true;
    StartCoroutine("InitMicrophoneSource", InitMicrophoneSource());
}

// Prepares a muted, looping audio source, waits one frame, then starts the recorder and the Record
// loop. The source stays muted until StartRecordering has an audio input for it.
engine::Routine ARCameraShot::InitMicrophoneSource() {
    engine::AudioSource* source = GetComponent<engine::AudioSource>();
    if (!source) source = gameObject()->AddComponent<engine::AudioSource>();
    microphoneSource = engine::Ref(source);
    source->playOnAwake = false;
    source->loop = true;
    source->mute = true;
    source->bypassListenerEffects = false;
    source->bypassEffects = false;
    source->clip = nullptr;
    co_await engine::NextFrame{};
    // The source may have been destroyed during the awaited frame, so the Ref is tested again.
    if (microphoneSource) microphoneSource->Play();
    const engine::Result<void> started = StartRecordering();
    if (!started) {
        engine::Debug::LogError("SaveVideo Failed : " + started.error.message);
        // No recording runs: the back key must not keep taking the recording's road.
        isSave = false;
        saveFailed_.Invoke(eToastErrorType::Default);
        // StartRecordering can fail with the clock, the recorder or the camera input already made;
        // Flush releases whatever exists and lets the next SaveVideo through.
        Flush();
        co_return;
    }
    engine::Debug::Log("SaveVideo Method --> Recording Start");
    // Ends a loop left from an earlier recording, so that two loops do not both call StopRecord.
    StopCoroutine("Record");
    StartCoroutine("Record", Record());
}

// Builds the clock, the recorder and the inputs in that order, since each input takes references
// to the first two. On failure it returns at once and leaves clean-up to the caller's Flush.
engine::Result<void> ARCameraShot::StartRecordering() {
    using R = engine::Result<void>;
    const bool withSound = recordMicrophone && audioListener != nullptr;
    if (recordMicrophone && !audioListener) {
        engine::Debug::LogWarning("[ARCameraShot] no mixed sound to record: the video has no sound track");
    }
    // Zero rate and zero channels go with the missing audio input below; both follow withSound, so
    // the settings and the inputs agree.
    const int sampleRate = withSound ? engine::AudioMixer::kSampleRate : 0;
    const int channelCount = withSound ? engine::AudioMixer::kChannels : 0;

    if (now) {
        _realtimeClock = std::make_unique<sdk::recorder::RealtimeClock>([this] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(Now().time_since_epoch());
        });
    } else {
        _realtimeClock = std::make_unique<sdk::recorder::RealtimeClock>();
    }

    const int screenWidth = engine::Screen::width();
    const int screenHeight = engine::Screen::height();
    engine::Debug::Log("StartRecording Method --> screen w: " + std::to_string(screenWidth) +
                       " ,screen h: " + std::to_string(screenHeight));
    const RecordingSize size =
        ComputeRecordingSize(screenWidth, screenHeight, fhdResolution.x, fhdResolution.y);
    if (size.scaled) {
        engine::Debug::Log("StartRecording Method --> screen aspectRatio(height/wdith): " +
                           FloatText(size.ratio));
    }
    engine::Debug::Log("StartRecording Method -- recoding w: " + std::to_string(size.width) +
                       " ,screen h: " + std::to_string(size.height));

    // Checked before the recorder is created, so a missing camera does not start a file.
    if (!screenshotCam) return R::Fail("no capture camera", engine::ErrorCode::NotFound);
    sdk::recorder::RecorderSettings settings;
    settings.width = size.width;
    settings.height = size.height;
    settings.frameRate = kFrameRate;
    settings.sampleRate = sampleRate;
    settings.channelCount = channelCount;
    settings.videoBitRate = kVideoBitRate;
    settings.keyframeInterval = kKeyframeIntervalSeconds;
    settings.outputDirectory = RecordingFolder();
    settings.waitWhenFull = keepEveryFrame;
    std::string error;
    std::unique_ptr<sdk::recorder::MP4Recorder> recorder =
        sdk::recorder::MP4Recorder::Create(settings, &error);
    if (!recorder) return R::Fail(error);
    mediaRecoder = std::move(recorder);

    try {
        cameraInput = std::make_unique<sdk::recorder::CameraInput>(
            *mediaRecoder, *_realtimeClock, std::vector<engine::Camera*>{screenshotCam.get()},
            engine::Player::Current());
        if (withSound) {
            audioInput =
                std::make_unique<sdk::recorder::AudioInput>(*mediaRecoder, *_realtimeClock, *audioListener);
        }
    } catch (const std::exception& e) {
        // An input that throws becomes a failed Result, so it takes the same clean-up path as the
        // other errors.
        return R::Fail(e.what());
    }
    // The microphone is heard by the mixer only if its sound is being recorded; a silent video
    // leaves it muted.
    if (microphoneSource) microphoneSource->mute = audioInput == nullptr;
    return R::Ok();
}

void ARCameraShot::StartRecordingResult(bool success) {
    engine::Debug::Log(std::string("StartRecordingResult : ") + (success ? "True" : "False"));
    if (!success) {
        isSave = false;
        saveFailed_.Invoke(eToastErrorType::Default);
        Flush();
    }
}

// Runs once per frame until isSave drops or the frame times add up to recordMaxtime. With frames
// of 0.5 s and a limit of 2, the fourth frame reaches it. Either way one more frame passes before
// StopRecord.
engine::Routine ARCameraShot::Record() {
    engine::Debug::Log("Record Method --> Start");
    // Only the start event depends on AR being on; the recording runs in both cases.
    if (easyARController && easyARController->IsAROn()) saveStart_.Invoke();
    // Kept apart from elapsed: the loop's limit counts frame time, while StopRecord measures
    // length with Now.
    recordStartTime = Now();
    float elapsed = 0;
    while (true) {
        co_await engine::NextFrame{};
        if (!isSave) {
            co_await engine::NextFrame{};
            break;
        }
        elapsed += engine::Time::deltaTime();
        if (elapsed >= recordMaxtime) {
            co_await engine::NextFrame{};
            break;
        }
    }
    StopRecord();
    engine::Debug::Log("Record Method --> End");
}

void ARCameraShot::StopRecord() {
    try {
        const float length = GetSpanTime(recordStartTime) - pausedTime;
        // A recording shorter than the longest allowed frame step is dropped without being written
        // out. If that step were 0.3 s, a 0.25 s recording would raise LessThanMinimumTime and a
        // 0.4 s one would be saved.
        if (length < engine::Time::maximumDeltaTime()) {
            isSave = false;
            saveFailed_.Invoke(eToastErrorType::LessThanMinimumTime);
            Flush();
            return;
        }
        isSave = false;
        // The outcome is reported when the gallery has answered: saved only if it holds the video.
        StopRecording([this](const engine::Result<void>& saved) {
            // Lowered again because SetIsSave(true) during the writing sets the flag, while
            // isRecording keeps SaveVideo from starting anything.
            isSave = false;
            if (saved) {
                saveCompleted_.Invoke();
            } else {
                recordingCancel_.Invoke();
            }
        }).Forget();
        engine::Debug::Log("StopRecord Method End");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("Record error : ") + e.what());
    }
}

// Stops the inputs, awaits the finished file, then awaits the gallery's answer. Each ending calls
// Flush before onComplete, so a handler finds isRecording down and can start a new recording.
engine::Task<engine::Result<void>> ARCameraShot::StopRecording(StopCallback onComplete) {
    using R = engine::Result<void>;
    DisposeInputs();
    // The writing outlives a Flush from elsewhere (CleanUpRecorder) while it runs.
    const std::shared_ptr<sdk::recorder::MP4Recorder> recorder = mediaRecoder;
    std::string path;
    std::string failure;
    if (!recorder) {
        failure = "no recording";
    } else {
        try {
            engine::Task<std::string> writing = recorder->FinishWriting();
            path = co_await writing;
        } catch (const std::exception& e) {
            failure = e.what();
            path.clear();
        }
    }
    if (!failure.empty()) engine::Debug::LogError("StopRecording Method --> Writing Failed :: " + failure);
    // Covers three cases: no recorder, a writer that threw, and a writer that finished but gave no
    // path.
    if (path.empty()) {
        Flush();
        const R written = R::Fail(failure.empty() ? "the recorder wrote no file" : failure);
        if (onComplete) onComplete(written);
        co_return written;
    }
    engine::Debug::Log("StopRecording Method --> Recording Path: " + path);
    const std::string name = VideoFileName(Now());
    // Turns the gallery's callback into a task that can be awaited. The callback holds its own
    // copy of the source, and TrySetResult lets the first answer stand if the call both answers
    // and throws.
    engine::TaskCompletionSource<R> gallery;
    engine::Task<R> saving = gallery.task();
    try {
        NativeGallery::SaveVideoToGallery(
            path, kVideosAlbum, name, [gallery](bool saved, const std::string&) mutable {
                gallery.TrySetResult(
                    saved ? R::Ok()
                          : R::Fail("the gallery did not take the video", engine::ErrorCode::Refused));
            });
    } catch (const std::exception& e) {
        gallery.TrySetResult(R::Fail(std::string("the gallery did not take the video: ") + e.what()));
    }
    const R saved = co_await saving;
    // A video the gallery refused is not in the album: the visitor hears it was not saved.
    if (!saved) engine::Debug::LogError("[ARCameraShot] " + saved.error.message);
    Flush();
    if (onComplete) onComplete(saved);
    co_return saved;
}

void ARCameraShot::Pause(bool pause) {
    // Without a clock no recording is set up: StartRecordering has not made one yet, or Flush has
    // dropped it.
    if (!_realtimeClock) return;
    _realtimeClock->setPaused(pause);
    if (pause) {
        pauseTime = Now();
        pausedTime = 0;
        DisposeInputs();
        cameraInput.reset();
        audioInput.reset();
    } else {
        pausedTime = GetSpanTime(pauseTime);
    }
}

// Stops the inputs but keeps the objects. StopRecording calls this and its Flush calls it again on
// the same inputs, so Dispose has to bear a second call.
void ARCameraShot::DisposeInputs() {
    if (audioInput) audioInput->Dispose();
    if (cameraInput) cameraInput->Dispose();
}

// Can be called at any stage of a recording, as each pointer may be null. It does not touch
// isSave; StopRecord and the failed-start paths lower that themselves.
void ARCameraShot::Flush() {
    isRecording = false;
    isPauseSave = false;
    // The inputs hold the recorder and the clock: they go first.
    DisposeInputs();
    cameraInput.reset();
    audioInput.reset();
    // Drops only this component's share; a StopRecording that is still writing holds its own and
    // finishes.
    mediaRecoder.reset();
    pausedTime = 0;
    _realtimeClock.reset();
}

void ARCameraShot::CleanUpRecorder() {
    if (!mediaRecoder) return;
    if (microphoneSource) microphoneSource->mute = true;
    DisposeInputs();
    Flush();
}

// ---- the AR camera and the gallery app ----

void ARCameraShot::CameraOpen() {
    sdk::ar::ARSession* session = cameraDevice.get();
    // Fills in a source only when the session has none: the rig's active camera, or its first if
    // none is active. A source already set is kept.
    if (session && !session->frameSource() && cameraRig && cameraRig->cameraCount() > 0) {
        session->SetFrameSource(cameraRig->active() ? cameraRig->active() : cameraRig->camera(0));
    }
    engine::Debug::Log("Camera Open Method --> Camera Source Stop");
    // Off and on again restarts a session that was already running; enabling alone would not.
    if (session) session->SetEnabled(false);
    if (session) session->SetEnabled(true);
    engine::Debug::Log("Camera Open Method --> Camera Source Start");
}

void ARCameraShot::ChangeCamera() {
    sdk::ar::ARSession* session = cameraDevice.get();
    if (!session || !session->frameSource() || !session->isRunning()) return;
    if (!cameraRig) {
        // The session's camera is the only one this device was given: nothing to switch to.
        engine::Debug::LogWarning("[ARCameraShot] camera not switched: no other camera");
        return;
    }
    // An empty rig turns the session off and leaves it off.
    if (cameraRig->cameraCount() == 0) {
        session->SetEnabled(false);
        return;
    }
    // The rig's facing counts only when the session is really using the rig's active camera;
    // otherwise the session's own source tells which way it faces.
    const sdk::ar::CameraFacing current =
        cameraRig->active() == session->frameSource() && cameraRig->activeFacing()
            ? *cameraRig->activeFacing()
            : session->frameSource()->info().facing;
    // Front goes to back; anything else, including a facing that is neither, goes to front.
    const sdk::ar::CameraFacing wanted =
        current == sdk::ar::CameraFacing::Front ? sdk::ar::CameraFacing::Back : sdk::ar::CameraFacing::Front;
    // The session is off while the camera changes under it. It is enabled again even if the switch
    // failed, with whatever camera the rig then has active.
    session->SetEnabled(false);
    if (auto switched = cameraRig->Switch(wanted); !switched) {
        engine::Debug::LogWarning("[ARCameraShot] camera not switched: " + switched.error.message);
    }
    if (cameraRig->active()) session->SetFrameSource(cameraRig->active());
    session->SetEnabled(true);
}

void ARCameraShot::OpenAlbum() {
    StartCoroutine("OpenAlbum", CoOpenAlbum());
}

engine::Routine ARCameraShot::CoOpenAlbum() {
    // Shared with the callback, so an answer that comes after this coroutine has ended still
    // writes to live memory.
    auto answered = std::make_shared<bool>(false);
    if (openNativeGallery) {
        openNativeGallery([answered](bool) { *answered = true; });
    } else {
        engine::Debug::LogWarning("[ARCameraShot] no gallery app to open");
        *answered = true;
    }
    // A plain pointer in the awaited lambda: GCC 12 destroys owning captures of a co_await temporary twice.
    const bool* done = answered.get();
    // The pointer stays valid because answered lives in the coroutine frame for the whole wait.
    // Without a gallery app the flag is already true and the wait ends by itself.
    co_await engine::WaitUntil{[done] { return *done; }};
}

}  // namespace vellora
