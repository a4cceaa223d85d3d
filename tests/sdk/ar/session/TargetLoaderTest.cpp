// The target loader's thread: loads in order, and its destruction drops what is still queued.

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

// Real PNG files go through a TargetLoader into a database that the fixture shares with it. One
// test collects results by polling and checks their order and errors; the other destroys the
// loader with work still queued and looks at what reached the database. This helper writes a grey
// image as an opaque RGB picture with equal channels.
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
    // The large image has to take far longer to load than the small one, since the destruction
    // test relies on it to hold up the queue.
    TargetLoaderTest() {
        WritePng(testing::MakeTargetImage(1, 2400, 1800), dir_.path() / "large.png");
        WritePng(testing::MakeTargetImage(2), dir_.path() / "small.png");
    }
    // The name comes from the id, so job 3 adds target "t3" and no two jobs in a test clash by
    // name.
    detail::LoadJob Job(std::uint64_t id, const char* file) {
        return {id, dir_.path() / file, "t" + std::to_string(id), 1.0f};
    }
    testing_support::TempDir dir_;
    std::shared_ptr<TargetDatabase> database_ = std::make_shared<TargetDatabase>();
};

TEST_F(TargetLoaderTest, LoadsEveryJobAndReportsFailuresByLoad) {
    detail::TargetLoader loader(database_);
    loader.Enqueue(Job(1, "small.png"));
    loader.Enqueue(Job(2, "none.png"));
    std::vector<detail::LoadResult> results;
    // The deadline turns a stuck loader into a failed size check instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (results.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        // One call may return no results, one or several, so they are gathered until both jobs
        // have answered.
        for (auto& r : loader.TakeResults()) results.push_back(std::move(r));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].loadId, 1u);
    EXPECT_NE(results[0].targetId, 0);
    // A target id of 0 marks a load that added nothing; the reason is in the error text.
    EXPECT_EQ(results[1].targetId, 0);
    EXPECT_NE(results[1].error.find("no image file"), std::string::npos);
    EXPECT_EQ(loader.pending(), 0);
}

TEST_F(TargetLoaderTest, DestructionDropsQueuedJobsAndFinishesOnlyTheRunningOne) {
    {
        detail::TargetLoader loader(database_);
        loader.Enqueue(Job(1, "large.png"));  // keeps the thread busy while the rest queue up
        for (std::uint64_t id = 2; id <= 9; ++id) loader.Enqueue(Job(id, "small.png"));
    }
    // The inner scope has already destroyed the loader. The large target may or may not have been
    // added by then, so 0 and 1 are both right, while any of the eight small ones would push the
    // count higher.
    EXPECT_LE(database_->size(), 1);
}

}  // namespace
}  // namespace sdk::ar
