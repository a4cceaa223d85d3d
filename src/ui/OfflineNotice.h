#pragma once
// OfflineNotice: the label of the "no internet" notice, in the visitor's stored language (the notice is
// shown exactly when the localization table may not be reachable, so its texts are the app's own).
// Threads: main thread only. Ownership: a component of the notice.

#include <string>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"

namespace engine::ui {
class Text;
}

namespace vellora {

class OfflineNotice : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Text> label;

    // The notice's text in a language (LanguageType order: Korean, English, Chinese, Thai, Spanish,
    // Japanese); English for any other value.
    static std::string TextFor(int language);

    void OnEnable() override;
};

}  // namespace vellora
