#include "capture/RecordingSize.h"

#include <cmath>

namespace vellora {

namespace {
// Nearest integer, halves to the even neighbour, then the lowest bit cleared.
int EvenSide(float value) {
    const auto nearest = static_cast<long>(std::nearbyint(value));
    return static_cast<int>(nearest & ~1L);
}
}  // namespace

RecordingSize ComputeRecordingSize(int screenWidth, int screenHeight, float largestWidth,
                                   float largestHeight) {
    RecordingSize size;
    if (screenWidth > static_cast<int>(largestWidth) || screenHeight > largestHeight) {
        size.scaled = true;
        size.ratio = static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
        if (size.ratio >= kFHDRatio) {
            size.width = 1080;
            size.height = EvenSide(size.ratio * 1080.0f);
        } else {
            size.height = 1920;
            size.width = EvenSide(1920.0f / size.ratio);
        }
        return size;
    }
    // An odd window side cannot be encoded in 4:2:0; one pixel less keeps the recording possible.
    size.width = screenWidth & ~1;
    size.height = screenHeight & ~1;
    return size;
}

}  // namespace vellora
