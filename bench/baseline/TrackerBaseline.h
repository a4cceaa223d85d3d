#pragma once
// The tracker of an earlier commit, built beside this one's so that a bench can run both on the same
// frames in one run (configure with -DVELLORA_TRACKER_BASELINE=COMMIT). Its sdk/ar is compiled under
// another namespace; this interface uses only standard types so the two never meet.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench_baseline {

struct Found {
    std::string name;
    std::array<float, 8> corners{};  // x, y of TL, TR, BR, BL (frame px)
    bool lost = false;               // a tracker's report of losing it
    bool found = false;              // a tracker's report of finding it in this frame
};

struct Frame {
    int width = 0, height = 0;
    const std::uint8_t* gray = nullptr;  // row-major, no padding
};

bool Available();
const char* Commit();  // as configured

// A target database and one recogniser reused over all calls, as the app holds them.
class Baseline {
public:
    Baseline();
    ~Baseline();
    bool Add(const std::string& name, const Frame& image);
    std::vector<Found> Recognize(const Frame& frame, std::vector<std::string>* rejections = nullptr);
    std::vector<Found> RecognizeFresh(const Frame& frame);  // a recogniser of its own, first call
    std::size_t memoryBytes() const;
    int size() const;

    class Tracker {
    public:
        explicit Tracker(Baseline& of);
        ~Tracker();
        std::vector<Found> Update(const Frame& frame);

    private:
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench_baseline
