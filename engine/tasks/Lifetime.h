#pragma once
// Lifetime: the flag an object shares with its weak handles (Ref<T>) and with the tasks it owns.
//
// A member coroutine returning Task<T> of a class with `lifetime()` (every engine::Object) is owned by
// that object: when the object dies, the task ends at its next await (see TaskScheduler).
// Thread safety: main thread only.

namespace engine::detail {

struct Lifetime {
    bool alive = true;
    bool ownsTasks = false;  // a task adopted this owner: its death is reported to the scheduler

    void End();  // marks the owner dead and, if it owns tasks, tells the current task scheduler
};

}  // namespace engine::detail
