#pragma once
// The main thread's work queue: the synchronization context tasks and workers post back to.
//
// Thread safety: Post may be called from any thread; the queue is drained by the player on the main
// thread at the start of each frame. Work posted while a frame drains the queue runs next frame.

#include <functional>
#include <thread>

namespace engine {

class MainThread {
public:
    static void Post(std::function<void()> work);
    static bool IsMainThread();

    // The player calls these.
    static void BindToCurrentThread();
    static std::size_t RunPending();  // returns how many items ran
    static void DiscardPending();
    static std::size_t pendingCount();
};

}  // namespace engine
