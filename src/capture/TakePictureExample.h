#pragma once
// TakePictureExample: test-scene buttons for the gallery: save what the screen shows in "Quenta", and
// pick an image (shown on a quad before the main camera for 5 s), a video (opened in the desktop's
// player) or either.
// Threads: main thread; the gallery answers on it. Ownership: a component of the sample scene; the quad
// and its image are its own until they are removed.

#include <memory>
#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

namespace vellora {

class TakePictureExample : public engine::MonoBehaviour {
public:
    static constexpr float kQuadDistance = 2.5f;
    static constexpr double kQuadSeconds = 5.0;

    engine::Ref<engine::Camera> cam;
    const engine::WaitForEndOfFrame delayendframe{};

    engine::Routine TakeScreenshotSave();
    void PickImage(int maxSize);
    void PickVideo();
    void PickImageOrVideo();

    // The quad showing the last picked image, while it is shown.
    engine::GameObject* shownQuad() const { return quad_.get(); }

private:
    void ShowImage(const std::string& path, int maxSize);
    engine::Routine CoRemoveAfter(engine::Ref<engine::GameObject> quad, double seconds);

    engine::Ref<engine::GameObject> quad_;
};

}  // namespace vellora
