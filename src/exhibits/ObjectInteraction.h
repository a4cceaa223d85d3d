#pragma once
// ObjectInteraction: the tap interactions of a content root, added by the content controller to the
// content of the markers that react to taps. The tap handlers come with the touch interactions; for now
// the component only marks the content as interactive.
//
// Threads: main thread only. Ownership: owned by the content root's game object.

#include "engine/core/MonoBehaviour.h"

namespace vellora {

class ObjectInteraction : public engine::MonoBehaviour {};

}  // namespace vellora
