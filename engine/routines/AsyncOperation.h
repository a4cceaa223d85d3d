#pragma once
// AsyncOperation: progress and completion of engine work that spans frames (scene loads, requests).
// A routine can `co_await` it. Ownership: shared by the engine and whoever watches it.
// Thread safety: main thread only.

#include <functional>
#include <memory>

#include "engine/services/Event.h"

namespace engine {

class AsyncOperation {
public:
    bool isDone() const { return isDone_; }
    float progress() const { return progress_; }
    // Raised once, on the main thread, when the operation is done.
    Event<AsyncOperation*> completed;

    void SetProgress(float p) { progress_ = p; }
    void Complete() {
        if (isDone_) return;
        progress_ = 1.0f;
        isDone_ = true;
        completed.Invoke(this);
    }

private:
    bool isDone_ = false;
    float progress_ = 0.0f;
};

using AsyncOperationHandle = std::shared_ptr<AsyncOperation>;

}  // namespace engine
