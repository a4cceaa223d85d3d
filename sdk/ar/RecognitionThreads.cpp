/*
 * Adapts a SleepingPool to OpenCV's parallel backend interface and settles how many threads it
 * gets. Outside sanitizer builds, the first configuring call works out the count, installs the
 * adapter, then sets the count through OpenCV; later calls only return the stored number.
 */
#include "sdk/ar/RecognitionThreads.h"

#include <opencv2/core/parallel/parallel_backend.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/services/Cores.h"
#include "sdk/ar/detail/SleepingPool.h"

namespace sdk::ar {

namespace {

// OpenCV's parallel loops on a SleepingPool instead of its TBB pool.
class SleepingBackend : public cv::parallel::ParallelForAPI {
public:
    explicit SleepingBackend(int threads) : pool_(threads) {}

    void parallel_for(int tasks, FN_parallel_for_body_cb_t body, void* data) override {
        pool_.Run(tasks, body, data);
    }
    int getThreadNum() const override { return detail::SleepingPool::CurrentIndex(); }
    int getNumThreads() const override { return pool_.threads(); }
    int setNumThreads(int threads) override {
        const int before = pool_.threads();
        // A request of zero or less still leaves one thread.
        pool_.Resize(std::max(threads, 1));
        return before;
    }
    const char* getName() const override { return "vellora-sleeping-pool"; }

private:
    detail::SleepingPool pool_;
};

}  // namespace

int RecognitionThreadCount(const char* environmentValue, unsigned cores) {
    if (environmentValue) {
        int asked = 0;
        const char* end = environmentValue + std::strlen(environmentValue);
        const auto [at, error] = std::from_chars(environmentValue, end, asked);
        // The whole string must parse: "8" gives 8 even on two cores, while "8x", "0", an empty
        // string or an overflowing number falls back to the core count.
        if (error == std::errc() && at == end && asked > 0) return asked;
    }
    // 16 cores give 4, 2 give 2, and 0 gives 1.
    return std::clamp(static_cast<int>(cores), 1, kDefaultRecognitionThreads);
}

int ConfigureRecognitionThreads() {
    // Static initialisation runs the lambda once, and concurrent first callers wait for it.
    static const int count = [] {
#if defined(VELLORA_SANITIZER_BUILD)
        // OpenCV's pool is not instrumented: sanitizer runs keep its work on our own threads, so that what
        // they report is about those.
        const int n = 1;
        cv::setNumThreads(n);
#else
        const int n = RecognitionThreadCount(std::getenv("VELLORA_AR_THREADS"),
                                             static_cast<unsigned>(engine::UsableCores()));
        // False keeps OpenCV from passing its previous thread count to the new pool.
        cv::parallel::setParallelForBackend(std::make_shared<SleepingBackend>(n), false);
        cv::setNumThreads(n);
#endif
        return n;
    }();
    return count;
}

}  // namespace sdk::ar
