/*
 * Changes a spawned content as the rows of the museum table say. ApplyExhibitEdits filters the
 * marker's rows by platform and by available shader, takes a snapshot of the content's objects and
 * matches each object against the paths of the rows. A match goes to Apply, which turns the row's
 * part into targets and hands them to the handler for objects, renderers, materials or particle
 * systems; there the op picks the change. A handler ignores an op that is not its own, so a row
 * whose part and op do not fit together changes nothing.
 */
#include "exhibits/ExhibitEdits.h"

#include <vector>

#include "core/Museum.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/rendering/Shader.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/services/Debug.h"
#include "engine/services/Layers.h"
#include "exhibits/ContentWalk.h"
#include "exhibits/ExhibitResources.h"

namespace vellora {

namespace {

using engine::GameObject;
using engine::Material;
using engine::Renderer;

// For a row that is not for both platforms, the two sides of the comparison must agree: an Ios row
// passes when ios is true, and a row for the other platform passes when ios is false.
bool Applies(EditOn on, bool ios) {
    return on == EditOn::Both || (on == EditOn::Ios) == ios;
}

// These picks also decide whether the snapshot holds inactive objects, so a new pick that should
// reach them has to be added here.
bool WithInactive(EditPick pick) {
    return pick == EditPick::EachWithInactive || pick == EditPick::ContainingWithInactive;
}

// Tests the part of the path before the slash. An empty head means the root itself, compared by
// address, so it matches whatever name the spawned copy has; "*" matches any object.
bool Names(const ExhibitEdit& edit, std::string_view head, const GameObject& object, const GameObject* root) {
    if (head.empty()) return &object == root;
    if (head == "*") return true;
    const std::string& name = object.name();
    // The containing picks take the head anywhere in the name, so "wing" matches "left_wing_01";
    // the other picks need the whole name. Both are case sensitive.
    if (edit.pick == EditPick::Containing || edit.pick == EditPick::ContainingWithInactive)
        return name.find(head) != std::string::npos;
    return name == head;
}

engine::Vector3 Vec(const ExhibitEdit& edit) {
    return {edit.value[0], edit.value[1], edit.value[2]};
}

// The object must not be null here, unlike in the component handlers below, because Apply passes
// objects that were already found.
void OnObject(const ExhibitEdit& edit, GameObject* object) {
    engine::Transform* t = object->transform();
    switch (edit.op) {
        case EditOp::Position: {
            engine::Vector3 p = t->localPosition();
            // Axes without their bit keep the current value: with just kEditY and a value of (0,
            // 2, 0), a position of (1, 5, 3) becomes (1, 2, 3).
            if (edit.axes & kEditX) p.x = edit.value[0];
            if (edit.axes & kEditY) p.y = edit.value[1];
            if (edit.axes & kEditZ) p.z = edit.value[2];
            t->SetLocalPosition(p);
            break;
        }
        case EditOp::Scale:
            t->SetLocalScale(Vec(edit));
            break;
        case EditOp::ScaleBy: {
            const engine::Vector3 s = t->localScale();
            // Multiplies what is there, so a second run scales again. Over a subtree each level is
            // scaled too: with a factor of 2, a child of a scaled parent ends up 4 times as large
            // in the world.
            t->SetLocalScale({s.x * edit.value[0], s.y * edit.value[1], s.z * edit.value[2]});
            break;
        }
        case EditOp::Euler:
            t->SetLocalEulerAngles(Vec(edit));
            break;
        case EditOp::WorldEuler:
            t->SetEulerAngles(Vec(edit));
            break;
        case EditOp::Active:
            object->SetActive(edit.value[0] != 0);
            break;
        case EditOp::Layer:
            object->SetLayer(static_cast<int>(edit.value[0]));
            break;
        case EditOp::LayerNamed:
            // The name must belong to a layer by now; ExhibitRegistry::AddExhibit sees to that for
            // HDContentsLayer by running ExhibitSupport::Install before it adds the behaviour.
            object->SetLayer(engine::LayerMask::NameToLayer(edit.name));
            break;
        case EditOp::Log:
            engine::Debug::Log(edit.name);
            break;
        case EditOp::AddCopy:
            // The copy is not in the snapshot ApplyExhibitEdits walks, so no row matches it
            // directly, but later rows that look into this object's subtree can still reach it.
            ExhibitResources::InstantiateUnder(edit.name, object);
            break;
        default:
            break;
    }
}

void OnRenderer(const ExhibitEdit& edit, Renderer* renderer) {
    // An object without the wanted renderer is passed over, which lets a row with a broad path run
    // over mixed objects.
    if (!renderer) return;
    switch (edit.op) {
        case EditOp::ReceiveShadows:
            renderer->receiveShadows = edit.value[0] != 0;
            break;
        case EditOp::Enabled:
            renderer->SetEnabled(edit.value[0] != 0);
            break;
        case EditOp::SortingOrder:
            renderer->sortingOrder = static_cast<int>(edit.value[0]);
            break;
        default:
            break;
    }
}

void OnMaterial(const ExhibitEdit& edit, Material* material) {
    if (!material) return;
    // The first character is tested, so ifShader must point at a string, and an empty one means no
    // condition. The shader is compared as it is now: a Shader row that ran earlier on this
    // material can make a later condition hold or fail.
    if (*edit.ifShader && !walk::ShaderNamed(material, edit.ifShader)) return;
    const engine::Color colour(edit.value[0], edit.value[1], edit.value[2], edit.value[3]);
    switch (edit.op) {
        case EditOp::Shader:
            // The result is ignored: when the app has no such shader, the material keeps its own
            // and the rows that follow still run.
            walk::SetShader(material, edit.name);
            break;
        case EditOp::RenderQueue:
            material->SetRenderQueue(static_cast<int>(edit.value[0]));
            break;
        case EditOp::Float:
            material->SetFloat(edit.name, edit.value[0]);
            break;
        case EditOp::Int:
            material->SetInt(edit.name, static_cast<int>(edit.value[0]));
            break;
        case EditOp::Color:
            material->SetColor(edit.name, colour);
            break;
        case EditOp::Tag:
            material->SetOverrideTag(edit.name, edit.text);
            break;
        case EditOp::KeywordOn:
            material->EnableKeyword(edit.name);
            break;
        case EditOp::Vector:
            material->SetVector(edit.name,
                                engine::Vector4(edit.value[0], edit.value[1], edit.value[2], edit.value[3]));
            break;
        case EditOp::CopyTexture:
            // Here text names the property to read and name the one to write.
            material->SetTexture(edit.name, material->GetTexture(edit.text));
            break;
        case EditOp::ColorTimes: {
            // Alpha is scaled along with the colour: (0.5, 0.5, 0.5, 1) times 2 is set as (1, 1,
            // 1, 2). Like ScaleBy, this builds on the current value, so it adds up when repeated.
            const engine::Color c = material->GetColor(edit.name);
            const float k = edit.value[0];
            material->SetColor(edit.name, engine::Color(c.r * k, c.g * k, c.b * k, c.a * k));
            break;
        }
        case EditOp::KeywordOff:
            material->DisableKeyword(edit.name);
            break;
        default:
            break;
    }
}

void OnParticles(const ExhibitEdit& edit, engine::ParticleSystem* system) {
    if (!system) return;
    switch (edit.op) {
        case EditOp::SpeedModifier:
            // A system whose velocity module is off is left as it is; the row does not turn the
            // module on.
            if (system->velocityOverLifetime.enabled)
                system->velocityOverLifetime.speedModifier = engine::MinMaxCurve(edit.value[0]);
            break;
        case EditOp::StartSizeTimes:
            // Both ends are scaled so that the random range keeps its proportions: 0.2 to 0.4
            // times 0.5 gives 0.1 to 0.2.
            system->main.startSize.constantMin *= edit.value[0];
            system->main.startSize.constantMax *= edit.value[0];
            break;
        default:
            break;
    }
}

void OnMaterials(const ExhibitEdit& edit, Renderer* renderer) {
    if (!renderer) return;
    for (const auto& material : renderer->materials()) OnMaterial(edit, material.get());
}

// Finds the row's targets from the matched object at the moment of the edit, so it sees the
// changes of the rows that ran before.
void Apply(const ExhibitEdit& edit, GameObject* object) {
    switch (edit.part) {
        case EditPart::Object:
            OnObject(edit, object);
            break;
        case EditPart::ObjectWithRenderer:
            if (object->GetComponent<Renderer>()) OnObject(edit, object);
            break;
        case EditPart::Subtree:
            // The list is complete before the first change, so switching off a parent does not
            // drop its children from the loop.
            for (GameObject* each : walk::Objects(object)) OnObject(edit, each);
            break;
        case EditPart::WholeSubtree:
            for (GameObject* each : walk::Objects(object, true)) OnObject(edit, each);
            break;
        case EditPart::Renderer:
            OnRenderer(edit, object->GetComponent<Renderer>());
            break;
        case EditPart::MeshRenderer:
            OnRenderer(edit, object->GetComponent<engine::MeshRenderer>());
            break;
        case EditPart::ParticleRenderer:
            OnRenderer(edit, object->GetComponent<engine::ParticleSystemRenderer>());
            break;
        case EditPart::SubtreeRenderers:
            for (Renderer* renderer : object->GetComponentsInChildren<Renderer>(false))
                OnRenderer(edit, renderer);
            break;
        case EditPart::Material:
            // The temporary shared_ptr lives until the call returns, so OnMaterial may use the raw
            // pointer but must not keep it.
            OnMaterial(edit, walk::MaterialOf(object).get());
            break;
        case EditPart::SkinnedMaterial:
            OnMaterial(edit, walk::MaterialOf(object->GetComponent<engine::SkinnedMeshRenderer>()).get());
            break;
        case EditPart::SkinnedMaterials:
            OnMaterials(edit, object->GetComponent<engine::SkinnedMeshRenderer>());
            break;
        case EditPart::SubtreeMaterials:
            for (Renderer* renderer : object->GetComponentsInChildren<Renderer>(false))
                OnMaterial(edit, walk::MaterialOf(renderer).get());
            break;
        case EditPart::SubtreeParticleMaterial:
            for (Renderer* renderer : walk::ActiveParticleRenderers(object))
                OnMaterial(edit, walk::MaterialOf(renderer).get());
            break;
        case EditPart::SkinnedRenderer:
            // Offscreen is the one op this part knows; with another op nothing happens.
            if (auto* skinned = object->GetComponent<engine::SkinnedMeshRenderer>();
                skinned && edit.op == EditOp::Offscreen)
                skinned->updateWhenOffscreen = edit.value[0] != 0;
            break;
        case EditPart::SecondMaterial:
            // Index 1 exists only from two materials on, so the count is checked first and a
            // renderer with fewer is skipped.
            if (auto* renderer = object->GetComponent<Renderer>();
                renderer && renderer->sharedMaterials().size() > 1)
                OnMaterial(edit, renderer->materials()[1].get());
            break;
        case EditPart::ParticleSystem:
            OnParticles(edit, object->GetComponent<engine::ParticleSystem>());
            break;
        case EditPart::SubtreeParticleSystems:
            for (auto* system : object->GetComponentsInChildren<engine::ParticleSystem>(false))
                OnParticles(edit, system);
            break;
        case EditPart::SubtreeParticleMaterials:
            for (Renderer* renderer : walk::ActiveParticleRenderers(object)) OnMaterials(edit, renderer);
            break;
    }
}

}  // namespace

// Objects are the outer loop and rows the inner one, so table order holds within one object but
// not across objects: a second row that matches the root runs before a first row that matches a
// child.
void ApplyExhibitEdits(GameObject* root, std::string_view marker, bool ios) {
    if (engine::IsNull(root)) return;
    std::vector<const ExhibitEdit*> edits;
    bool inactiveToo = false;
    for (const ExhibitEdit& edit : Museum::ExhibitEditsOf(marker)) {
        if (!Applies(edit.on, ios)) continue;
        // A row that needs a shader the app lacks is dropped before matching, so it can neither
        // change anything nor stop the run.
        if (*edit.ifAppHas && !engine::Shader::Find(edit.ifAppHas)) continue;
        edits.push_back(&edit);
        // One row that asks for inactive objects widens the walk for the whole run; the activity
        // test in the loop below keeps them away from the other rows.
        inactiveToo = inactiveToo || WithInactive(edit.pick);
    }
    if (edits.empty()) return;
    // One snapshot before any edit, with each object's activity at that moment.
    struct Seen {
        GameObject* object;
        bool active;
    };
    std::vector<Seen> objects;
    for (GameObject* object : walk::Objects(root, inactiveToo))
        objects.push_back({object, object->activeInHierarchy()});
    std::vector<bool> done(edits.size(), false);  // First edits that found their object
    for (const Seen& seen : objects) {
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const ExhibitEdit& edit = *edits[i];
            // Uses the activity from the snapshot: an object that an earlier row switched off
            // still gets its remaining rows, and one that was switched on is still treated as
            // inactive.
            if (!seen.active && !WithInactive(edit.pick)) continue;
            if (edit.pick == EditPick::First && done[i]) continue;
            const std::string_view path = edit.path;
            const std::size_t slash = path.find('/');
            if (!Names(edit, path.substr(0, slash), *seen.object, root)) continue;
            // Set before the inner name is looked up, so a First row is used up by its first match
            // even when that object holds no such inner object.
            done[i] = true;
            // Ends the whole run, for the remaining objects as well. Rows placed before this one
            // have already changed this object and the earlier ones, and those changes stay.
            if (edit.op == EditOp::Stop) return;
            // Without a slash the matched object is the target. For "body/wing" the head "body"
            // matched, and the target is the first active object named "wing" in its subtree,
            // searched from the matched object itself.
            if (slash == std::string_view::npos) {
                Apply(edit, seen.object);
            } else if (GameObject* inner = walk::FirstNamed(seen.object, path.substr(slash + 1))) {
                Apply(edit, inner);
            }
        }
    }
}

void ArContent_Edits::SetContent(GameObject* bundle) {
    // The marker picks the set-up here and the rows in the platform methods below, so it has to be
    // in place before either is called.
    switch (Museum::SetUpOf(marker)) {
        case ExhibitSetUp::Untouched:
            return;
        case ExhibitSetUp::EditsOnly:
            SetContentForPlatform(bundle);
            return;
        default:
            BaseArContent::SetContent(bundle);
            return;
    }
}

void ArContent_Edits::SetContentForAos(GameObject* bundle) {
    ApplyExhibitEdits(bundle, marker, false);
}

void ArContent_Edits::SetContentForIos(GameObject* bundle) {
    ApplyExhibitEdits(bundle, marker, true);
}

}  // namespace vellora
