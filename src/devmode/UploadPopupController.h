#pragma once
// UploadPopupController: the developer panel's upload question. Names the current bundle and offers an
// Android-only and a both-platforms upload through the editor.
// Threads: main thread only. Ownership: a component of the popup's object.

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Text;
}

namespace vellora {

class DevelopModeController;

class UploadPopupController : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Text> DescriptionText;
    engine::Ref<engine::ui::Text> TargetOSButtonText;
    engine::Ref<DevelopModeController> editor;  // given by the scene that builds the popup

    void UploadDataForTargetOS();
    void UploadDataForBothOS();

    void OnEnable() override;

private:
    bool isInit = false;
};

}  // namespace vellora
