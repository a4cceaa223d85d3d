#pragma once
// AnimationEvent: a call a state's animation makes at a chosen time: the animator hands the function name
// to every behaviour of its game object that receives animation events (AnimationEventReceiver), as the
// engine sends a message by method name.
//
// Thread safety: main thread only.

#include <string>
#include <string_view>

namespace engine {

struct AnimationEvent {
    float time = 0.0f;  // seconds into one pass of the state
    std::string functionName;
};

class AnimationEventReceiver {
public:
    // True when this receiver has a method of that name (and ran it).
    virtual bool ReceiveAnimationEvent(std::string_view functionName) = 0;

protected:
    ~AnimationEventReceiver() = default;
};

}  // namespace engine
