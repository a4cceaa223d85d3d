#pragma once
// MarkerFeatureCache: prepared marker targets (features, kept image) on disk, one file per image, keyed by
// a SHA-256 of the image's bytes together with the feature options and the file format's version, so a
// later start prepares nothing it already has, and the same image loaded twice in one start (the packaged
// copy, then the cloud's identical refresh) is prepared once.
//
// Files are "<key>.features" in the cache folder, written to a temporary file and renamed (not synced: a
// torn or damaged entry fails its checksum, is logged, ignored and rebuilt). A folder that cannot be
// written only costs the time of preparing again.
//
// Ownership: shared by a tracker's loader threads. Thread safety: every method may be called from any
// thread; a key being prepared by one thread is waited for by the others, not prepared twice.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "sdk/ar/TargetDatabase.h"

namespace sdk::ar {

class MarkerFeatureCache {
public:
    // Raised whenever the stored layout or what Prepare computes changes.
    static constexpr std::uint32_t kFormatVersion = 1;

    MarkerFeatureCache(std::filesystem::path folder, const TrackingOptions& options);

    // The prepared target for this image: from disk, or by prepare() (then stored).
    // The result carries name and physicalWidth; failures of prepare() are passed on and not kept.
    using PrepareFn = std::function<Result<TargetDatabase::Prepared>()>;
    Result<TargetDatabase::Prepared> Get(std::string_view imageBytes, const std::string& name,
                                         float physicalWidth, const PrepareFn& prepare);

    const std::filesystem::path& folder() const { return folder_; }
    std::string KeyOf(std::string_view imageBytes) const;  // 64 hex digits
    std::filesystem::path FileOf(const std::string& key) const { return folder_ / (key + ".features"); }

    struct Counts {
        int fromDisk = 0, prepared = 0, damaged = 0;
    };
    Counts counts() const;

private:
    std::shared_ptr<detail::Target> Load(const std::string& key);
    void Store(const std::string& key, const detail::Target& target);

    const std::filesystem::path folder_;
    const std::string optionsText_;  // what the key covers besides the image
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::set<std::string> preparing_;
    Counts counts_;
};

}  // namespace sdk::ar
