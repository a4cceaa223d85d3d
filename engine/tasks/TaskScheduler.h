#pragma once
// TaskScheduler: owns every Task frame started on the main thread while a player runs.
//
// A task frame is adopted when it starts and released when it completes. The scheduler ends frames
// nobody will resume (destroys the suspended coroutine and completes its task as canceled):
//   - when the task's owner object dies: at the frame's next resumption, or at the end of the frame
//     (ReapOrphans) if it is still suspended then, so a dead object's pending reads are freed;
//   - at shutdown (DestroyAll), every frame still suspended, without running any more task code.
// Ending a frame destroys its locals, and with them the await it was suspended at: the operation awaited
// is abandoned and, when nobody else waits for it, canceled (an HTTP request is aborted).
//
// Ownership: owned by the player, installed in ServiceSlot<TaskScheduler> for its lifetime.
// Thread safety: main thread only.

#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tasks/Lifetime.h"

namespace engine {

class TaskScheduler;

namespace detail {

// The scheduler's record of one task frame.
struct TaskFrame {
    std::coroutine_handle<> handle;
    std::shared_ptr<Lifetime> owner;  // null: owned by the scheduler alone
    bool alive = true;                // false once completed or ended
    bool cancelRequested = false;     // abandoned while running: ends at its next await
    std::function<void()> end;        // destroys the frame and completes its task as canceled
    TaskScheduler* scheduler = nullptr;
    std::size_t slot = 0;  // index in the scheduler's list

    bool OwnerGone() const { return owner && !owner->alive; }
};

}  // namespace detail

class TaskScheduler {
public:
    TaskScheduler() = default;
    ~TaskScheduler();  // DestroyAll
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    static TaskScheduler* Current();  // the running player's, or null

    void Adopt(const std::shared_ptr<detail::TaskFrame>& frame);
    void Release(detail::TaskFrame& frame);  // the frame completed
    // Ends a frame now (it must not be running).
    void End(const std::shared_ptr<detail::TaskFrame>& frame);

    void NoteReapNeeded() { reapNeeded_ = true; }  // an owner died or a task was abandoned
    // Ends the suspended frames whose owner died or that nobody waits for; cheap when none did.
    // Call only where no task runs (the player's end of frame).
    void ReapOrphans();
    void DestroyAll();
    bool shuttingDown() const { return shuttingDown_; }

    std::size_t activeCount() const { return frames_.size() - holes_; }

private:
    void Compact();

    std::vector<std::shared_ptr<detail::TaskFrame>> frames_;  // null slots are released frames
    std::size_t holes_ = 0;
    bool reapNeeded_ = false;
    bool shuttingDown_ = false;
};

namespace detail {

// An awaiter waiting for a task to complete: the coroutine and, for task frames, their record.
struct TaskContinuation {
    std::coroutine_handle<> handle;
    std::shared_ptr<TaskFrame> frame;
};

// Resumes a continuation on the main thread, unless its frame was ended; a frame whose owner died (or
// that was canceled) is ended here instead of resumed: "the owner died" stops the task at the await.
void ResumeContinuation(const TaskContinuation& continuation);

}  // namespace detail

}  // namespace engine
