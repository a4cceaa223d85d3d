// The sample museum is built from the guide's own marker tables: every exhibit, every marker all branches
// show and every marker printed at a size of its own has a printed image and a bundle in the sample.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ar/EasyARController.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "exhibits/ExhibitRegistry.h"
#include "exhibits/ExhibitSupport.h"
#include "tests/support/EngineFixture.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

// Checks the sample data on disk against the tables compiled into the guide, with no scene loaded.
// The first test reads the packaged target list into a set, gathers marker names from three
// sources in the code and looks each one up both in that set and among the image files. The second
// walks the cloud folder, loads the android bundles from memory and decodes their clips. Inputs
// that later steps depend on are asserted fatally, while the check on each name lets the loop go
// on, so one run lists every gap.
TEST(SampleMuseumTest, HoldsEveryMarkerTheGuideTreatsSpecially) {
    const fs::path packaged = fs::path(VELLORA_SAMPLE_DATA_DIR) / "packaged";
    const auto text = engine::ReadFileBytes(packaged / "ImageTargetList/ImageTargetListData.json");
    ASSERT_TRUE(text);
    std::string error;
    const auto list = engine::ParseJson(*text, &error);
    ASSERT_TRUE(list) << error;
    std::set<std::string> listed;
    for (const auto& target : list->at("targets")) listed.insert(target.at("name").get<std::string>());

    std::vector<std::string> special = ExhibitRegistry::ExhibitMarkerNames();
    const auto& common = EasyARController::CommonMarkerNames();
    special.insert(special.end(), common.begin(), common.end());
    for (const auto& row : EasyARController::TargetScaleTable()) {
        special.insert(special.end(), row.names.begin(), row.names.end());
    }
    // Asks the registry again because special has grown by now; adding or removing an exhibit
    // marker means changing this number too.
    EXPECT_EQ(ExhibitRegistry::ExhibitMarkerNames().size(), 60u);
    for (const std::string& name : special) {
        EXPECT_TRUE(listed.count(name)) << name << " is missing from the sample's image target list";
        EXPECT_TRUE(fs::exists(packaged / "TargetImage" / (name + ".jpg")) ||
                    fs::exists(packaged / "TargetImage" / (name + ".png")))
            << name << " has no printed image";
    }
}

// The exhibits' sounds are in their bundles: every clip decodes to samples a visitor hears.
class SampleBundlesTest : public testing_support::EngineTest {};

TEST_F(SampleBundlesTest, EveryBundledClipCarriesItsSound) {
    ExhibitSupport::RegisterComponentTypes(engine::AssetBundle::DefaultComponentRegistry());
    const fs::path bundles =
        fs::path(VELLORA_SAMPLE_DATA_DIR) / "cloud/storage/vellora-demo.appspot.com/AssetBundles";
    int clips = 0, files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(bundles)) {
        // The slashes on both sides make "/android/" match a whole folder name, so bundles built
        // for another platform are passed over.
        if (entry.path().extension() != ".assetbundle" ||
            entry.path().string().find("/android/") == std::string::npos)
            continue;
        const auto bytes = engine::ReadFileBytes(entry.path());
        ASSERT_TRUE(bytes) << entry.path();
        std::string error;
        const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes, &error);
        ASSERT_NE(bundle, nullptr) << entry.path() << ": " << error;
        ++files;
        for (const auto& clip : bundle->audioClips()) {
            ++clips;
            clip->Decode();
            EXPECT_FALSE(clip->samples.empty()) << entry.path().filename() << " " << clip->name();
            // Samples of all channels lie in one array: 96000 samples at 48000 Hz in 2 channels
            // last 1 s. The cast to double comes first so that no division drops the fraction.
            EXPECT_NEAR(double(clip->samples.size()) / clip->frequency / clip->channels, clip->length, 1e-3);
        }
    }
    // Without these lower bounds a wrong path filter would leave the loop with nothing to check,
    // and the test would pass.
    EXPECT_GT(files, 60);
    EXPECT_GT(clips, 20);
}

}  // namespace
}  // namespace vellora
