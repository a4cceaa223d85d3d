#include "exhibits/BaseArContent.h"

namespace vellora {

void BaseArContent::SetContent(engine::GameObject* bundle) {
    SetStandardShader(bundle);
#if defined(VELLORA_PLATFORM_IOS)
    SetContentForIos(bundle);
#else
    SetContentForAos(bundle);
#endif
}

void BaseArContent::SetStandardShader(engine::GameObject* root) {
    // Re-binding bundle materials to the app's shaders arrives with the shader set; until then content
    // keeps the shaders its bundle names.
    (void)root;
}

}  // namespace vellora
