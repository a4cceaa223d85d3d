#pragma once
// ICameraOperator: what the UI asks of the capture object (photos, videos, the camera, the gallery),
// and the four events it reports back with. Exactly one capture object lives in the AR scene.

#include "engine/services/Event.h"

namespace vellora {

// The reason given with SaveFailed.
enum class eToastErrorType { Default = 0, Permission = 1, LessThanMinimumTime = 2 };

class ICameraOperator {
public:
    virtual ~ICameraOperator() = default;

    virtual void ScreenShot() = 0;
    // A photo or a video is in the gallery (raised once the gallery has taken it).
    virtual engine::Event<>& SaveCompleted() = 0;
    // A photo could not be taken or saved, a recording failed to start, or it was too short.
    virtual engine::Event<eToastErrorType>& SaveFailed() = 0;
    // A recording has started while the AR view was on.
    virtual engine::Event<>& SaveStart() = 0;
    // The finished recording was not written, or the gallery did not take it.
    virtual engine::Event<>& RecordingCancel() = 0;
    virtual void ChangeCamera() = 0;
    virtual void OpenAlbum() = 0;
    // True while the visitor wants a recording to run; setting true starts one, false ends it.
    virtual bool IsSave() const = 0;
    virtual void SetIsSave(bool value) = 0;
    virtual bool IsRecording() const = 0;
    virtual void CameraOpen() = 0;
    virtual void Pause(bool pause) = 0;
};

}  // namespace vellora
