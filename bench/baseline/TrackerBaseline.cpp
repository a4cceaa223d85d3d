// Compiled twice over: against the baseline's sdk/ar (its namespace renamed by the build) when one is
// configured, or as an empty stand-in.
#include "TrackerBaseline.h"

#if defined(VELLORA_TRACKER_BASELINE)
#include "sdk/ar/Recognizer.h"
#include "sdk/ar/Tracker.h"

#include <algorithm>

namespace bench_baseline {
namespace {

namespace ar = sdk::ar;  // the build renames the baseline's namespace

// Puts the baseline's recogniser and tracker behind the header's plain types, or, with no baseline
// configured, supplies stubs that report nothing. In the real half each frame is copied into the
// library's own grey image on the way in, and what it detects is flattened into Found records on
// the way out. The recognisers and trackers are all built on the one target database that Baseline
// owns, so Add is the way to give them targets.
ar::GrayImage ToGray(const Frame& f) {
    ar::GrayImage g(f.width, f.height);
    // The casts come before the product, so it is worked out in size_t and not in int. f.gray must
    // point to width * height bytes: 640 x 480 reads 307,200.
    std::copy_n(f.gray, std::size_t(f.width) * std::size_t(f.height), g.bytes.data());
    return g;
}

Found ToFound(const std::string& name, const ar::Quad& q, bool lost) {
    Found out{name, {}, lost};
    // Corner i fills slots 2i and 2i + 1, so corner 2 lands in slots 4 and 5.
    for (std::size_t i = 0; i < 4; ++i) {
        out.corners[2 * i] = q[i].x;
        out.corners[2 * i + 1] = q[i].y;
    }
    return out;
}

}  // namespace

bool Available() {
    return true;
}
const char* Commit() {
    return VELLORA_TRACKER_BASELINE;
}

// db stays above recognizer: members are built in the order they are declared, and recognizer's
// initialiser uses db.
struct Baseline::Impl {
    ar::TargetDatabase db;
    ar::Recognizer recognizer{db};
};

Baseline::Baseline() : impl_(std::make_unique<Impl>()) {}
Baseline::~Baseline() = default;

bool Baseline::Add(const std::string& name, const Frame& image) {
    return bool(impl_->db.Add(name, ToGray(image), 1.0f));
}

std::vector<Found> Baseline::Recognize(const Frame& frame, std::vector<std::string>* rejections) {
    ar::RecognitionStats stats;
    std::vector<Found> out;
    for (const auto& d : impl_->recognizer.Recognize(ToGray(frame), {}, &stats))
        out.push_back(ToFound(d.name, d.corners, false));
    if (rejections) *rejections = stats.rejections;
    return out;
}

std::vector<Found> Baseline::RecognizeFresh(const Frame& frame) {
    // Built for this call alone, so it carries nothing over from earlier frames.
    ar::Recognizer fresh(impl_->db);
    std::vector<Found> out;
    for (const auto& d : fresh.Recognize(ToGray(frame))) out.push_back(ToFound(d.name, d.corners, false));
    return out;
}

std::size_t Baseline::memoryBytes() const {
    return impl_->db.memoryBytes();
}
int Baseline::size() const {
    return impl_->db.size();
}

struct Baseline::Tracker::Impl {
    explicit Impl(const ar::TargetDatabase& db) : tracker(db) {}
    ar::Tracker tracker;
};

Baseline::Tracker::Tracker(Baseline& of) : impl_(std::make_unique<Impl>(of.impl_->db)) {}
Baseline::Tracker::~Tracker() = default;

std::vector<Found> Baseline::Tracker::Update(const Frame& frame) {
    std::vector<Found> out;
    for (const auto& t : impl_->tracker.Update(ToGray(frame))) {
        // Found and Lost each set their own flag; a target in another state is still reported,
        // with both flags false.
        out.push_back(ToFound(t.name, t.corners, t.state == ar::TrackingState::Lost));
        out.back().found = t.state == ar::TrackingState::Found;
    }
    return out;
}

}  // namespace bench_baseline

#else

namespace bench_baseline {

bool Available() {
    return false;
}
const char* Commit() {
    return "";
}
struct Baseline::Impl {};
Baseline::Baseline() = default;
Baseline::~Baseline() = default;
bool Baseline::Add(const std::string&, const Frame&) {
    return false;
}
std::vector<Found> Baseline::Recognize(const Frame&, std::vector<std::string>*) {
    return {};
}
std::vector<Found> Baseline::RecognizeFresh(const Frame&) {
    return {};
}
std::size_t Baseline::memoryBytes() const {
    return 0;
}
int Baseline::size() const {
    return 0;
}
struct Baseline::Tracker::Impl {};
Baseline::Tracker::Tracker(Baseline&) {}
Baseline::Tracker::~Tracker() = default;
std::vector<Found> Baseline::Tracker::Update(const Frame&) {
    return {};
}

}  // namespace bench_baseline

#endif
