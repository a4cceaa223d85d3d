// Prepared marker features kept on disk: a later start takes them instead of preparing, the key follows
// the image's bytes and the feature options, a damaged entry is logged, ignored and rebuilt, and threads
// asking for one image at once prepare it once.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "SyntheticView.h"
#include "engine/io/Files.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/MarkerFeatureCache.h"
#include "sdk/ar/detail/TargetStore.h"
#include "sdk/ar/session/detail/TargetLoader.h"
#include "support/EngineFixture.h"

namespace sdk::ar {
namespace {

// Exercises the on-disk cache of prepared marker features, first directly and then through
// TargetLoader. Images are encoded to PNG bytes, which the cache keys on, and handed to Get
// together with a callable that counts how often real preparation happens. Later starts are
// imitated by building a new cache or loader over the same folder, so whatever is reused must have
// come from disk. That count and the cache's own counters then tell whether an entry was prepared,
// read or found damaged.
std::string Png(const GrayImage& image) {
    engine::Texture2D texture(image.width, image.height, engine::TextureFormat::RGB24);
    std::vector<engine::Color32> pixels;
    for (const std::uint8_t v : image.bytes) pixels.push_back({v, v, v, 255});
    texture.SetPixels32(pixels);
    return texture.EncodeToPNG();
}

// Floats are compared exactly, because stored features must come back bit for bit and not merely
// close. Name and physical width are left out, as they belong to the caller and not to the image.
// The size check has to stop the helper, since the loop indexes both point lists.
void ExpectSameTarget(const detail::Target& a, const detail::Target& b) {
    EXPECT_EQ(a.info.imageWidth, b.info.imageWidth);
    EXPECT_EQ(a.info.imageHeight, b.info.imageHeight);
    EXPECT_EQ(a.info.features, b.info.features);
    EXPECT_EQ(a.imageScale, b.imageScale);
    ASSERT_EQ(a.features.points.size(), b.features.points.size());
    for (std::size_t i = 0; i < a.features.points.size(); ++i) {
        EXPECT_EQ(a.features.points[i].x, b.features.points[i].x);
        EXPECT_EQ(a.features.points[i].y, b.features.points[i].y);
    }
    EXPECT_EQ(a.features.descriptors, b.features.descriptors);
    EXPECT_EQ(a.keptImage, b.keptImage);
}

class MarkerFeatureCacheTest : public testing_support::EngineTest {
protected:
    GrayImage image_ = testing::MakeTargetImage(7);
    std::string bytes_ = Png(image_);
    TargetDatabase database_;
    // Atomic because the callable that raises it may run on any of the threads in the concurrency
    // test.
    std::atomic<int> prepared_{0};

    // The callable keeps a reference to the image, so the image has to outlive the Get call it is
    // passed to. The name and width used here differ on purpose from what tests ask for, so a
    // result carrying the right ones shows that Get filled them in.
    MarkerFeatureCache::PrepareFn Prepare(const GrayImage& image) {
        return [this, &image] {
            ++prepared_;
            return database_.Prepare("anything", image, 1.0f);
        };
    }
    std::filesystem::path Folder() const { return dataDir() / "MarkerFeatures"; }
};

TEST_F(MarkerFeatureCacheTest, ALaterStartTakesTheStoredFeaturesInsteadOfPreparing) {
    // Prepared directly and not through the counting callable, so prepared_ is still 0 when the
    // first Get runs.
    const auto reference = database_.Prepare("ref", image_, 0.5f);
    ASSERT_TRUE(reference) << reference.error;
    {
        // The scope ends this cache before the next one is built, leaving only the folder to carry
        // the features over.
        MarkerFeatureCache cache(Folder(), database_.options());
        const auto first = cache.Get(bytes_, "m-1#1", 0.5f, Prepare(image_));
        ASSERT_TRUE(first) << first.error;
        EXPECT_EQ(prepared_, 1);
        EXPECT_TRUE(std::filesystem::exists(cache.FileOf(cache.KeyOf(bytes_))));
    }
    MarkerFeatureCache later(Folder(), database_.options());
    // Another name and width with the same bytes: neither is part of the key, so this has to hit
    // the stored entry.
    const auto again = later.Get(bytes_, "m-1#9", 0.25f, Prepare(image_));
    ASSERT_TRUE(again) << again.error;
    EXPECT_EQ(prepared_, 1) << "nothing prepared on a later start";
    EXPECT_EQ(later.counts().fromDisk, 1);
    ExpectSameTarget(*again->target, *reference->target);
    EXPECT_EQ(again->target->info.name, "m-1#9") << "name and width are the caller's";
    EXPECT_FLOAT_EQ(again->target->info.physicalWidth, 0.25f);
    // What goes into the database works as a freshly prepared target does.
    TargetDatabase db;
    const auto id = db.Insert(*again.value);
    ASSERT_TRUE(id) << id.error;
    EXPECT_EQ(db.Find(*id)->features, reference->target->info.features);
}

TEST_F(MarkerFeatureCacheTest, OtherBytesOrOtherFeatureOptionsAreAnotherEntry) {
    MarkerFeatureCache cache(Folder(), database_.options());
    const GrayImage other = testing::MakeTargetImage(8);
    ASSERT_TRUE(cache.Get(bytes_, "a", 1.0f, Prepare(image_)));
    ASSERT_TRUE(cache.Get(Png(other), "b", 1.0f, Prepare(other)));
    EXPECT_EQ(prepared_, 2);
    TrackingOptions fewer = database_.options();
    fewer.targetFeatures = 300;
    MarkerFeatureCache changed(Folder(), fewer);
    EXPECT_NE(changed.KeyOf(bytes_), cache.KeyOf(bytes_));
    TrackingOptions tracking = database_.options();
    tracking.minInliers += 5;  // not a feature option: the same entry
    EXPECT_EQ(MarkerFeatureCache(Folder(), tracking).KeyOf(bytes_), cache.KeyOf(bytes_));
    // A failure to prepare is passed on and not kept.
    const GrayImage plain(400, 300, 128);
    // A uniform grey image offers no features, so preparation fails; the error must reach the
    // caller and no file may appear that a later start would take for a result.
    const auto refused = cache.Get(Png(plain), "c", 1.0f, Prepare(plain));
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.message.find("too little texture"), std::string::npos) << refused.error;
    EXPECT_FALSE(std::filesystem::exists(cache.FileOf(cache.KeyOf(Png(plain)))));
}

TEST_F(MarkerFeatureCacheTest, ADamagedEntryIsLoggedIgnoredAndRebuilt) {
    std::string file;
    {
        MarkerFeatureCache cache(Folder(), database_.options());
        ASSERT_TRUE(cache.Get(bytes_, "a", 1.0f, Prepare(image_)));
        file = cache.FileOf(cache.KeyOf(bytes_)).string();
    }
    // The undamaged bytes serve twice: the damaged variants are derived from them, and each
    // rebuilt file is compared with them.
    const std::string good = *engine::ReadFileBytes(file);
    struct Damage {
        const char* what;
        std::string bytes;
    } damages[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a flipped bit",
         [&] {
             std::string b = good;
             // Flipping one bit leaves the length unchanged, so the damage can be noticed only
             // from the content.
             b[b.size() / 2] = char(b[b.size() / 2] ^ 0x10);
             return b;
         }()},
        {"another format",
         [&] {
             std::string b = good;
             b[4] = char(b[4] + 1);
             return b;
         }()},
    };
    // The Get that wrote the good entry already counted once; each of the four damaged variants
    // adds one more, ending at 5.
    int expectedPrepares = 1;
    for (const auto& d : damages) {
        // The temporary stream is closed at the end of this statement, so the damaged bytes are in
        // the file before the cache reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << d.bytes;
        // Every case expects the same message for the same file, so without clearing, an earlier
        // case's line would satisfy a later one.
        log_.Clear();
        // A new cache per case has its own counters, which is why damaged is 1 each time and does
        // not add up.
        MarkerFeatureCache cache(Folder(), database_.options());
        const auto got = cache.Get(bytes_, "a", 1.0f, Prepare(image_));
        ASSERT_TRUE(got) << d.what << ": " << got.error;
        EXPECT_EQ(prepared_, ++expectedPrepares) << d.what;
        EXPECT_EQ(cache.counts().damaged, 1) << d.what;
        EXPECT_TRUE(log_.ContainsSubstring("[MarkerFeatureCache] damaged entry " + file)) << d.what;
        EXPECT_EQ(*engine::ReadFileBytes(file), good) << d.what << ": rebuilt as it was";
    }
}

TEST_F(MarkerFeatureCacheTest, ThreadsAskingForOneImageAtOncePrepareItOnce) {
    MarkerFeatureCache cache(Folder(), database_.options());
    std::vector<std::jthread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            if (cache.Get(bytes_, "m#" + std::to_string(t), 1.0f, Prepare(image_))) ++ok;
        });
    }
    // Destroying the jthreads joins them, so the counters below are read after every Get has
    // returned.
    threads.clear();
    EXPECT_EQ(ok, 4);
    EXPECT_EQ(prepared_, 1);
    // One thread prepares and stores the entry, and the other three are served from the file it
    // wrote.
    EXPECT_EQ(cache.counts().fromDisk, 3);
}

// The tracker's loader under a player keeps its markers in the data folder: a second loader (the next
// start) decodes nothing and puts in the same targets.
TEST_F(MarkerFeatureCacheTest, TheLoaderOfTheNextStartTakesEveryMarkerFromTheCache) {
    for (int k = 0; k < 3; ++k)
        std::ofstream(dataDir() / ("m" + std::to_string(k) + ".png"), std::ios::binary)
            << Png(testing::MakeTargetImage(std::uint32_t(20 + k)));
    std::vector<std::vector<detail::Descriptor>> seen[2];
    for (int start = 0; start < 2; ++start) {
        // Database and loader are new for each start; only the data folder carries over from the
        // first to the second.
        auto database = std::make_shared<TargetDatabase>();
        detail::TargetLoader loader(database, 2);
        ASSERT_NE(loader.cache(), nullptr);
        for (int k = 0; k < 3; ++k)
            loader.Enqueue({std::uint64_t(k + 1), dataDir() / ("m" + std::to_string(k) + ".png"),
                            "m" + std::to_string(k), 1.0f});
        std::vector<detail::LoadResult> results;
        // The loop also ends when WaitForProgress returns false, so a loader that stalls fails the
        // size check below instead of hanging the test.
        while (results.size() < 3 && loader.WaitForProgress(30))
            for (auto& r : loader.TakeResults()) results.push_back(std::move(r));
        ASSERT_EQ(results.size(), 3u);
        for (const auto& r : results) ASSERT_NE(r.targetId, 0) << r.error;
        const auto counts = loader.cache()->counts();
        EXPECT_EQ(counts.prepared, start == 0 ? 3 : 0);
        EXPECT_EQ(counts.fromDisk, start == 0 ? 0 : 3);
        // The slots are read directly and not through the database's own methods, so the store's
        // mutex has to be held for the whole loop.
        std::shared_lock lock(database->store().mutex);
        // Descriptors are collected in slot order, so the final comparison also requires both
        // starts to have put the same markers in the same slots.
        for (const auto& slot : database->store().slots) seen[start].push_back(slot->features.descriptors);
    }
    EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace sdk::ar
