#pragma once
// Frame waits for Tasks: a task that must wait simulated time (a back-off, one frame between progress
// reports) awaits one of these instead of handing its work to a routine.
//
//   co_await engine::WaitSecondsTask(*this, 2.0);   // 2 s of scaled Time::time
//   co_await engine::NextFrameTask(*this);          // the routine phase of the next frame
//
// The wait is counted by a routine of `owner`, so it follows the player's fixed steps in tests and stops
// with the owner's routines: deactivating or destroying the owner completes the wait as canceled
// (TaskCanceledError for whoever awaits it). Threads: main thread only.

#include "engine/tasks/Task.h"

namespace engine {

class MonoBehaviour;

Task<void> WaitSecondsTask(MonoBehaviour& owner, double seconds);
Task<void> NextFrameTask(MonoBehaviour& owner);

}  // namespace engine
