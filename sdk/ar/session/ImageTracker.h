#pragma once
// ImageTracker: the image targets an AR session looks for. Holds the target nodes that name it, loads
// their images on a loader thread into one TargetDatabase, and maps found targets back to their nodes.
//
// A node whose controller is destroyed or given a new image drops out of the database the next time the
// tracker is polled (every frame, in its Update). Ownership: a component under the ARSession; the
// database is shared with the session's recognition worker. Thread safety: main thread, except that the
// database and loader are internally synchronised.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "sdk/ar/TrackingOptions.h"

namespace sdk::ar {

class ImageTargetController;
class TargetDatabase;
namespace detail {
class TargetLoader;
}

class ImageTracker : public engine::MonoBehaviour {
public:
    ImageTracker();
    ImageTracker(const ImageTracker& other);  // same options, no targets of its own
    ~ImageTracker() override;

    // Options for targets loaded from now on (the database is rebuilt when it holds none yet).
    void SetOptions(const TrackingOptions& options);

    // Target nodes that name this tracker and are still alive.
    int targetCount() const;
    int loadedCount() const;   // of those, with their image in the database
    int pendingLoads() const;  // images still being decoded
    // Blocks until an image finishes decoding or `seconds` pass, so that a loop with nothing else to do
    // need not spin or sleep a whole frame; false at once when nothing is pending.
    bool WaitForLoadProgress(double seconds) const;

    // Applies finished loads and drops targets whose node has gone. Runs once a frame in Update, before
    // the session's AR phase reads the database.
    void Poll();
    void Update() override { Poll(); }

    // The node of a database target, or null.
    ImageTargetController* ControllerOf(int targetId) const;
    std::shared_ptr<TargetDatabase> database() const { return database_; }
    std::vector<ImageTargetController*> controllers() const;

private:
    friend class ImageTargetController;
    void Attach(ImageTargetController& controller);
    void RequestLoad(ImageTargetController& controller);
    void Detach(ImageTargetController& controller);

    struct Entry {
        engine::Ref<ImageTargetController> controller;
        std::uint64_t loadId = 0;  // the load whose result counts; older ones are discarded
        int targetId = 0;          // in the database; 0 when none
    };
    std::vector<Entry>::iterator FindEntry(const ImageTargetController* controller);
    void DropGoneControllers();
    void RemoveTarget(Entry& entry);

    TrackingOptions options_;
    std::shared_ptr<TargetDatabase> database_;
    std::shared_ptr<detail::TargetLoader> loader_;
    std::vector<Entry> entries_;
    std::unordered_map<int, engine::Ref<ImageTargetController>> byTargetId_;
    std::uint64_t nextLoadId_ = 1;
};

}  // namespace sdk::ar
