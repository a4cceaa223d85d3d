/*
 * Leaves both platform steps empty, so this content gets no platform-specific correction.
 */
#include "exhibits/ArContent_Common.h"

namespace vellora {

void ArContent_Common::SetContentForAos(engine::GameObject* bundle) {
    (void)bundle;
}

void ArContent_Common::SetContentForIos(engine::GameObject* bundle) {
    (void)bundle;
}

}  // namespace vellora
