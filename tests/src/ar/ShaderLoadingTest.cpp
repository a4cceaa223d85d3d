// The material list that keeps shaders in the app: its names are logged once, on the first frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ar/ShaderLoading.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/rendering/Material.h"
#include "support/EngineFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the material list component through a table of lists, building a fresh object for each
// case. One tick must log the names in list order, repeats included and empty slots skipped, and
// three further frames must log nothing. The log is cleared before each of the two checks, so each
// sees only its own frames.
class ShaderLoadingTest : public testing_support::EngineTest {};

TEST_F(ShaderLoadingTest, TheFirstFrameLogsEachMaterialNameInListOrderAndLaterFramesNothing) {
    struct Case {
        const char* name;
        std::vector<const char*> materials;  // null: an empty slot
        Lines firstFrame;
    };
    const Case cases[] = {
        {"empty list", {}, {}},
        {"in list order", {"Water", "Glass", "Skin"}, {"Water", "Glass", "Skin"}},
        {"a name twice", {"Glass", "Glass"}, {"Glass", "Glass"}},
        {"an empty slot is skipped", {"Water", nullptr, "Skin"}, {"Water", "Skin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* loading = engine::GameObject::Create("ShaderLoading")->AddComponent<vellora::ShaderLoading>();
        for (const char* name : c.materials) {
            loading->mats.push_back(name ? std::make_shared<engine::Material>("Standard", name) : nullptr);
        }
        // Drops whatever setting up the object may have logged, since the comparison covers the
        // whole log.
        log_.Clear();

        player().Tick(1.0 / 60);
        EXPECT_EQ(log_.messages(), c.firstFrame);

        log_.Clear();
        player().RunFrames(3);
        EXPECT_EQ(log_.messages(), Lines{});
        // Removed at once, so the next case runs with its own component alone.
        engine::GameObject::DestroyImmediate(loading->gameObject());
    }
}

}  // namespace
