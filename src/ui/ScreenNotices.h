#pragma once
// ScreenNotices: what the main screen tells the visitor about the camera itself: that it stopped (a clip
// that ended, a device that went away) instead of a picture frozen on its last frame, and a hint to point
// it at an exhibit's picture when nothing has been found for a while, and, while the AR view is off (the
// branch menu, the AR toggle), the camera's last picture behind the panels instead of a black screen.
// Texts in the visitor's language.
// Threads: main thread only. Ownership: a component of the screen; the session belongs to the AR origin.

#include <memory>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}
namespace engine {
class Sprite;
class Texture2D;
}  // namespace engine
namespace engine::ui {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine::ui
namespace sdk::ar {
class ARSession;
}

namespace vellora {

class UIoperationConnect;

class ScreenNotices : public engine::MonoBehaviour {
public:
    // Seconds of filming without a found marker before the hint shows.
    static constexpr double kHintAfterSeconds = 4.0;

    engine::Ref<UIoperationConnect> screen;
    engine::Ref<sdk::ar::ARSession> session;
    engine::Ref<engine::GameObject> cameraStoppedNotice;
    engine::Ref<engine::ui::Text> cameraStoppedText;
    engine::Ref<engine::GameObject> hint;
    engine::Ref<engine::ui::Text> hintText;
    engine::Ref<engine::ui::Image> cameraStill;  // full screen, behind every panel

    bool cameraStoppedShown() const;
    bool hintShown() const;
    bool cameraStillShown() const;

    void Update() override;

private:
    bool Filming() const;
    bool SomethingTracked() const;
    void ShowStill();

    bool wasRunning_ = false;
    double searchingFor_ = 0;
    std::shared_ptr<engine::Texture2D> stillOf_;
    std::shared_ptr<engine::Sprite> stillSprite_;
};

}  // namespace vellora
