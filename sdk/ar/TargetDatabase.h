#pragma once
// TargetDatabase: the image targets a tracker can find, each with its features computed once, and one
// retrieval index over the descriptors of all of them.
//
// Ownership: owned by whoever sets up tracking (later the AR session); Recognizer and Tracker borrow it
// and it must outlive them. Thread safety: every method is thread-safe. Add computes features before
// taking the lock, so targets can be added from a worker while the main thread recognizes.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/ar/Geometry.h"
#include "sdk/ar/GrayImage.h"
#include "sdk/ar/TrackingOptions.h"

namespace sdk::ar {

namespace detail {
struct TargetStore;
struct Target;
}  // namespace detail

struct TargetInfo {
    int id = 0;
    std::string name;
    float physicalWidth = 0;  // scene units, along the image's width
    int imageWidth = 0;       // px of the image as added; homographies and corners use these pixels
    int imageHeight = 0;
    int features = 0;

    float physicalHeight() const { return imageWidth > 0 ? physicalWidth * imageHeight / imageWidth : 0; }
    float aspect() const { return imageHeight > 0 ? float(imageWidth) / imageHeight : 1; }
};

class TargetDatabase {
public:
    explicit TargetDatabase(TrackingOptions options = {});
    ~TargetDatabase();
    TargetDatabase(const TargetDatabase&) = delete;
    TargetDatabase& operator=(const TargetDatabase&) = delete;

    // The new target's id. Fails for an empty or invalid image, a width that is not positive, a name
    // already in use, or an image too plain to track (too few features).
    Result<int> Add(const std::string& name, const GrayImage& image, float physicalWidth);
    // Add in two steps, so that several threads can compute features while the targets still go in (and
    // take their ids) in an order of the caller's choosing: Prepare is the slow part and takes no lock.
    struct Prepared {
        std::shared_ptr<detail::Target> target;
    };
    Result<Prepared> Prepare(const std::string& name, const GrayImage& image, float physicalWidth) const;
    Result<int> Insert(Prepared prepared);
    bool Remove(int id);  // false for an unknown id
    bool Remove(const std::string& name);

    std::optional<TargetInfo> Find(int id) const;
    std::optional<TargetInfo> Find(const std::string& name) const;
    std::vector<TargetInfo> Targets() const;  // in order of addition
    int size() const;
    // Bytes held for all targets: descriptors, keypoints, index entries and directory, kept images, names,
    // bookkeeping; by capacity, not counting the allocator's own overhead.
    std::size_t memoryBytes() const;
    const TrackingOptions& options() const { return options_; }

    detail::TargetStore& store() const { return *store_; }  // for the recognizer and tracker only

private:
    TrackingOptions options_;
    std::unique_ptr<detail::TargetStore> store_;
};

}  // namespace sdk::ar
