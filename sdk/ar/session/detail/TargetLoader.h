#pragma once
// TargetLoader: decodes target images and adds them to a TargetDatabase on background threads (one per
// usable core, a few at most), so the frame loop never waits for feature extraction and a start-up with
// many markers is not held up by one core. Images decode and their features are computed side by side;
// they go into the database in the order they were queued, so target ids do not depend on which thread
// finished first. Results are collected by polling from the main thread. Under a player with a data folder,
// prepared markers go to a MarkerFeatureCache there, so an image seen before is not prepared again.
//
// Ownership: owned by an ImageTracker; destroying it drops the queued jobs and waits only for the ones
// being decoded. Thread safety: every method may be called from any thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sdk::ar {
class MarkerFeatureCache;
class TargetDatabase;
}  // namespace sdk::ar

namespace sdk::ar::detail {

struct LoadJob {
    std::uint64_t loadId = 0;
    std::filesystem::path file;
    std::string databaseName;  // unique in the database
    float width = 1;
};

struct LoadResult {
    std::uint64_t loadId = 0;
    int targetId = 0;   // 0 on failure
    std::string error;  // why, on failure
};

class TargetLoader {
public:
    static constexpr int kMaxThreads = 8;
    // Under the player's data folder: prepared markers kept from one start to the next.
    static constexpr const char* kCacheFolder = "MarkerFeatures";

    // threads 0: one per usable core, at most kMaxThreads.
    explicit TargetLoader(std::shared_ptr<TargetDatabase> database, int threads = 0);
    ~TargetLoader();  // finishes nothing: queued jobs are dropped, the running one completes
    TargetLoader(const TargetLoader&) = delete;
    TargetLoader& operator=(const TargetLoader&) = delete;

    void Enqueue(LoadJob job);
    // Drops the job if it has not started (a node given another image, or gone, before its turn came).
    void Cancel(std::uint64_t loadId);
    std::vector<LoadResult> TakeResults();
    int pending() const;  // queued or running
    // Blocks until a load finishes or `seconds` pass; false when nothing is pending.
    bool WaitForProgress(double seconds);
    int threadLimit() const { return threadLimit_; }
    MarkerFeatureCache* cache() const { return cache_.get(); }  // null without a data folder

private:
    void Run(std::stop_token stop);

    std::shared_ptr<TargetDatabase> database_;
    std::shared_ptr<MarkerFeatureCache> cache_;
    const int threadLimit_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable_any turn_;      // a job's insertion is done: the next in line may insert
    std::condition_variable_any progress_;  // a result is in
    std::deque<LoadJob> queue_;
    std::vector<LoadResult> results_;
    int running_ = 0;
    std::uint64_t taken_ = 0;     // jobs taken from the queue, in queue order
    std::uint64_t inserted_ = 0;  // of those, done with their turn at the database
    std::vector<std::jthread> threads_;
};

}  // namespace sdk::ar::detail
