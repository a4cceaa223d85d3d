#include "sdk/ar/RecognitionThreads.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sdk::ar {

int RecognitionThreadCount(const char* environmentValue, unsigned cores) {
    if (environmentValue) {
        int asked = 0;
        const char* end = environmentValue + std::strlen(environmentValue);
        const auto [at, error] = std::from_chars(environmentValue, end, asked);
        if (error == std::errc() && at == end && asked > 0) return asked;
    }
    return std::clamp(static_cast<int>(cores), 1, kDefaultRecognitionThreads);
}

int ConfigureRecognitionThreads() {
    static const int count = [] {
#if defined(VELLORA_SANITIZER_BUILD)
        // OpenCV's pool is not instrumented: sanitizer runs keep its work on our own threads, so that what
        // they report is about those.
        const int n = 1;
#else
        const int n =
            RecognitionThreadCount(std::getenv("VELLORA_AR_THREADS"), std::thread::hardware_concurrency());
#endif
        cv::setNumThreads(n);
        return n;
    }();
    return count;
}

}  // namespace sdk::ar
