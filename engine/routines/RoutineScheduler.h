#pragma once
// RoutineScheduler: resumes started frame routines at the points of the frame their waits name.
//
// Ownership: owned by the player; it keeps every started routine until it ends or is stopped.
// A routine started during a phase is not resumed again in that phase. Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routines/Routine.h"
#include "engine/services/TimeState.h"

namespace engine {

class RoutineScheduler {
public:
    explicit RoutineScheduler(const TimeState& time) : time_(time) {}
    ~RoutineScheduler();

    // ownerName names the owner in the log line of an exception that ends the routine.
    Coroutine Start(MonoBehaviour* owner, std::string name, Routine routine,
                    std::function<std::string()> ownerName = {});
    void Stop(const std::shared_ptr<detail::RoutineRecord>& record);

    void ResumeAfterFixedStep();
    void ResumeFrame();
    void ResumeEndOfFrame();

    std::size_t activeCount() const;
    const TimeState& time() const { return time_; }
    bool inEndOfFrame() const { return inEndOfFrame_; }

    static RoutineScheduler& Current();  // the running player's (ServiceSlot)

private:
    template <typename Ready>
    void ResumeWhere(Ready&& ready);
    void Resume(const std::shared_ptr<detail::RoutineRecord>& record);
    void Finish(detail::RoutineRecord& record);
    void Compact();

    const TimeState& time_;
    std::vector<std::shared_ptr<detail::RoutineRecord>> records_;
    std::size_t finishedCount_ = 0;
    bool inEndOfFrame_ = false;
};

}  // namespace engine
