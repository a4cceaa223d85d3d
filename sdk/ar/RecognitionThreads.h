#pragma once
// The threads OpenCV's parallel loops use in recognition and tracking. OpenCV's pool is process-wide and by
// default has one TBB thread per core, which spins and yields between loops; a frame splits into only a
// few pieces of work (targets, candidates), so those threads mostly waited, burning CPU the frame loop
// needed. Instead its loops run on a pool of our own whose idle threads sleep (detail/SleepingPool.h). The
// target loader and the AR session set it up before their threads run OpenCV.
//
// Count: the environment variable VELLORA_AR_THREADS when it holds a positive number, otherwise
// min(kDefaultRecognitionThreads, the cores this process may run on); 1 in sanitizer builds (and the
// target database sets it there too), where OpenCV keeps its own backend. Thread safety: any thread; the
// first call decides.

namespace sdk::ar {

inline constexpr int kDefaultRecognitionThreads = 4;

// Sets OpenCV's backend and thread count (once per process) and returns the count.
int ConfigureRecognitionThreads();

// The count ConfigureRecognitionThreads sets, from the environment value (null when unset) and the cores.
int RecognitionThreadCount(const char* environmentValue, unsigned cores);

}  // namespace sdk::ar
