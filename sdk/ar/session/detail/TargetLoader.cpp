/*
 * Turns queued image files into database targets on one background thread. Run takes jobs in
 * order, calls Load without the lock and stores a result for success and failure alike, which
 * TakeResults hands over in one batch. The mutex guards the queue, the results and the running
 * count.
 */
#include "sdk/ar/session/detail/TargetLoader.h"

#include <algorithm>
#include <utility>

#include <opencv2/imgcodecs.hpp>

#include "engine/services/ThreadName.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar::detail {

namespace {

LoadResult Load(TargetDatabase& database, const LoadJob& job) {
    LoadResult result{job.loadId, 0, {}};
    // The error_code overload reports a file system failure as "not a regular file" instead of
    // throwing on the worker thread.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(job.file, ec)) {
        result.error = "no image file at " + job.file.string();
        return result;
    }
    cv::Mat gray;
    try {
        gray = cv::imread(job.file.string(), cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception& e) {
        result.error = "cannot decode " + job.file.string() + ": " + e.what();
        return result;
    }
    if (gray.empty()) {
        result.error = "cannot decode " + job.file.string();
        return result;
    }
    GrayImage image(gray.cols, gray.rows);
    for (int y = 0; y < gray.rows; ++y) {
        // Copying row by row keeps OpenCV's possible row padding out of the tightly packed image:
        // with 100 columns, row 2 starts at byte 200.
        const auto* row = gray.ptr<std::uint8_t>(y);
        std::copy(row, row + gray.cols, image.bytes.begin() + static_cast<std::ptrdiff_t>(y) * gray.cols);
    }
    auto added = database.Add(job.databaseName, image, job.width);
    if (!added) {
        result.error = job.file.filename().string() + ": " + added.error;
        return result;
    }
    result.targetId = *added;
    return result;
}

}  // namespace

TargetLoader::TargetLoader(std::shared_ptr<TargetDatabase> database)
    : database_(std::move(database)), thread_([this](std::stop_token stop) { Run(stop); }) {}

// thread_ is the last member and so is destroyed first; its destructor joins while the queue,
// mutex and database still exist.
TargetLoader::~TargetLoader() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    thread_.request_stop();
    wake_.notify_all();
}

void TargetLoader::Enqueue(LoadJob job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::vector<LoadResult> TargetLoader::TakeResults() {
    std::lock_guard lock(mutex_);
    return std::exchange(results_, {});
}

int TargetLoader::pending() const {
    std::lock_guard lock(mutex_);
    // A job counts from Enqueue until its result is stored, so zero means that no queued job can
    // still add a target.
    return static_cast<int>(queue_.size()) + running_;
}

void TargetLoader::Run(std::stop_token stop) {
    engine::SetCurrentThreadName("ar-targets");
    std::unique_lock lock(mutex_);
    while (true) {
        // A stop wins over queued jobs: the tracker that owned them is gone.
        if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); }) || stop.stop_requested()) return;
        LoadJob job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        // Decoding runs unlocked so that Enqueue, TakeResults and pending do not wait for it.
        lock.unlock();
        LoadResult result = Load(*database_, job);
        lock.lock();
        --running_;
        results_.push_back(std::move(result));
    }
}

}  // namespace sdk::ar::detail
