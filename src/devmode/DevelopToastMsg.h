#pragma once
// DevelopToastMsg: the staff's short message: fades in, holds about two seconds, fades out. A new
// message restarts the show with its text. One per scene, reached through Instance().
// Threads: main thread only. Ownership: a component of the developer canvas.

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace engine::ui {
class CanvasGroup;
class Image;
class Text;
}  // namespace engine::ui

namespace vellora {

class DevelopToastMsg : public engine::MonoBehaviour {
public:
    // The live toast, looked up in the loaded scenes on first use; null when the scene has none.
    static DevelopToastMsg* Instance();

    engine::Ref<engine::ui::CanvasGroup> Visiable;
    engine::Ref<engine::ui::Image> BackGround;
    engine::Ref<engine::ui::Text> MsgText;
    float showTime = 0;
    float showMaxTime = 2.0f;

    void ShowMsg(const std::string& msg);
    bool IsShowing() const { return showing_; }

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine CoShowToast();

    engine::Coroutine CoShowToastRoutine;
    bool showing_ = false;
};

}  // namespace vellora
