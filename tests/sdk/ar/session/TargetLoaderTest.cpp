// The target loader's threads: loads side by side but inserts in queue order, drops a cancelled job, and its
// destruction drops what is still queued.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "../SyntheticView.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/TargetDatabase.h"
#include "sdk/ar/session/detail/TargetLoader.h"
#include "support/EngineFixture.h"

namespace sdk::ar {
namespace {

// Runs the target loader on real PNG files and checks insertion order, failure results, cancelling
// and destruction. The fixture writes one large, slow picture and one small, quick one with this
// helper, and Job names a target after its load id. Tests queue jobs, collect results by polling
// or through Drain, and compare them with the database they share with the loader. Several tests
// put the large picture first, so that later jobs are still waiting when the order, a cancel or
// the destructor is put to the test.
void WritePng(const GrayImage& image, const std::filesystem::path& file) {
    engine::Texture2D texture(image.width, image.height, engine::TextureFormat::RGB24);
    std::vector<engine::Color32> pixels;
    pixels.reserve(image.bytes.size());
    for (const std::uint8_t v : image.bytes) pixels.push_back({v, v, v, 255});
    texture.SetPixels32(pixels);
    std::ofstream(file, std::ios::binary) << texture.EncodeToPNG();
}

class TargetLoaderTest : public ::testing::Test {
protected:
    TargetLoaderTest() {
        WritePng(testing::MakeTargetImage(1, 2400, 1800), dir_.path() / "large.png");
        WritePng(testing::MakeTargetImage(2), dir_.path() / "small.png");
    }
    // The id also makes the target name, so Job(2, "small.png") becomes "t2" and jobs that share a
    // file can still be told apart in the database.
    detail::LoadJob Job(std::uint64_t id, const char* file) {
        return {id, dir_.path() / file, "t" + std::to_string(id), 1.0f};
    }
    testing_support::TempDir dir_;
    // Owned by the fixture as well as given to the loader, so it can still be inspected after a
    // loader is destroyed.
    std::shared_ptr<TargetDatabase> database_ = std::make_shared<TargetDatabase>();
};

TEST_F(TargetLoaderTest, LoadsEveryJobAndReportsFailuresByLoad) {
    detail::TargetLoader loader(database_);
    loader.Enqueue(Job(1, "small.png"));
    loader.Enqueue(Job(2, "none.png"));
    std::vector<detail::LoadResult> results;
    // Bounds the polling: a loader that loses a job fails the size check below instead of hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (results.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        for (auto& r : loader.TakeResults()) results.push_back(std::move(r));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].loadId, 1u);
    EXPECT_NE(results[0].targetId, 0);
    // A target id of 0 marks a load that added no target; the reason is in error.
    EXPECT_EQ(results[1].targetId, 0);
    EXPECT_NE(results[1].error.find("no image file"), std::string::npos);
    EXPECT_EQ(loader.pending(), 0);
}

// Every result, in the order they came, waiting on the loader itself.
std::vector<detail::LoadResult> Drain(detail::TargetLoader& loader, std::size_t count) {
    std::vector<detail::LoadResult> results;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (results.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Wakes on progress or after half a second, so the deadline is looked at again even when
        // the loader stalls.
        loader.WaitForProgress(0.5);
        for (auto& r : loader.TakeResults()) results.push_back(std::move(r));
    }
    return results;
}

TEST_F(TargetLoaderTest, SeveralThreadsDecodeSideBySideButTargetsGoInInQueueOrder) {
    detail::TargetLoader loader(database_, 4);
    EXPECT_EQ(loader.threadLimit(), 4);
    // The first job is the slowest: the small ones finish their features first and wait for their turn.
    loader.Enqueue(Job(1, "large.png"));
    for (std::uint64_t id = 2; id <= 6; ++id) loader.Enqueue(Job(id, "small.png"));
    const auto results = Drain(loader, 6);
    ASSERT_EQ(results.size(), 6u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Jobs were queued with ids 1 to 6, so index 0 must hold load 1 although its picture takes
        // the longest.
        EXPECT_EQ(results[i].loadId, i + 1);
        ASSERT_NE(results[i].targetId, 0) << results[i].error;
        if (i > 0) {
            EXPECT_GT(results[i].targetId, results[i - 1].targetId) << "ids follow the queue";
        }
    }
    const auto targets = database_->Targets();
    ASSERT_EQ(targets.size(), 6u);
    // The database lists the targets in the same order, t1 to t6, which shows that the inserts and
    // not just the results were ordered.
    for (std::size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(targets[i].name, "t" + std::to_string(i + 1));
    EXPECT_FALSE(loader.WaitForProgress(10)) << "nothing pending: no wait";
}

TEST_F(TargetLoaderTest, ACancelledJobThatHasNotStartedIsDropped) {
    detail::TargetLoader loader(database_, 1);
    loader.Enqueue(Job(1, "large.png"));  // keeps the one thread busy
    loader.Enqueue(Job(2, "small.png"));
    loader.Enqueue(Job(3, "small.png"));
    // Relies on the single thread still being busy with the large picture, so job 2 has not been
    // taken yet.
    loader.Cancel(2);
    // A cancelled job yields no result, so two are expected from three jobs; asking for three
    // would wait out the deadline.
    const auto results = Drain(loader, 2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].loadId, 1u);
    EXPECT_EQ(results[1].loadId, 3u);
    EXPECT_EQ(loader.pending(), 0);
    EXPECT_FALSE(database_->Find("t2"));
}

TEST_F(TargetLoaderTest, DestructionDropsQueuedJobsAndFinishesOnlyTheRunningOne) {
    {
        // The inner scope runs the loader's destructor before the database is checked.
        detail::TargetLoader loader(database_, 1);
        loader.Enqueue(Job(1, "large.png"));  // keeps the thread busy while the rest queue up
        for (std::uint64_t id = 2; id <= 9; ++id) loader.Enqueue(Job(id, "small.png"));
    }
    // At most job 1 can have gone in. The count may also be 0, if the thread had not taken that
    // job when destruction began.
    EXPECT_LE(database_->size(), 1);
}

}  // namespace
}  // namespace sdk::ar
