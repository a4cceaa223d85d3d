// The exhibits that are only data: every edit of the museum table names an object its marker's sample
// bundle has, a shader the app has, and shader conditions this app and the bundle can meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "core/Museum.h"
#include "engine/content/AssetBundle.h"
#include "engine/io/Files.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/Shader.h"
#include "exhibits/ExhibitSupport.h"
#include "tests/support/EngineFixture.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

struct BundleContents {
    std::set<std::string> names;    // every object, inactive ones included
    std::set<std::string> shaders;  // the shader names of every renderer's materials
    bool Has(const std::string& name) const { return names.count(name) > 0; }
    bool HasContaining(const std::string& part) const {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return name.find(part) != std::string::npos; });
    }
};

void Collect(engine::GameObject* object, BundleContents& out) {
    out.names.insert(object->name());
    if (auto* renderer = object->GetComponent<engine::Renderer>()) {
        for (const auto& material : renderer->sharedMaterials())
            if (material) out.shaders.insert(material->shader()->name());
    }
    for (int i = 0; i < object->transform()->childCount(); ++i)
        Collect(object->transform()->GetChild(i)->gameObject(), out);
}

class ExhibitEditsTest : public testing_support::EngineTest {};

TEST_F(ExhibitEditsTest, EveryMarkersEditsResolveInItsBundle) {
    ExhibitSupport::RegisterComponentTypes(engine::AssetBundle::DefaultComponentRegistry());
    const fs::path bundles =
        fs::path(VELLORA_SAMPLE_DATA_DIR) / "cloud/storage/vellora-demo.appspot.com/AssetBundles";
    int checked = 0;
    for (const MuseumMarker& marker : Museum::Markers()) {
        SCOPED_TRACE(marker.name);
        const auto edits = Museum::ExhibitEditsOf(marker.name);
        // A marker's rows are together, and only the markers set up by edits have any.
        EXPECT_EQ(std::count_if(Museum::ExhibitEdits().begin(), Museum::ExhibitEdits().end(),
                                [&](const ExhibitEdit& e) { return std::string(e.marker) == marker.name; }),
                  static_cast<long>(edits.size()));
        EXPECT_EQ(marker.setUp == ExhibitSetUp::Edits, !edits.empty());
        if (edits.empty()) continue;

        fs::path file;
        for (const auto& entry : fs::recursive_directory_iterator(bundles)) {
            if (entry.path().filename() == std::string(marker.name) + ".assetbundle" &&
                entry.path().string().find("/android/") != std::string::npos)
                file = entry.path();
        }
        ASSERT_FALSE(file.empty()) << "no sample bundle";
        const auto bytes = engine::ReadFileBytes(file);
        ASSERT_TRUE(bytes);
        std::string error;
        const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes, &error);
        ASSERT_NE(bundle, nullptr) << error;
        engine::GameObject* root = bundle->LoadAsset(marker.name);
        ASSERT_NE(root, nullptr);
        BundleContents contents;
        Collect(root, contents);

        for (const ExhibitEdit& edit : edits) {
            const std::string path = edit.path;
            SCOPED_TRACE(path);
            if (edit.pick == EditPick::Containing || edit.pick == EditPick::ContainingWithInactive) {
                EXPECT_TRUE(contents.HasContaining(path)) << "no object's name contains it";
            } else if (!path.empty() && path != "*") {
                const std::size_t slash = path.find('/');
                EXPECT_TRUE(contents.Has(path.substr(0, slash))) << "no such object";
                if (slash != std::string::npos) {
                    EXPECT_TRUE(contents.Has(path.substr(slash + 1)));
                }
            }
            if (edit.op == EditOp::Shader) {
                EXPECT_NE(engine::Shader::Find(edit.name), nullptr) << "the app has no shader " << edit.name;
            }
            if (*edit.ifAppHas) {
                EXPECT_NE(engine::Shader::Find(edit.ifAppHas), nullptr) << "the app has no " << edit.ifAppHas;
            }
            if (*edit.ifShader) {
                EXPECT_TRUE(contents.shaders.count(edit.ifShader)) << "no material has " << edit.ifShader;
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, static_cast<int>(Museum::ExhibitEdits().size()));
}

}  // namespace
}  // namespace vellora
