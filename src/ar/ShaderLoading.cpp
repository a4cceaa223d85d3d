#include "ar/ShaderLoading.h"

#include "engine/services/Debug.h"

namespace vellora {

void ShaderLoading::Start() {
    for (const auto& mat : mats) {
        if (mat) engine::Debug::Log(mat->name());  // an empty slot of the list has no name to give
    }
}

}  // namespace vellora
