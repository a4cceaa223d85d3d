/*
 * Tracks coroutine frames in a slot list and ends those that must not continue. Adopt gives a
 * frame its slot, and Release empties it on completion or from End, leaving a null hole for
 * Compact to close. Lifetime::End only raises a flag; ReapOrphans does the ending later, while
 * ResumeContinuation catches a doomed frame sooner if its awaited task completes first.
 */
#include "engine/tasks/TaskScheduler.h"

#include "engine/services/ServiceSlot.h"

namespace engine {

namespace detail {

void Lifetime::End() {
    const bool wasAlive = alive;
    alive = false;
    if (!wasAlive || !ownsTasks) return;
    if (TaskScheduler* scheduler = TaskScheduler::Current()) scheduler->NoteReapNeeded();
}

void ResumeContinuation(const TaskContinuation& continuation) {
    const auto& frame = continuation.frame;
    if (!frame) {
        continuation.handle.resume();
        return;
    }
    if (!frame->alive) return;  // ended while its resumption waited in the queue
    TaskScheduler* scheduler = frame->scheduler;
    if (frame->OwnerGone() || frame->cancelRequested || (scheduler && scheduler->shuttingDown())) {
        if (scheduler) scheduler->End(frame);
        return;
    }
    continuation.handle.resume();
}

}  // namespace detail

TaskScheduler* TaskScheduler::Current() {
    return ServiceSlot<TaskScheduler>::TryGet();
}

TaskScheduler::~TaskScheduler() {
    DestroyAll();
}

void TaskScheduler::Adopt(const std::shared_ptr<detail::TaskFrame>& frame) {
    frame->slot = frames_.size();
    frames_.push_back(frame);
}

void TaskScheduler::Release(detail::TaskFrame& frame) {
    if (frame.slot < frames_.size() && frames_[frame.slot].get() == &frame) {
        frames_[frame.slot] = nullptr;
        ++holes_;
    }
    // Compacting waits until more than half the list is holes: 33 holes in 65 slots trigger it, 33
    // in 66 do not.
    if (holes_ > 32 && holes_ * 2 > frames_.size()) Compact();
}

void TaskScheduler::End(const std::shared_ptr<detail::TaskFrame>& frame) {
    if (!frame || !frame->alive) return;
    // Cleared before end() runs, because destroying the frame can lead back here and the check
    // above must then stop a second destroy.
    frame->alive = false;
    auto end = std::move(frame->end);
    frame->end = nullptr;
    Release(*frame);
    if (end) end();
}

void TaskScheduler::ReapOrphans() {
    // Ending one frame may abandon what it awaited, which asks for another pass.
    while (reapNeeded_) {
        // Reset before the scan, so a request raised by End below survives and causes another
        // pass.
        reapNeeded_ = false;
        // End can compact frames_ through Release, so the frames are collected first and not ended
        // while iterating.
        std::vector<std::shared_ptr<detail::TaskFrame>> orphans;
        for (const auto& frame : frames_) {
            if (frame && frame->alive && (frame->OwnerGone() || frame->cancelRequested))
                orphans.push_back(frame);
        }
        for (const auto& frame : orphans) End(frame);
    }
    Compact();
}

void TaskScheduler::DestroyAll() {
    shuttingDown_ = true;
    // Ending one frame may end others (the tasks it awaited): walk a snapshot until nothing is left.
    while (activeCount() > 0) {
        std::vector<std::shared_ptr<detail::TaskFrame>> snapshot;
        for (const auto& frame : frames_) {
            if (frame && frame->alive) snapshot.push_back(frame);
        }
        if (snapshot.empty()) break;
        for (const auto& frame : snapshot) End(frame);
        Compact();
    }
    frames_.clear();
    holes_ = 0;
    shuttingDown_ = false;
}

void TaskScheduler::Compact() {
    std::size_t out = 0;
    for (auto& frame : frames_) {
        if (!frame) continue;
        // Release finds a frame by its slot, so the index must follow the move.
        frame->slot = out;
        frames_[out++] = std::move(frame);
    }
    frames_.resize(out);
    holes_ = 0;
}

}  // namespace engine
