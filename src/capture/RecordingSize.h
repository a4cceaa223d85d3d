#pragma once
// RecordingSize: the size a video of the screen is recorded at. A screen within the largest recording
// size keeps its own size; a larger one is scaled to 1080 wide (tall screens) or 1920 high (wide ones),
// keeping its ratio. The computed side is rounded half to even, then made even, as H.264 needs.
// Threads: any (a pure function).

namespace vellora {

struct RecordingSize {
    int width = 0;
    int height = 0;
    bool scaled = false;  // the screen was larger than the largest size
    float ratio = 0;      // height / width, when scaled

    bool operator==(const RecordingSize& other) const {
        return width == other.width && height == other.height;
    }
};

// The height-to-width ratio that separates tall from wide screens.
inline constexpr float kFHDRatio = 1.777f;

RecordingSize ComputeRecordingSize(int screenWidth, int screenHeight, float largestWidth = 1080,
                                   float largestHeight = 1920);

}  // namespace vellora
