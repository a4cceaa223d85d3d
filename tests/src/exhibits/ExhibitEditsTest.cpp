// The exhibits that are only data: every edit of the museum table names an object of its marker's sample
// bundle that has what the edit changes (a renderer, a skinned or particle renderer, one in its subtree),
// a shader the app has, and shader conditions this app and the bundle can meet.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/Museum.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/Resources.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/io/Files.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/Shader.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "exhibits/ExhibitSupport.h"
#include "tests/support/EngineFixture.h"

namespace vellora {
namespace {

namespace fs = std::filesystem;

// Every object of the tree, inactive ones included, depth-first.
void Collect(engine::GameObject* object, std::vector<engine::GameObject*>& out) {
    // The parent goes in before its children, so the object first passed in is at the front of an
    // empty list; Targets relies on this when it takes the front as the root.
    out.push_back(object);
    for (int i = 0; i < object->transform()->childCount(); ++i)
        Collect(object->transform()->GetChild(i)->gameObject(), out);
}

template <typename T>
bool InSubtree(engine::GameObject* object) {
    return !object->GetComponentsInChildren<T>(true).empty();
}

// The object has what the edit changes.
bool HasPart(engine::GameObject* object, EditPart part) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when EditPart grows.
    switch (part) {
        // These parts need no component, so it is enough that the path found the object.
        case EditPart::Object:
        case EditPart::Subtree:
        case EditPart::WholeSubtree:
            return true;
        // The base class is asked for here, so the kind of renderer does not matter; the mesh,
        // particle and skinned parts below ask for their own type.
        case EditPart::ObjectWithRenderer:
        case EditPart::Renderer:
        case EditPart::Material:
            return object->GetComponent<engine::Renderer>() != nullptr;
        case EditPart::MeshRenderer:
            return object->GetComponent<engine::MeshRenderer>() != nullptr;
        case EditPart::ParticleRenderer:
            return object->GetComponent<engine::ParticleSystemRenderer>() != nullptr;
        case EditPart::SkinnedMaterial:
        case EditPart::SkinnedMaterials:
            return object->GetComponent<engine::SkinnedMeshRenderer>() != nullptr;
        // An object without a renderer of its own still passes when one sits below it.
        case EditPart::SubtreeRenderers:
        case EditPart::SubtreeMaterials:
            return InSubtree<engine::Renderer>(object);
        case EditPart::SubtreeParticleMaterial:
        case EditPart::SubtreeParticleMaterials:
            return InSubtree<engine::ParticleSystemRenderer>(object);
        case EditPart::ParticleSystem:
            return object->GetComponent<engine::ParticleSystem>() != nullptr;
        case EditPart::SubtreeParticleSystems:
            return InSubtree<engine::ParticleSystem>(object);
        case EditPart::SkinnedRenderer:
            return object->GetComponent<engine::SkinnedMeshRenderer>() != nullptr;
        // Material slots are counted, not filled ones: one slot fails, two pass even if the second
        // holds null.
        case EditPart::SecondMaterial: {
            auto* renderer = object->GetComponent<engine::Renderer>();
            return renderer && renderer->sharedMaterials().size() > 1;
        }
    }
    // Reached only by a value outside the cases above, since each of them returns.
    return false;
}

// The objects the edit's path names.
std::vector<engine::GameObject*> Targets(const ExhibitEdit& edit,
                                         const std::vector<engine::GameObject*>& all) {
    const std::string path = edit.path;
    // An empty path means the root, which needs a non-empty list with the root first, as Collect
    // builds it.
    if (path.empty()) return {all.front()};
    if (path == "*") return all;
    // Both containing picks match alike here, because the list already holds the inactive objects.
    const bool containing =
        edit.pick == EditPick::Containing || edit.pick == EditPick::ContainingWithInactive;
    // Only the first slash splits the path: "A/B" gives head "A" and rest "B", while "A/B/C" looks
    // for an object named "B/C". Without a slash, head is the whole path.
    const std::size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    std::vector<engine::GameObject*> out;
    for (engine::GameObject* object : all) {
        const bool named =
            containing ? object->name().find(head) != std::string::npos : object->name() == head;
        if (!named) continue;
        if (slash == std::string::npos) {
            out.push_back(object);
            continue;
        }
        // The rest may match at any depth under the head, and must match the full name even when
        // the head is matched by containing. With one "A" nested in another, "A/B" can list the
        // same B twice; that does no harm, as the caller only asks whether the list is empty and
        // whether one entry fits.
        std::vector<engine::GameObject*> inner;
        Collect(object, inner);
        for (engine::GameObject* each : inner)
            if (each->name() == path.substr(slash + 1)) out.push_back(each);
    }
    return out;
}

class ExhibitEditsTest : public testing_support::EngineTest {};

TEST_F(ExhibitEditsTest, EveryMarkersEditsResolveInItsBundle) {
    ExhibitSupport::Install();  // the component types bundles carry and the packaged resources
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
        // Checked in both directions: a marker set up by edits must have rows, and one set up
        // otherwise must have none.
        EXPECT_EQ(marker.setUp == ExhibitSetUp::Edits || marker.setUp == ExhibitSetUp::EditsOnly,
                  !edits.empty());
        // Markers without edits leave before the file search, so they need no sample bundle.
        if (edits.empty()) continue;

        fs::path file;
        // The search is recursive, so the folders between the platform and the file need not be
        // known here.
        for (const auto& entry : fs::recursive_directory_iterator(bundles)) {
            if (entry.path().filename() == std::string(marker.name) + ".assetbundle" &&
                entry.path().string().find("/android/") != std::string::npos)
                file = entry.path();
        }
        // A failed ASSERT ends the whole test, so later markers go unchecked; the EXPECTs further
        // down let the loop go on.
        ASSERT_FALSE(file.empty()) << "no sample bundle";
        const auto bytes = engine::ReadFileBytes(file);
        ASSERT_TRUE(bytes);
        std::string error;
        const auto bundle = engine::AssetBundle::LoadFromMemory(*bytes, &error);
        ASSERT_NE(bundle, nullptr) << error;
        engine::GameObject* root = bundle->LoadAsset(marker.name);
        ASSERT_NE(root, nullptr);
        std::vector<engine::GameObject*> all;
        Collect(root, all);
        // Gathered once per marker for the ifShader checks below; empty material slots are
        // skipped.
        std::set<std::string> shaders;  // of every renderer's materials
        for (engine::GameObject* object : all) {
            if (auto* renderer = object->GetComponent<engine::Renderer>()) {
                for (const auto& material : renderer->sharedMaterials())
                    if (material) shaders.insert(material->shader()->name());
            }
        }

        for (const ExhibitEdit& edit : edits) {
            SCOPED_TRACE(edit.path);
            const auto targets = Targets(edit, all);
            EXPECT_FALSE(targets.empty()) << "the path names no object";
            // One fitting target is enough. For an empty list any_of is false, so a path that
            // finds nothing reports both failures.
            EXPECT_TRUE(std::any_of(targets.begin(), targets.end(), [&](engine::GameObject* object) {
                return HasPart(object, edit.part);
            })) << "no object it names has what the edit changes";
            // The meaning of name depends on op: a packaged resource for AddCopy, a shader for
            // Shader.
            if (edit.op == EditOp::AddCopy) {
                EXPECT_NE(engine::Resources::Load<engine::GameObject>(edit.name), nullptr)
                    << "the app packs no " << edit.name;
            }
            if (edit.op == EditOp::Shader) {
                EXPECT_NE(engine::Shader::Find(edit.name), nullptr) << "the app has no shader " << edit.name;
            }
            // This reads the first character, so an edit without the condition must hold an empty
            // string, not a null pointer.
            if (*edit.ifAppHas) {
                EXPECT_NE(engine::Shader::Find(edit.ifAppHas), nullptr) << "the app has no " << edit.ifAppHas;
            }
            // The shader may be on a renderer anywhere in the bundle, not only on the edit's
            // targets.
            if (*edit.ifShader) {
                EXPECT_TRUE(shaders.count(edit.ifShader)) << "no material has " << edit.ifShader;
            }
            ++checked;
        }
    }
    // Catches rows the loop did not reach: an edit whose marker is missing from Museum::Markers()
    // leaves checked below the table's size.
    EXPECT_EQ(checked, static_cast<int>(Museum::ExhibitEdits().size()));
}

}  // namespace
}  // namespace vellora
