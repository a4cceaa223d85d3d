#pragma once
// Logs what the app booted with: the first line a support engineer looks for in a device log.

#include "engine/core/MonoBehaviour.h"

namespace vellora::scenes {

class BootBanner : public engine::MonoBehaviour {
public:
    void Awake() override;
};

}  // namespace vellora::scenes
