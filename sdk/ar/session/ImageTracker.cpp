/*
 * Keeps one entry per attached target node and ties it to the newest image load asked for.
 * RequestLoad gives the entry a fresh load id and queues the image; Poll later takes the loader's
 * results on the main thread, matches them by id and records the database target. Results that
 * match no entry have their target removed again. Entries, the id map and the database change
 * together, so ControllerOf can turn a recognised target back into its node.
 */
#include "sdk/ar/session/ImageTracker.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/services/Debug.h"
#include "sdk/ar/TargetDatabase.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "sdk/ar/session/detail/TargetLoader.h"

namespace sdk::ar {

ImageTracker::ImageTracker()
    : database_(std::make_shared<TargetDatabase>(options_)),
      loader_(std::make_shared<detail::TargetLoader>(database_)) {}

// Entries, the id map and the load counter are left at their defaults, so the copy shares no
// target or load with the original.
ImageTracker::ImageTracker(const ImageTracker& other)
    : MonoBehaviour(other),
      options_(other.options_),
      database_(std::make_shared<TargetDatabase>(options_)),
      loader_(std::make_shared<detail::TargetLoader>(database_)) {}

ImageTracker::~ImageTracker() = default;

void ImageTracker::SetOptions(const TrackingOptions& options) {
    options_ = options;
    if (database_->size() == 0 && loader_->pending() == 0) {
        // The loader inserts into the database it was built with, so the two are replaced as a
        // pair.
        database_ = std::make_shared<TargetDatabase>(options_);
        loader_ = std::make_shared<detail::TargetLoader>(database_);
    }
}

std::vector<ImageTracker::Entry>::iterator ImageTracker::FindEntry(const ImageTargetController* controller) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const Entry& e) { return e.controller.get() == controller; });
}

void ImageTracker::Attach(ImageTargetController& controller) {
    if (FindEntry(&controller) == entries_.end()) entries_.push_back({engine::Ref(&controller), 0, 0});
}

void ImageTracker::RequestLoad(ImageTargetController& controller) {
    DropGoneControllers();  // the node this one replaces, at once: not after its image was decoded
    Attach(controller);
    // Looked up only now, because dropping and attaching entries both invalidate iterators.
    auto it = FindEntry(&controller);
    RemoveTarget(*it);
    // Cancel reaches queued jobs only. If load 3 is already decoding when load 4 is requested, its
    // result still arrives, matches no entry in Poll and is removed there.
    if (it->loadId != 0) loader_->Cancel(it->loadId);  // an image replaced before it decoded
    it->loadId = nextLoadId_++;
    controller.loadState_ = TargetLoadState::Loading;
    controller.loadError_.clear();
    const std::string file = controller.ResolvedPath();
    if (file.empty()) {
        controller.loadState_ = TargetLoadState::Failed;
        controller.loadError_ = "path '" + controller.path + "' is outside the packaged files";
        engine::Debug::LogError("[ImageTracker] target " + controller.targetName +
                                " not loaded: " + controller.loadError_);
        return;
    }
    // The id in the name keeps a reload apart from its predecessor: poster#3 may still be on its
    // way into the database when poster#4 is queued.
    loader_->Enqueue(
        {it->loadId, file, controller.targetName + "#" + std::to_string(it->loadId), controller.scale});
}

void ImageTracker::Detach(ImageTargetController& controller) {
    auto it = FindEntry(&controller);
    if (it == entries_.end()) return;
    RemoveTarget(*it);
    if (it->loadId != 0) loader_->Cancel(it->loadId);
    entries_.erase(it);
}

// Clears the database, the id map and the entry in one step; an id of 0 means nothing was
// inserted.
void ImageTracker::RemoveTarget(Entry& entry) {
    if (entry.targetId == 0) return;
    database_->Remove(entry.targetId);
    byTargetId_.erase(entry.targetId);
    entry.targetId = 0;
}

void ImageTracker::DropGoneControllers() {
    // Destroyed nodes leave no target behind, and their queued images are dropped: a node destroyed before
    // it ever woke (a hidden branch's, given a refreshed image) never detached itself.
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A live controller that now names another tracker is dropped as well.
        if (it->controller && it->controller->tracker.get() == this) {
            ++it;
            continue;
        }
        if (it->loadId != 0) loader_->Cancel(it->loadId);
        RemoveTarget(*it);
        it = entries_.erase(it);
    }
}

void ImageTracker::Poll() {
    DropGoneControllers();
    for (auto& result : loader_->TakeResults()) {
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.loadId == result.loadId; });
        if (it == entries_.end()) {
            // Superseded or orphaned while it loaded.
            if (result.targetId != 0) database_->Remove(result.targetId);
            continue;
        }
        // The handle is live here, since entries with gone controllers were dropped at the top of
        // this call.
        ImageTargetController& controller = *it->controller;
        if (result.targetId == 0) {
            controller.loadState_ = TargetLoadState::Failed;
            controller.loadError_ = result.error;
            engine::Debug::LogError("[ImageTracker] target " + controller.targetName +
                                    " not loaded: " + result.error);
            continue;
        }
        it->targetId = result.targetId;
        byTargetId_[result.targetId] = it->controller;
        controller.loadState_ = TargetLoadState::Loaded;
    }
}

// The tracker is checked again because an entry whose node has gone or moved to another tracker
// stays until the next drop.
int ImageTracker::targetCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.controller && e.controller->tracker.get() == this;
    }));
}

int ImageTracker::loadedCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const Entry& e) { return e.controller && e.targetId != 0; }));
}

bool ImageTracker::WaitForLoadProgress(double seconds) const {
    return loader_->WaitForProgress(seconds);
}

// Reaches 0 once decoding ends, which can be before Poll has applied the last results.
int ImageTracker::pendingLoads() const {
    return loader_->pending();
}

// Null is an ordinary answer: a frame processed earlier can report a target that has been removed
// since.
ImageTargetController* ImageTracker::ControllerOf(int targetId) const {
    auto it = byTargetId_.find(targetId);
    if (it == byTargetId_.end() || !it->second || it->second->tracker.get() != this) return nullptr;
    return it->second.get();
}

std::vector<ImageTargetController*> ImageTracker::controllers() const {
    std::vector<ImageTargetController*> out;
    for (const auto& e : entries_) {
        if (e.controller && e.controller->tracker.get() == this) out.push_back(e.controller.get());
    }
    return out;
}

}  // namespace sdk::ar
