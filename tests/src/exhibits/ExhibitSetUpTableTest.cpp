// Every exhibit's set-up on its real sample bundle, downloaded and spawned down the spawn road: one
// observable effect per exhibit, on Android and on iOS.

#include <functional>
#include <string>
#include <vector>

#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/services/Layers.h"
#include "engine/ui/Image.h"
#include "exhibits/ArContents_hd.h"
#include "exhibits/ArContents_pk.h"
#include "exhibits/ArContents_sg.h"
#include "tests/src/exhibits/ExhibitSceneFixture.h"
#include "util/TargetObjectDisable.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector3;
using exhibit_test::Named;

// Spawns the exhibits one after another in a single scene and asks a predicate per marker whether
// its set-up left the expected trace on the content tree. The helpers look objects up by name
// through Named, depth-first with inactive ones included, and the value readers turn a missing
// object into a result no row accepts. Rows() pairs markers with predicates, and the parameterised
// test runs the table once as Android and once as iOS. The platform has to be chosen before the
// first spawn, and a marker is hidden again before the next one spawns, so global settings do not
// leak between rows.
std::shared_ptr<engine::Material> MatOf(GameObject* root, const std::string& name) {
    GameObject* object = Named(root, name);
    auto* renderer = object ? object->GetComponent<engine::Renderer>() : nullptr;
    return renderer ? renderer->sharedMaterial() : nullptr;
}
// No shader pass ran over it: the pass writes "_Mode" back on every Standard material it re-binds.
bool Untouched(GameObject* root, const std::string& name) {
    auto material = MatOf(root, name);
    // The material must exist and still be Standard, so a misspelt or missing object fails here
    // instead of passing as untouched.
    return material && material->shader()->name() == "Standard" && !material->values().HasFloat("_Mode");
}

// Missing objects, renderers and materials all give "(none)", which no row expects, so a lookup
// that finds nothing fails the comparison without a crash.
std::string ShaderOf(GameObject* root, const std::string& name) {
    auto material = MatOf(root, name);
    return material ? material->shader()->name() : "(none)";
}
// Returns -1 when there is no material; the rows compare with queues from 1990 upwards, so a
// missing object cannot match.
int QueueOf(GameObject* root, const std::string& name) {
    auto material = MatOf(root, name);
    return material ? material->renderQueue() : -1;
}
// NaN stands for a missing object because it fails both Near and ==. A zero vector would not do:
// m-pk-25 expects "Particle System (2)" at zero and would then pass without the object.
Vector3 PosOf(GameObject* root, const std::string& name) {
    GameObject* object = Named(root, name);
    return object ? object->transform()->localPosition() : Vector3(NAN, NAN, NAN);
}
// Uses the same NaN rule as PosOf. The search starts at whatever object is passed in, so a row can
// hand over a subtree to tell apart objects that share a name.
Vector3 ScaleOf(GameObject* root, const std::string& name) {
    GameObject* object = Named(root, name);
    return object ? object->transform()->localScale() : Vector3(NAN, NAN, NAN);
}
// Compares the distance over the three axes together, so small float rounding is tolerated. The
// strict less-than also makes a NaN vector from PosOf or ScaleOf count as not near.
bool Near(const Vector3& a, const Vector3& b) {
    return Vector3::Distance(a, b) < 1e-4f;
}
// Counts the root as well as its descendants. rfind with start position 0 can match at the
// beginning only, so it is a starts-with test: for "Object002" both "Object002" and
// "Object002(Clone)" count.
int CountNamedPrefix(GameObject* root, const std::string& prefix) {
    int count = root->name().rfind(prefix, 0) == 0 ? 1 : 0;
    for (int i = 0; i < root->transform()->childCount(); ++i)
        count += CountNamedPrefix(root->transform()->GetChild(i)->gameObject(), prefix);
    return count;
}
// Looks at direct children, not deeper, so it can tell which of two objects with the same name
// received an attachment. A null object counts as having no such child, which lets callers pass
// the result of Named straight in.
bool HasChildNamed(GameObject* object, const std::string& name) {
    if (!object) return false;
    for (int i = 0; i < object->transform()->childCount(); ++i) {
        if (object->transform()->GetChild(i)->gameObject()->name() == name) return true;
    }
    return false;
}
// Every object of that name, depth-first, inactive ones included.
void AllNamed(GameObject* root, const std::string& name, std::vector<GameObject*>& out) {
    // The object is added before its children are visited, so the list is in the same order Named
    // searches in and index 0 is the object Named would return.
    if (root->name() == name) out.push_back(root);
    for (int i = 0; i < root->transform()->childCount(); ++i)
        AllNamed(root->transform()->GetChild(i)->gameObject(), name, out);
}
// Rows use this to prove that a set-up changed the first of several objects with one name and left
// the later ones alone.
std::vector<GameObject*> AllNamed(GameObject* root, const std::string& name) {
    std::vector<GameObject*> out;
    AllNamed(root, name, out);
    return out;
}
// Null covers both a missing object and an object without a particle system.
engine::ParticleSystem* SystemOf(GameObject* root, const std::string& name) {
    GameObject* object = Named(root, name);
    return object ? object->GetComponent<engine::ParticleSystem>() : nullptr;
}

// One row: the marker and what its set-up must have done (ios tells the platform). True when it holds.
struct Row {
    // Serves as the spawn name, the key into the exhibit registry and the label in failure
    // messages, so it must match the registry's marker name.
    const char* marker;
    // Receives the content root, not the marker's node. It runs right after the spawn with no
    // extra simulated time, so it sees the state the set-up left behind.
    std::function<bool(GameObject* root, bool ios)> holds;
};

// The table is a function-local static, built at the first call and shared by both platform runs.
// The row lambdas therefore capture nothing and take the platform as an argument. The test
// compares the number of rows with the registry, so a new exhibit needs a row here.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"m-bs-03",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "Plane002") == (ios ? "Standard" : "Unlit/Transparent_Culloff");
         }},
        {"m-bs-08",
         [](GameObject* r, bool) {
             const auto mists = AllNamed(r, "Water_Base_Mist");  // only the first goes
             // The count of two is checked before indexing, and the second mist must still be
             // active, which shows that the set-up stopped at the first match.
             return Near(r->transform()->localScale(), {0.9f, 0.9f, 0.9f}) && mists.size() == 2 &&
                    !mists[0]->activeSelf() && mists[1]->activeSelf() &&
                    Near(PosOf(r, "Waterfall (5)"), {0, 0, -0.36f}) && PosOf(r, "Particle_Set").x == 0.02f;
         }},
        {"m-bs-09",
         [](GameObject* r, bool ios) {
             // && binds tighter than ?:, so iOS checks the hand's queue and the Sparkle shader,
             // while Android checks just the Sparkle shader.
             return ios ? QueueOf(r, "01_09_hand") == 3000 &&
                              ShaderOf(r, "Sparkle") == "Legacy Shaders/Particles/VertexLit Blended"
                        : ShaderOf(r, "Sparkle") == "UI/Unlit/Transparent";
         }},
        {"m-bs-10", [](GameObject* r,
                       bool) { return !Named(r, "Cube")->GetComponent<engine::Renderer>()->receiveShadows; }},
        {"m-bs-11",
         [](GameObject* r, bool ios) {
             return MatOf(r, "wing")->GetTag("RenderType", false) == (ios ? "" : "Fade");
         }},
        {"m-bs-14",
         [](GameObject* r, bool) {
             return !Named(r, "shadowPlane")->GetComponent<engine::Renderer>()->receiveShadows;
         }},
        {"m-bs-17",
         [](GameObject* r, bool) {
             auto* drops = SystemOf(r, "_Splash_Drops");
             // A start size with two constants is a range, here 0.2 to 0.4, so both ends are
             // compared.
             return SystemOf(r, "Stream")->velocityOverLifetime.speedModifier.constant() == 2.0f &&
                    drops->main.startSize.constantMin == 0.2f && drops->main.startSize.constantMax == 0.4f;
         }},
        {"m-bs-19",
         [](GameObject* r, bool ios) {
             // On iOS the two objects are split between queues 3000 and 1990; on Android both
             // share 2100.
             return QueueOf(r, "background") == (ios ? 3000 : 2100) &&
                    QueueOf(r, "box") == (ios ? 1990 : 2100);
         }},
        {"m-bs-20", [](GameObject* r, bool) { return !Named(r, "star")->activeSelf(); }},
        {"m-hd-81", [](GameObject* r,
                       bool) { return ShaderOf(r, "Painting") == "Unlit/Texture" && Untouched(r, "Model"); }},
        {"m-hd-87",
         [](GameObject* r, bool) {
             // The layer index is tested first because && stops there when the name is unknown;
             // shifting 1 by a negative index further down would be undefined. With layer 8, for
             // example, the camera's mask would have to be 1 << 8 = 256, so it draws that layer
             // and nothing else.
             const int layer = engine::LayerMask::NameToLayer("HDContentsLayer");
             return layer >= 0 && Named(r, "GiraffeContenstModels")->layer() == layer &&
                    Named(r, "Neck")->layer() == layer &&
                    Named(r, "GiraffeCamera")->GetComponent<engine::Camera>()->cullingMask == (1 << layer);
         }},
        {"m-hd-90",
         [](GameObject* r, bool) {
             auto* behaviour = r->GetComponent<vellora::ArContent_mhd90>();
             // The behaviour repeats the sound itself, so the source's own loop flag has to be
             // off; otherwise the clip would restart as soon as it ended instead of waiting for
             // the next repeat.
             return behaviour && behaviour->isSoundLoopRunning() &&
                    !Named(r, "Chime")->GetComponent<engine::AudioSource>()->loop;
         }},
        {"m-hd-96",
         [](GameObject* r, bool) {
             auto* behaviour = r->GetComponent<vellora::ArContent_mhd96>();
             // The size check guards the index, and the name of the last entry shows that the
             // pivots were collected in order.
             return behaviour && behaviour->pivots.size() == 3 &&
                    behaviour->pivots[2]->gameObject()->name() == "pivot2";
         }},
        {"m-hd-102",
         [](GameObject* r, bool ios) { return QueueOf(r, "Particle System") == (ios ? 3700 : 3000); }},
        {"m-hd-103", [](GameObject*, bool) { return engine::QualitySettings::shadowDistance() == 200.0f; }},
        {"m-jj-00",
         [](GameObject* r, bool) {
             const auto sets = AllNamed(r, "particle_Set");  // only the first moves
             // The second particle_Set must keep unit scale, which separates changing the first
             // match from changing both.
             return Near(PosOf(r, "obj_Set"), {-0.303f, 0, -0.418f}) && sets.size() == 2 &&
                    Near(sets[0]->transform()->localPosition(), {-0.303f, 0, -0.369f}) &&
                    Near(sets[1]->transform()->localScale(), {1, 1, 1}) &&
                    PosOf(r, "shadowPlane").z == -1.378f;
         }},
        {"m-jj-12", [](GameObject* r, bool) { return ShaderOf(r, "Glow") == "Unlit/Transparent"; }},
        {"m-jj-19",
         [](GameObject* r, bool) {
             auto* system = SystemOf(r, "Particle System");
             const auto& keys = system->colorOverLifetime.color.gradient().alphaKeys;
             // The key count is compared before keys[1] is read. The second key stands for the
             // whole gradient: alpha 0.8 at 20 % of the lifetime.
             return system->main.simulationSpeed == 1.5f && keys.size() == 4 && keys[1].alpha == 0.8f &&
                    keys[1].time == 0.2f && Near(ScaleOf(r, "Particle System"), {0.14f, 0.14f, 0.2f});
         }},
        {"m-jj-35",
         [](GameObject* r, bool ios) {
             GameObject* snow = Named(r, "snow_P");
             // The parent is checked along with the position because localPosition is relative to
             // it: 0.6 up means above the bear only if the snow hangs under Polar_Bear2.
             return snow->transform()->parent()->gameObject()->name() == "Polar_Bear2" &&
                    Near(snow->transform()->localPosition(), {0, 0.6f, 0}) &&
                    ShaderOf(r, "snow_P") == (ios ? "Cartoon FX/Mobile Particles Additive Alpha8"
                                                  : "Legacy Shaders/Particles/Additive");
         }},
        {"m-jj-46",
         [](GameObject* r, bool ios) {
             // Comparing the colour test with ios demands cyan on iOS and forbids it on Android.
             // If the plane were cyan on Android, true == false would make the row fail.
             return ShaderOf(r, "Plane") == "Unlit/Transparent" && Untouched(r, "Model") &&
                    (MatOf(r, "Plane")->GetColor("_Color") == Color(0, 1, 1, 1)) == ios;
         }},
        {"m-jj-55",
         [](GameObject* r, bool) {
             return Near(PosOf(r, "Particle System"), {0.0105f, 0.0031f, 0.1935f});
         }},
        {"m-jj-57",
         [](GameObject* r, bool) {
             return Named(r, "Particle System")->GetComponent<engine::Renderer>()->sortingOrder == -1;
         }},
        {"m-jj-58",
         [](GameObject* r, bool) { return ShaderOf(r, "skirt") == "Mobile/Unlit (Supports Lightmap)"; }},
        {"m-jj-63",
         [](GameObject* r, bool) {
             return Near(PosOf(r, "Particle System (1)"), {1.03f, 0.5f, 0.1f});
         }},
        {"m-jj-66",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "comet_trail") ==
                    (ios ? "KADRO/Particle/Additive" : "Legacy Shaders/Particles/Additive");
         }},
        {"m-jj-71", [](GameObject* r, bool) { return Untouched(r, "Stone"); }},
        {"m-kc-00",
         [](GameObject* r, bool) {
             // Named compares whole names, so "Plane" does not match "Plane (2)", which is a
             // separate object that has to end up hidden.
             return ShaderOf(r, "Plane") == "KADRO/AR/ARShadow_Fixed" && QueueOf(r, "Plane") == 2000 &&
                    MatOf(r, "Plane")->GetFloat("Opacity") == 0.5f && PosOf(r, "Plane").z == -0.25f &&
                    !Named(r, "Plane (2)")->activeSelf() && Named(r, "Temple_LOD0")->layer() == 0;
         }},
        {"m-kc-12",
         [](GameObject* r, bool ios) {
             return Near(PosOf(r, "Flowers 1"), ios ? Vector3(0.15f, 0, 0.585f) : Vector3());
         }},
        {"m-kc-13",
         [](GameObject* r, bool) {
             return Near(PosOf(r, "LAMP"), {0, -0.7f, 0}) && PosOf(r, "Depthmask").z == -0.71f;
         }},
        {"m-kc-15",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "Petals") ==
                    (ios ? "KADRO/Particles/New Standard Unlit" : "Particles/Standard Unlit");
         }},
        {"m-kc-17",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "Petals") ==
                    (ios ? "KADRO/Particles/New Standard Unlit" : "Particles/Standard Unlit");
         }},
        {"m-kc-18",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "Glow") == (ios ? "Standard" : "Legacy Shaders/Particles/Additive") &&
                    ShaderOf(r, "Petals") ==
                        (ios ? "KADRO/Particles/New Standard Unlit" : "Particles/Standard Unlit");
         }},
        {"m-kc-19",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "Petals") ==
                    (ios ? "KADRO/Particles/New Standard Unlit" : "Particles/Standard Unlit");
         }},
        {"m-kc-20",
         [](GameObject* r, bool ios) {
             // The clones carry the original's name plus "(Clone)", so the prefix count takes in
             // both: six on iOS and four on Android. The == ios at the end requires the 90 degree
             // tilt on iOS and its absence on Android.
             return CountNamedPrefix(r, "Object002") == (ios ? 6 : 4) &&
                    Near(ScaleOf(r, "Object002(Clone)"), {2, 2, 1}) &&
                    (Named(r, "Object001")->transform()->localEulerAngles().x == 90.0f) == ios;
         }},
        {"m-kc-21",
         [](GameObject* r, bool) {
             // The neighbour is reached through its sibling index, not its name, so this relies on
             // P_Set having a next sibling in the bundle.
             GameObject* first = Named(r, "P_Set");
             GameObject* second = first->transform()
                                      ->parent()
                                      ->GetChild(first->transform()->GetSiblingIndex() + 1)
                                      ->gameObject();
             // The first set and its first child must be on layer 0 while the neighbour is on
             // layer 4, which proves that the layer change did not spread to the next sibling.
             return first->layer() == 0 && first->transform()->GetChild(0)->gameObject()->layer() == 0 &&
                    second->layer() == 4;
         }},
        {"m-kc-22",
         [](GameObject* r, bool ios) {
             // These labels are UI images whose material sits on the Image component, where MatOf,
             // which looks for a Renderer, would not find it.
             auto label = [&](const char* n) {
                 return Named(r, n)->GetComponent<engine::ui::Image>()->material()->shader()->name();
             };
             // Label3 must have the default UI shader on both platforms, so the row also fails if
             // the iOS change reaches too many labels.
             return label("Label0") == (ios ? "KADRO/Particles/New Standard Unlit" : "UI/Default") &&
                    label("Label3") == "UI/Default";
         }},
        {"m-kc-24", [](GameObject* r, bool ios) { return QueueOf(r, "Quad_Mask") == (ios ? 1999 : 2000); }},
        {"m-kc-25",
         [](GameObject* r, bool) {
             return Named(r, "Smoke")->layer() == 0 && QueueOf(r, "Smoke") == 3000 &&
                    Named(r, "ParticleParents")->layer() == 0;
         }},
        {"m-pk-02",
         [](GameObject* r, bool) {
             GameObject* line = Named(r, "Line001");
             GameObject* set = Named(r, "particle_Set");
             // "Particle System (1)" exists under both Line001 and particle_Set with different
             // expected scales (3 and 1.5), so each search starts at its own parent.
             return Near(ScaleOf(line, "Particle System (1)"), {3, 3, 3}) &&
                    Near(ScaleOf(set, "Particle System (1)"), {1.5f, 1.5f, 1.5f}) &&
                    Near(ScaleOf(set, "Particle System"), {3, 3, 3});
         }},
        {"m-pk-14",
         [](GameObject* r, bool) {
             return !Named(r, "shadowPlane")->GetComponent<engine::Renderer>()->receiveShadows;
         }},
        {"m-pk-19",
         [](GameObject* r, bool) {
             // Checks the link as well as the component: its target has to be set and point at
             // Splash.
             auto* disable = Named(r, "effectSound")->GetComponent<vellora::TargetObjectDisable>();
             return disable && disable->target && disable->target->gameObject()->name() == "Splash";
         }},
        {"m-pk-20",
         [](GameObject* r, bool) {
             auto* drops = SystemOf(r, "_Splash_Drops");
             return Near(ScaleOf(r, "_Splash_Drops"), {0.3f, 0.3f, 0.3f}) &&
                    drops->main.startSize.constantMax == 0.6f &&
                    drops->velocityOverLifetime.speedModifier.constant() == 2.0f;
         }},
        {"m-pk-22",
         [](GameObject* r, bool) {
             auto* behaviour = r->GetComponent<vellora::ArContent_mpk22>();
             return behaviour && behaviour->points.size() == 3;
         }},
        {"m-pk-24",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "body") == (ios ? "Standard" : "Standard_CullOff") &&
                    QueueOf(r, "wing") == (ios ? 2000 : 3000);
         }},
        {"m-pk-25",
         [](GameObject* r, bool) {
             auto* fourth = SystemOf(r, "Particle System (4)");
             auto* second = SystemOf(r, "Particle System (2)");
             // System (4) must be moved and resized while system (2) is resized but stays at the
             // zero position, so mixing up the two fails the row.
             return fourth->main.startSize.constantMin == 0.0f &&
                    fourth->main.startSize.constantMax == 0.2f &&
                    Near(PosOf(r, "Particle System (4)"), {0.237f, 0.1f, -0.214f}) &&
                    Near(PosOf(r, "Particle System (2)"), {}) && second->main.startSize.constantMax == 0.05f;
         }},
        {"m-pk-32",
         [](GameObject* r, bool ios) {
             return QueueOf(r, "Plane") == (ios ? 1999 : 2000) && QueueOf(r, "img3") == (ios ? 2001 : 2000);
         }},
        {"m-sg-57",
         [](GameObject* r, bool ios) {
             // Near compares the angles as plain numbers, so the light's yaw must be reported as
             // 330; the equal rotation of -30 would not match.
             return Near(Named(r, "Directional Light")->transform()->localEulerAngles(),
                         ios ? Vector3() : Vector3(50, 330, 0));
         }},
        {"m-sg-58",
         [](GameObject* r, bool ios) {
             // Two objects are called "BG". A search from the root gives the first one, so the
             // later one is looked up from Backdrop.
             GameObject* lateBG = Named(Named(r, "Backdrop"), "BG");
             const bool firstMask = HasChildNamed(Named(r, "BG"), "DepthMaskCube_msg58(Clone)");
             if (ios) {
                 // On iOS the set-up stops when it reaches "AR_Shadow (1)", which it hides. The BG
                 // under Backdrop comes after that point and must not have a mask.
                 return firstMask && !HasChildNamed(lateBG, "DepthMaskCube_msg58(Clone)") &&
                        !Named(r, "AR_Shadow (1)")->activeSelf() &&
                        ShaderOf(r, "Scales") == "Unlit/Transparent_Culloff_IOS" &&
                        QueueOf(r, "Beam") == 3100 && MatOf(r, "Beam")->GetTexture("_MainTex") != nullptr;
             }
             // On Android the walk goes on past the shadow, so both BG objects get a mask and the
             // shadow stays active.
             return firstMask && HasChildNamed(lateBG, "DepthMaskCube_msg58(Clone)") &&
                    MatOf(r, "Whale")->GetVector("_FogColor") == engine::Vector4(0, 0, 0, 0) &&
                    Near(ScaleOf(r, "Water_Mask"), {0.9f, 0.25f, 0.9f}) &&
                    Named(r, "AR_Shadow (1)")->activeSelf();
         }},
        {"m-sg-59", [](GameObject* r,
                       bool) { return Named(r, "Reef")->layer() == 0 && Named(r, "Coral")->layer() == 0; }},
        {"m-sg-60",
         [](GameObject* r, bool ios) {
             // These two effects hold on both platforms; the hair queue and the body's smoothness
             // are judged separately below.
             const bool common =
                 HasChildNamed(Named(r, "Objs"), "DepthMaskCube_msg60(Clone)") &&
                 Named(r, "fish_3D")->GetComponent<engine::SkinnedMeshRenderer>()->updateWhenOffscreen;
             if (!ios) return common && QueueOf(r, "hair") == 2000;
             auto* body = Named(r, "body")->GetComponent<engine::Renderer>();
             // Index 1 is the body's second material slot, which MatOf cannot reach because it
             // returns the renderer's single sharedMaterial.
             return common && QueueOf(r, "hair") == 3000 &&
                    body->sharedMaterials()[1]->GetFloat("_Smoothness") == 0.0f;
         }},
        {"m-sg-61",
         [](GameObject* r, bool) {
             return Named(r, "Trees")->layer() == 0 &&
                    MatOf(r, "Ripples")->GetColor("_EmissionColor") == Color(0.35f, 0.65f, 0.82f, 1);
         }},
        {"m-sg-65",
         [](GameObject* r, bool ios) {
             // The directional light goes opposite ways: off on Android, on for iOS, where the
             // remaining checks apply.
             if (!ios)
                 return !Named(r, "Directional Light")->activeSelf() && ShaderOf(r, "Shape001") == "Standard";
             auto shape = MatOf(r, "Shape001");
             return Named(r, "Directional Light")->activeSelf() &&
                    shape->shader()->name() == "KADRO/Particles/New Standard Unlit" &&
                    shape->renderQueue() == 3000 && shape->IsKeywordEnabled("_ALPHABLEND_ON") &&
                    !Named(r, "Splashes")->GetComponent<engine::Renderer>()->enabled() &&
                    ShaderOf(r, "Rock_L") == "KADRO/PBR/PBR_Depth_Mask_Fixed";
         }},
        {"m-sg-66",
         [](GameObject* r, bool) {
             auto* behaviour = r->GetComponent<vellora::ArContent_msg66>();
             // boomParticles is tested before its size because it may be unset. Two is the
             // expected count although the bundle has a third burst object, which the behaviour
             // does not record.
             return behaviour && behaviour->boomParticles && behaviour->boomParticles->size() == 2 &&
                    HasChildNamed(Named(r, "Ani"), "DepthMaskCube_msg66(Clone)");
         }},
        {"m-sg-67",
         [](GameObject* r, bool ios) {
             // != ios acts as an exclusive or: the shadow and the milk must be on for Android and
             // off for iOS.
             return Named(r, "ARShadow")->activeSelf() != ios &&
                    Named(r, "Milk")->GetComponent<engine::Renderer>()->enabled() != ios;
         }},
        {"m-sg-68",
         [](GameObject* r, bool ios) {
             if (!ios) return Near(ScaleOf(r, "Coin"), {0.2f, 0.04f, 0.2f});
             auto chip = MatOf(r, "PokerChip");
             // These comparisons are between pointers: the three objects must share one material
             // instance, so a single colour check covers them all.
             return Near(ScaleOf(r, "Coin"), {0.7f, 0.7f, 0.7f}) && chip == MatOf(r, "bluechip") &&
                    chip == MatOf(r, "Coin") && chip->GetColor("_Color") == Color(0.55f, 0.43f, 0.16f, 1);
         }},
        {"m-sg-72", [](GameObject* r, bool) { return Untouched(r, "Lion"); }},
        {"m-sg-73",
         [](GameObject* r, bool ios) {
             return ShaderOf(r, "ARShadow") == (ios ? "KADRO/AR/ARShadow_Fixed" : "Standard") &&
                    QueueOf(r, "ARShadow") == (ios ? 1999 : 2000);
         }},
        {"m-sg-74", [](GameObject* r, bool) { return Untouched(r, "Lion"); }},
        {"m-sg-75", [](GameObject* r, bool) { return Untouched(r, "Lion"); }},
        {"m-sg-76",
         [](GameObject* r, bool ios) { return QueueOf(r, "Particle System") == (ios ? 3700 : 3000); }},
    };
    return rows;
}

// The bool parameter is true for iOS and false for Android.
class ExhibitSetUpTableTest : public exhibit_test::ExhibitSceneTest,
                              public testing::WithParamInterface<bool> {};

// A single test walks the whole table in one scene, so the rows also show that exhibits can follow
// each other without disturbing the next set-up.
TEST_P(ExhibitSetUpTableTest, EveryExhibitsSetUpLeavesItsMarkOnItsBundle) {
    const bool ios = GetParam();
    UseIos(ios);
    // Stops before anything is spawned when the registry and the table differ in length, for
    // example after an exhibit was registered without a row.
    ASSERT_EQ(Rows().size(), vellora::ExhibitRegistry::ExhibitMarkerNames().size());
    for (const Row& row : Rows()) {
        // Adds the marker to failures reported inside Spawn too, which would otherwise not show
        // which row was running.
        SCOPED_TRACE(row.marker);
        // Passing true lets content that the spawn left without a behaviour get one through the
        // content controller's dispatch, so those exhibits can be checked as well.
        GameObject* root = Spawn(row.marker, true);
        // A failed ASSERT leaves the whole test, so later rows do not run; the EXPECT checks below
        // let the loop carry on.
        ASSERT_NE(root, nullptr);
        const std::string expected = vellora::ExhibitRegistry::ClassNameFor(row.marker);
        // Asking for the base class finds whichever exhibit class was attached.
        auto* behaviour = root->GetComponent<vellora::BaseArContent>();
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(vellora::ExhibitRegistry::ResolveClassName(row.marker), expected);
        // ArContent_Common is the behaviour of ordinary content, so getting it here would mean the
        // marker has no exhibit class of its own.
        EXPECT_NE(expected, "ArContent_Common");
        EXPECT_TRUE(row.holds(root, ios)) << row.marker << " on " << (ios ? "iOS" : "Android");
        Lose(row.marker);  // one shown at a time, as in the museum (m-hd-103's shadow distance comes back)
    }
}

INSTANTIATE_TEST_SUITE_P(Platforms, ExhibitSetUpTableTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Becomes the last part of the test name, which googletest requires
                             // to be unique and free of spaces and punctuation.
                             return info.param ? "iOS" : "Android";
                         });

}  // namespace
