#pragma once
// The number of OpenCV worker threads recognition and tracking use. OpenCV's pool is process-wide and by
// default has one thread per core; a frame splits into only a few pieces of work (targets, candidates),
// so on a many-core machine the extra threads only spin waiting for work and take CPU from everything
// else. The AR session sets it once when it starts.
//
// Count: the environment variable VELLORA_AR_THREADS when it holds a positive number, otherwise
// min(kDefaultRecognitionThreads, cores); 1 in sanitizer builds (and the target database sets it there
// too). Thread safety: any thread; the first call decides.

namespace sdk::ar {

inline constexpr int kDefaultRecognitionThreads = 4;

// Sets OpenCV's thread count (once per process) and returns it.
int ConfigureRecognitionThreads();

// The count ConfigureRecognitionThreads sets, from the environment value (null when unset) and the cores.
int RecognitionThreadCount(const char* environmentValue, unsigned cores);

}  // namespace sdk::ar
