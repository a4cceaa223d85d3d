/*
 * Keeps the started routines and resumes each one in the phase its wait belongs to. Start runs a
 * routine up to its first wait; after that the three phase methods pass a test to ResumeWhere,
 * which hands each due record to Resume. Resume runs the innermost frame and calls Finish once the
 * root is done or a stop was requested. Finished records stay in the list until Compact removes
 * them, so indices hold during a pass.
 */
#include "engine/routines/RoutineScheduler.h"

#include <exception>

#include "engine/services/Debug.h"
#include "engine/services/ServiceSlot.h"

namespace engine {

using detail::RoutineRecord;
using detail::WaitKind;

RoutineScheduler::~RoutineScheduler() {
    for (auto& record : records_) {
        // Marked first, so a Stop call made by a local's destructor returns at once.
        record->finished = true;
        record->DestroyFrames();
    }
}

RoutineScheduler& RoutineScheduler::Current() {
    return ServiceSlot<RoutineScheduler>::Get();
}

Coroutine RoutineScheduler::Start(MonoBehaviour* owner, std::string name, Routine routine,
                                  std::function<std::string()> ownerName) {
    detail::RoutineHandle root = routine.Release();
    // An empty Routine is refused and yields an empty handle.
    if (!root) return {};
    auto record = std::make_shared<RoutineRecord>();
    record->name = std::move(name);
    record->owner = owner;
    record->ownerName = std::move(ownerName);
    // Must be set before the first resume, because Arm writes the wait through this pointer.
    root.promise().record = record.get();
    record->stack.push_back(root);
    records_.push_back(record);
    // The routine may already end inside this call; the returned handle then reports that it is
    // not running.
    Resume(record);
    return Coroutine(record);
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineRecord>& record) {
    if (!record || record->finished) return;
    // A frame that is executing cannot be destroyed, so the stop is left for Resume to carry out
    // once control returns.
    if (record->running) {
        record->stopRequested = true;  // the frame on the stack ends at its next wait
        return;
    }
    Finish(*record);
}

void RoutineScheduler::Finish(RoutineRecord& record) {
    if (record.finished) return;
    // Set before the frames are destroyed, so a nested Stop does nothing and the record is counted
    // once.
    record.finished = true;
    // Drops what the wait had captured, such as an operation or a task.
    record.ready = nullptr;
    record.DestroyFrames();
    ++finishedCount_;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineRecord>& record) {
    RoutineRecord& r = *record;
    // The old wait is cleared before resuming, because the routine arms its next one during the
    // call.
    r.wait = WaitKind::None;
    r.ready = nullptr;
    r.running = true;
    r.stack.back().resume();
    r.running = false;
    if (r.finished) return;
    detail::RoutineHandle root = r.stack.front();
    // The root decides, not the frame just resumed: a nested routine may have ended while its
    // parent ran on to another wait.
    if (root.done()) {
        if (std::exception_ptr error = root.promise().error) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            const std::string objectName = r.ownerName ? r.ownerName() : "?";
            Debug::LogError("Exception in routine '" + (r.name.empty() ? std::string("<unnamed>") : r.name) +
                            "' of '" + objectName + "': " + what);
        }
        Finish(r);
    } else if (r.stopRequested) {
        Finish(r);
    }
}

template <typename Ready>
void RoutineScheduler::ResumeWhere(Ready&& ready) {
    // The count is fixed up front, so routines started during the pass are not visited in it.
    const std::size_t count = records_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Refers to the record itself and not to the vector's slot, so it stays valid if a
        // predicate starts a routine and the vector grows.
        const RoutineRecord& peek = *records_[i];
        if (peek.finished || peek.running || peek.wait == WaitKind::None || !ready(peek)) continue;
        // Hold a copy while it runs: a resumed routine may start others and grow the vector.
        std::shared_ptr<RoutineRecord> record = records_[i];
        Resume(record);
    }
    Compact();
}

void RoutineScheduler::ResumeAfterFixedStep() {
    const std::int64_t step = time_.fixedStepCount;
    ResumeWhere([step](const RoutineRecord& r) {
        // Strictly less: a wait armed at step count 7 resumes once the count is 8.
        return r.wait == WaitKind::FixedUpdate && r.armedFixedStep < step;
    });
}

void RoutineScheduler::ResumeFrame() {
    const TimeState& t = time_;
    ResumeWhere([&t](const RoutineRecord& r) {
        // A wait armed in frame 10 is first looked at in frame 11, so even a condition that
        // already holds takes one frame.
        if (r.armedFrame >= t.frameCount) return false;
        switch (r.wait) {
            case WaitKind::NextFrame:
                return true;
            case WaitKind::Seconds:
                return t.time >= r.until;
            case WaitKind::Realtime:
                return t.realtimeSinceStartup >= r.until;
            case WaitKind::Condition:
            case WaitKind::Ready:
                return r.ready && r.ready();
            // End-of-frame and fixed-step waits belong to the other two phases.
            default:
                return false;
        }
    });
}

void RoutineScheduler::ResumeEndOfFrame() {
    // Arm reads this flag to push waits made during the phase to the next frame.
    inEndOfFrame_ = true;
    const std::int64_t frame = time_.frameCount;
    ResumeWhere(
        [frame](const RoutineRecord& r) { return r.wait == WaitKind::EndOfFrame && r.armedFrame <= frame; });
    inEndOfFrame_ = false;
}

void RoutineScheduler::Compact() {
    // Erases only when at least a quarter of the records are finished: of 100, 24 are left in
    // place and 25 trigger the sweep. This spares a pass over the list each time a routine ends.
    if (finishedCount_ == 0 || finishedCount_ * 4 < records_.size()) return;
    std::erase_if(records_, [](const auto& r) { return r->finished; });
    finishedCount_ = 0;
}

std::size_t RoutineScheduler::activeCount() const {
    std::size_t n = 0;
    // Counted one by one, since the list can still hold finished records.
    for (const auto& r : records_) n += r->finished ? 0 : 1;
    return n;
}

}  // namespace engine
