#pragma once
// TargetLoader: decodes target images and adds them to a TargetDatabase on one background thread, so the
// frame loop never waits for feature extraction. Results are collected by polling from the main thread.
//
// Ownership: owned by an ImageTracker; destroying it drops the queued jobs and waits only for the one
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
class TargetDatabase;
}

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
    explicit TargetLoader(std::shared_ptr<TargetDatabase> database);
    ~TargetLoader();  // finishes nothing: queued jobs are dropped, the running one completes
    TargetLoader(const TargetLoader&) = delete;
    TargetLoader& operator=(const TargetLoader&) = delete;

    void Enqueue(LoadJob job);
    std::vector<LoadResult> TakeResults();
    int pending() const;  // queued or running

private:
    void Run(std::stop_token stop);

    std::shared_ptr<TargetDatabase> database_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<LoadJob> queue_;
    std::vector<LoadResult> results_;
    int running_ = 0;
    std::jthread thread_;
};

}  // namespace sdk::ar::detail
