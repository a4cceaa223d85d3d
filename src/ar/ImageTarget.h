#pragma once
// ImageTarget: marks an object as an image target of the guide; no fields and no behaviour.
//
// Threads: main thread only. Ownership: owned by its game object.

#include "engine/core/MonoBehaviour.h"

namespace vellora {

class ImageTarget : public engine::MonoBehaviour {};

}  // namespace vellora
