#include "sdk/ar/session/detail/TargetLoader.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include <opencv2/imgcodecs.hpp>

#include "engine/io/Files.h"
#include "engine/services/Application.h"
#include "engine/services/Cores.h"
#include "engine/services/ServiceSlot.h"
#include "engine/services/ThreadName.h"
#include "sdk/ar/MarkerFeatureCache.h"
#include "sdk/ar/RecognitionThreads.h"
#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar::detail {

namespace {

// Decodes the image and computes its features (or takes them from the cache, when it has them for these
// bytes); prepared is set on success, the result's error otherwise.
LoadResult Prepare(const TargetDatabase& database, MarkerFeatureCache* cache, const LoadJob& job,
                   std::optional<TargetDatabase::Prepared>& prepared) {
    LoadResult result{job.loadId, 0, {}};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(job.file, ec)) {
        result.error = "no image file at " + job.file.string();
        return result;
    }
    const std::optional<std::string> bytes = engine::ReadFileBytes(job.file);
    if (!bytes) {
        result.error = "cannot read " + job.file.string();
        return result;
    }
    auto compute = [&]() -> Result<TargetDatabase::Prepared> {
        using R = Result<TargetDatabase::Prepared>;
        cv::Mat gray;
        try {
            const cv::Mat encoded(1, static_cast<int>(bytes->size()), CV_8UC1,
                                  const_cast<char*>(bytes->data()));
            gray = cv::imdecode(encoded, cv::IMREAD_GRAYSCALE);
        } catch (const cv::Exception& e) {
            return R::Fail("cannot decode " + job.file.string() + ": " + e.what());
        }
        if (gray.empty()) return R::Fail("cannot decode " + job.file.string());
        GrayImage image(gray.cols, gray.rows);
        for (int y = 0; y < gray.rows; ++y) {
            const auto* row = gray.ptr<std::uint8_t>(y);
            std::copy(row, row + gray.cols, image.bytes.begin() + static_cast<std::ptrdiff_t>(y) * gray.cols);
        }
        auto features = database.Prepare(job.databaseName, image, job.width);
        if (!features) return R::Fail(job.file.filename().string() + ": " + features.error.message);
        return features;
    };
    auto made = cache ? cache->Get(*bytes, job.databaseName, job.width, compute) : compute();
    if (!made) {
        result.error = made.error.message;
        return result;
    }
    prepared = std::move(*made.value);
    return result;
}

}  // namespace

TargetLoader::TargetLoader(std::shared_ptr<TargetDatabase> database, int threads)
    : database_(std::move(database)),
      threadLimit_(threads > 0 ? threads : std::min(engine::UsableCores(), kMaxThreads)) {
    // OpenCV's pool is chosen before these threads run OpenCV.
    ConfigureRecognitionThreads();
    // Under a player with a data folder, prepared markers are kept there for the next start.
    const auto* app = engine::ServiceSlot<engine::ApplicationState>::TryGet();
    if (app && !app->persistentDataPath.empty()) {
        cache_ = std::make_shared<MarkerFeatureCache>(app->persistentDataPath / kCacheFolder,
                                                      database_->options());
    }
}

TargetLoader::~TargetLoader() {
    {
        std::lock_guard lock(mutex_);
        queue_.clear();
    }
    for (auto& thread : threads_) thread.request_stop();
    wake_.notify_all();
    threads_.clear();  // joins: the jobs under way finish (their turns come, since every earlier one runs)
}

void TargetLoader::Enqueue(LoadJob job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        // Threads start as work comes: a tracker that never loads an image has none.
        if (static_cast<int>(threads_.size()) < threadLimit_ &&
            threads_.size() < queue_.size() + static_cast<std::size_t>(running_)) {
            threads_.emplace_back([this](std::stop_token stop) { Run(stop); });
        }
    }
    wake_.notify_one();
}

void TargetLoader::Cancel(std::uint64_t loadId) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(queue_, [&](const LoadJob& job) { return job.loadId == loadId; });
    }
    progress_.notify_all();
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

bool TargetLoader::WaitForProgress(double seconds) {
    std::unique_lock lock(mutex_);
    if (queue_.empty() && running_ == 0) return false;
    const std::size_t before = results_.size();
    progress_.wait_for(lock, std::chrono::duration<double>(seconds),
                       [&] { return results_.size() != before || (queue_.empty() && running_ == 0); });
    return true;
}

void TargetLoader::Run(std::stop_token stop) {
    engine::SetCurrentThreadName("ar-targets");
    std::unique_lock lock(mutex_);
    while (true) {
        // A stop wins over queued jobs: the tracker that owned them is gone.
        if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); }) || stop.stop_requested()) return;
        LoadJob job = std::move(queue_.front());
        queue_.pop_front();
        const std::uint64_t ticket = taken_++;
        ++running_;
        lock.unlock();
        std::optional<TargetDatabase::Prepared> prepared;
        LoadResult result = Prepare(*database_, cache_.get(), job, prepared);
        lock.lock();
        // Not stoppable: every earlier ticket is under way on some thread and will take its turn.
        turn_.wait(lock, [&] { return inserted_ == ticket; });
        if (prepared) {
            lock.unlock();  // only the ticket's holder inserts
            auto added = database_->Insert(std::move(*prepared));
            if (added) {
                result.targetId = *added;
            } else {
                result.error = job.file.filename().string() + ": " + added.error.message;
            }
            lock.lock();
        }
        ++inserted_;
        --running_;
        results_.push_back(std::move(result));
        turn_.notify_all();
        progress_.notify_all();
    }
}

}  // namespace sdk::ar::detail
