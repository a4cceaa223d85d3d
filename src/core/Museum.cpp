/*
 * Answers questions about museum markers and exhibit assets from constant tables: which branch a
 * marker belongs to, its printed scale, how it reacts to a tap, how its exhibit is set up and
 * whether the exhibit has behaviours. Facts about one marker come from an exact-name row in
 * kMarkers through Marker(), with a default when there is no row. Branch facts come from
 * kMuseumBranches and are matched by containment, so a name without a row can still belong to a
 * branch. Edit rows are handed out as a slice of kExhibitEdits. Nothing here changes at run time,
 * so the functions need no call order, and the spans and pointers they return refer to the tables
 * themselves.
 */
#include "core/Museum.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vellora {

namespace {

using Tap = TapHandler;
using Behaviour = ExhibitException;
using SetUp = ExhibitSetUp;

// A list of its own, separate from the cloudCode values in kMuseumBranches, so a code may stand
// here without a branch; StorageFolderOf then falls back to upper case. No row of kMarkers carries
// mx or gy, so a marker name with either code gets the defaults of the exact-name lookups.
constexpr const char* kCloudCodes[] = {"bs", "hd", "jj", "kc", "mx", "pk", "sg", "gy"};

// "m-jj10" is printed without its second hyphen and matches only that exact text.
constexpr MuseumMarker kMarkers[] = {
    {"m-bs-03", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-04", 12, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-bs-05", 8, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-bs-08", 13, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-09", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-bs-10", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-11", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-14", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-17", 50, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-18", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-bs-19", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-20", 20, true, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-bs-21", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-bs-25", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-hd-81", 10, false, SetUp::Untouched, Tap::None, Behaviour::ByBranch},
    {"m-hd-82", 1, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-hd-85", 1, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-hd-87", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-hd-88", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-hd-90", 1, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-hd-94", 1, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-hd-95", 1, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-hd-96", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-hd-99", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-hd-102", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-hd-103", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-hd-109", 20, false, SetUp::Common, Tap::Default, Behaviour::Never},
    {"m-jj-00", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-jj-01", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-02", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-04", 15, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-06", 14, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-08", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-09", 14, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj10", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-12", 8, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-jj-14", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-15", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-16", 16, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-19", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-jj-20", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-21", 16, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-26", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-29", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-30", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-35", 10, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-jj-36", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-46", 10, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-jj-47", 30, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-49", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-50", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-53", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-54", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-55", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-jj-57", 12, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-jj-58", 8, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-jj-59", 12, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-60", 15, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-61", 11, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-jj-63", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-jj-66", 15, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-jj-71", 12, false, SetUp::Untouched, Tap::None, Behaviour::ByBranch},
    {"m-jj-72", 14, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-00", 20, false, SetUp::Edits, Tap::None, Behaviour::Always},
    {"m-kc-12", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-kc-13", 20, false, SetUp::Edits, Tap::None, Behaviour::Always},
    {"m-kc-14", 10, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-15", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-kc-17", 8, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-kc-18", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-kc-19", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-kc-20", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-kc-21", 20, false, SetUp::Edits, Tap::None, Behaviour::Always},
    {"m-kc-22", 1, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-kc-24", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-kc-25", 20, false, SetUp::Edits, Tap::None, Behaviour::Always},
    {"m-kc-26", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-27", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-28", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-29", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-30", 11, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-31", 8, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-32", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-33", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-34", 11, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-35", 8, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-36", 10, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-37", 10, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-38", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-39", 3, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-40", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-41", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-kc-42", 20, true, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-pk-02", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-pk-06", 13, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-pk-12", 16, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-pk-14", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-pk-19", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-pk-20", 40, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-pk-22", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-pk-23", 15, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-pk-24", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-pk-25", 20, false, SetUp::Behaviour, Tap::None, Behaviour::ByBranch},
    {"m-pk-32", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-sg-06", 8, false, SetUp::Common, Tap::None, Behaviour::ByBranch},
    {"m-sg-57", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-sg-58", 1, false, SetUp::EditsOnly, Tap::Turtle, Behaviour::ByBranch},
    {"m-sg-59", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-sg-60", 20, false, SetUp::EditsOnly, Tap::None, Behaviour::ByBranch},
    {"m-sg-61", 20, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-sg-62", 20, false, SetUp::Common, Tap::Butterfly, Behaviour::ByBranch},
    {"m-sg-64", 20, false, SetUp::Common, Tap::Screen, Behaviour::ByBranch},
    {"m-sg-65", 20, false, SetUp::Edits, Tap::Dragon, Behaviour::ByBranch},
    {"m-sg-66", 20, false, SetUp::Behaviour, Tap::Balloons, Behaviour::ByBranch},
    {"m-sg-67", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-sg-68", 8, false, SetUp::Behaviour, Tap::Coins, Behaviour::ByBranch},
    {"m-sg-72", 20, false, SetUp::Untouched, Tap::None, Behaviour::ByBranch},
    {"m-sg-73", 1, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
    {"m-sg-74", 8, false, SetUp::Untouched, Tap::None, Behaviour::ByBranch},
    {"m-sg-75", 10, false, SetUp::Untouched, Tap::None, Behaviour::ByBranch},
    {"m-sg-76", 10, false, SetUp::Edits, Tap::None, Behaviour::ByBranch},
};

using On = EditOn;
using Pick = EditPick;
using Part = EditPart;
using Op = EditOp;

// The rows that recolour m-kc-00's "Plane" and "Plane (1)" name it twice, as the shader to set and
// again in the last field, the condition. The rows that move "Plane" or switch off "Plane (2)"
// leave that field out and so do not depend on it. The m-sg-73 row spells the same path as a
// literal of its own, so a renamed shader has to be changed in both places.
constexpr const char* kShadow =
    "KADRO/AR/ARShadow_Fixed";  // m-kc-00's planes change only when the app has it

// The set-ups that are only edits, by marker. A row's value is a number, a colour or a vector; axes limits
// a position to some of its axes.
constexpr ExhibitEdit kExhibitEdits[] = {
    // ---- Busan ----
    {"m-bs-03", On::Android, "Plane002", Pick::Each, Part::SkinnedMaterials, Op::Shader,
     "Unlit/Transparent_Culloff"},
    {"m-bs-03", On::Android, "*", Pick::Each, Part::Object, Op::Log, "m-bs-03 reassign standard shader"},
    {"m-bs-08", On::Both, "", Pick::Each, Part::Object, Op::Scale, "", {0.9f, 0.9f, 0.9f}},
    {"m-bs-08", On::Both, "Waterfall (4)/Water_Base_Mist", Pick::Each, Part::Object, Op::Active, "", {0}},
    {"m-bs-08",
     On::Both,
     "Particle_Set",
     Pick::Each,
     Part::Object,
     Op::Position,
     "",
     {0.02f},
     "",
     "",
     kEditX},
    {"m-bs-08",
     On::Both,
     "Waterfall (5)",
     Pick::Each,
     Part::Object,
     Op::Position,
     "",
     {0, 0, -0.36f},
     "",
     "",
     kEditZ},
    {"m-bs-08",
     On::Both,
     "Waterfall (6)",
     Pick::Each,
     Part::Object,
     Op::Position,
     "",
     {0, 0, -0.36f},
     "",
     "",
     kEditZ},
    {"m-bs-10", On::Both, "Cube", Pick::Each, Part::Renderer, Op::ReceiveShadows, "", {0}},
    {"m-bs-10", On::Both, "alpha", Pick::Each, Part::Renderer, Op::ReceiveShadows, "", {0}},
    {"m-bs-10", On::Both, "Object001", Pick::Each, Part::Renderer, Op::ReceiveShadows, "", {0}},
    {"m-bs-10", On::Both, "Object002", Pick::Each, Part::Renderer, Op::ReceiveShadows, "", {0}},
    {"m-bs-10", On::Both, "Object003", Pick::Each, Part::Renderer, Op::ReceiveShadows, "", {0}},
    {"m-bs-11", On::Android, "wing", Pick::First, Part::SkinnedMaterial, Op::Tag, "RenderType", {}, "Fade"},
    {"m-bs-11",
     On::Android,
     "wing",
     Pick::First,
     Part::SkinnedMaterial,
     Op::Int,
     "_SmoothnessTextureChannel",
     {0}},
    {"m-bs-14", On::Both, "shadowPlane", Pick::Each, Part::MeshRenderer, Op::ReceiveShadows, "", {0}},
    {"m-bs-17", On::Both, "", Pick::Each, Part::SubtreeParticleSystems, Op::SpeedModifier, "", {2}},
    {"m-bs-17", On::Both, "_Splash_Drops", Pick::Each, Part::ParticleSystem, Op::StartSizeTimes, "", {2}},
    {"m-bs-19", On::Ios, "background", Pick::Each, Part::Material, Op::RenderQueue, "", {3000}},
    {"m-bs-19", On::Ios, "box", Pick::Each, Part::Material, Op::RenderQueue, "", {1990}},
    {"m-bs-19", On::Ios, "mask", Pick::Each, Part::Material, Op::RenderQueue, "", {1990}},
    {"m-bs-20", On::Both, "Quad", Pick::Each, Part::Renderer, Op::ReceiveShadows, "", {0}},
    {"m-bs-20", On::Both, "star", Pick::Each, Part::Object, Op::Active, "", {0}},
    // ---- Seoul ----
    {"m-hd-102", On::Ios, "Particle System", Pick::Each, Part::SubtreeMaterials, Op::RenderQueue, "", {3700}},
    // ---- Jeju ----
    {"m-jj-00", On::Both, "obj_Set", Pick::Each, Part::Object, Op::Position, "", {-0.303f, 0, -0.418f}},
    {"m-jj-00", On::Both, "obj_Set", Pick::Each, Part::Object, Op::Scale, "", {0.4f, 0.4f, 0.4f}},
    {"m-jj-00",
     On::Both,
     "shadowPlane",
     Pick::Each,
     Part::Object,
     Op::Position,
     "",
     {0, 0, -1.378f},
     "",
     "",
     kEditZ},
    {"m-jj-00", On::Both, "shadowPlane", Pick::Each, Part::MeshRenderer, Op::ReceiveShadows, "", {0}},
    {"m-jj-00", On::Both, "particle_Set", Pick::First, Part::Object, Op::Position, "", {-0.303f, 0, -0.369f}},
    {"m-jj-00", On::Both, "particle_Set", Pick::First, Part::Object, Op::Scale, "", {0.4f, 0.4f, 0.4f}},
    {"m-jj-12",
     On::Both,
     "b_Pivot",
     Pick::First,
     Part::SubtreeParticleMaterials,
     Op::Shader,
     "Unlit/Transparent",
     {},
     "",
     "Legacy Shaders/Particles/Additive"},
    {"m-jj-55",
     On::Both,
     "Particle System",
     Pick::Each,
     Part::Object,
     Op::Position,
     "",
     {0.0105f, 0.0031f, 0.1935f}},
    {"m-jj-55",
     On::Both,
     "Particle System",
     Pick::Each,
     Part::Object,
     Op::Euler,
     "",
     {7.427f, 1.914f, -26.773f}},
    {"m-jj-55", On::Both, "Particle System", Pick::Each, Part::Object, Op::Scale, "", {0.4f, 0.4f, 0.4f}},
    {"m-jj-57", On::Both, "Particle System", Pick::Each, Part::ParticleRenderer, Op::SortingOrder, "", {-1}},
    {"m-jj-58", On::Both, "body", Pick::Each, Part::Material, Op::Shader, "Mobile/Unlit (Supports Lightmap)"},
    {"m-jj-58", On::Both, "skirt", Pick::Each, Part::Material, Op::Shader,
     "Mobile/Unlit (Supports Lightmap)"},
    {"m-jj-63",
     On::Both,
     "Particle System (1)",
     Pick::First,
     Part::Object,
     Op::Position,
     "",
     {1.03f, 0.5f, 0.1f}},
    {"m-jj-63",
     On::Both,
     "Particle System (1)",
     Pick::First,
     Part::Object,
     Op::WorldEuler,
     "",
     {156.6f, -78.533f, 75.374f}},
    {"m-jj-63", On::Both, "Particle System (1)", Pick::First, Part::Object, Op::Scale, "", {1, 1, 1}},
    {"m-jj-66", On::Ios, "trail", Pick::ContainingWithInactive, Part::Material, Op::Shader,
     "KADRO/Particle/Additive"},
    // ---- Kimcheon ----
    {"m-kc-00", On::Both, "LOD", Pick::Containing, Part::Object, Op::Layer, "", {0}},
    {"m-kc-00", On::Both, "Plane (2)", Pick::Each, Part::Object, Op::Active, "", {0}},
    {"m-kc-00",
     On::Both,
     "Plane (1)",
     Pick::Each,
     Part::Material,
     Op::Shader,
     kShadow,
     {},
     "",
     "",
     kEditXYZ,
     kShadow},
    {"m-kc-00",
     On::Both,
     "Plane (1)",
     Pick::Each,
     Part::Material,
     Op::Float,
     "Opacity",
     {0.5f},
     "",
     "",
     kEditXYZ,
     kShadow},
    {"m-kc-00",
     On::Both,
     "Plane (1)",
     Pick::Each,
     Part::Material,
     Op::RenderQueue,
     "",
     {2000},
     "",
     "",
     kEditXYZ,
     kShadow},
    {"m-kc-00",
     On::Both,
     "Plane",
     Pick::Each,
     Part::Object,
     Op::Position,
     "",
     {0, 0, -0.25f},
     "",
     "",
     kEditZ},
    {"m-kc-00",
     On::Both,
     "Plane",
     Pick::Each,
     Part::Material,
     Op::Shader,
     kShadow,
     {},
     "",
     "",
     kEditXYZ,
     kShadow},
    {"m-kc-00",
     On::Both,
     "Plane",
     Pick::Each,
     Part::Material,
     Op::Float,
     "Opacity",
     {0.5f},
     "",
     "",
     kEditXYZ,
     kShadow},
    {"m-kc-00",
     On::Both,
     "Plane",
     Pick::Each,
     Part::Material,
     Op::RenderQueue,
     "",
     {2000},
     "",
     "",
     kEditXYZ,
     kShadow},
    {"m-kc-12", On::Ios, "Flowers 1", Pick::Each, Part::Object, Op::Position, "", {0.15f, 0, 0.585f}},
    {"m-kc-12", On::Ios, "Flowers 2", Pick::Each, Part::Object, Op::Position, "", {-1.203f, -0.082f, 1.11f}},
    {"m-kc-13", On::Both, "LAMP", Pick::Each, Part::Object, Op::Position, "", {0, -0.7f, 0}},
    {"m-kc-13",
     On::Both,
     "Depthmask",
     Pick::Each,
     Part::Object,
     Op::Position,
     "",
     {0, 0, -0.71f},
     "",
     "",
     kEditZ},
    {"m-kc-15",
     On::Ios,
     "",
     Pick::Each,
     Part::SubtreeParticleMaterial,
     Op::Shader,
     "KADRO/Particles/New Standard Unlit",
     {},
     "",
     "Particles/Standard Unlit"},
    {"m-kc-18",
     On::Ios,
     "",
     Pick::Each,
     Part::SubtreeParticleMaterial,
     Op::Shader,
     "KADRO/Particles/New Standard Unlit",
     {},
     "",
     "Particles/Standard Unlit"},
    {"m-kc-18",
     On::Ios,
     "",
     Pick::Each,
     Part::SubtreeParticleMaterial,
     Op::Shader,
     "Standard",
     {},
     "",
     "Legacy Shaders/Particles/Additive"},
    {"m-kc-19",
     On::Ios,
     "",
     Pick::Each,
     Part::SubtreeParticleMaterial,
     Op::Shader,
     "KADRO/Particles/New Standard Unlit",
     {},
     "",
     "Particles/Standard Unlit"},
    {"m-kc-21", On::Both, "P_Set", Pick::First, Part::Subtree, Op::LayerNamed, "Default"},
    {"m-kc-24",
     On::Ios,
     "Quad",
     Pick::Containing,
     Part::Material,
     Op::RenderQueue,
     "",
     {1999},
     "",
     "DepthMask"},
    {"m-kc-25", On::Both, "ParticleParents", Pick::Each, Part::Subtree, Op::Layer, "", {0}},
    {"m-kc-25",
     On::Both,
     "ParticleParents",
     Pick::Each,
     Part::SubtreeParticleMaterial,
     Op::RenderQueue,
     "",
     {3000}},
    // ---- Phuket ----
    {"m-pk-14", On::Both, "shadowPlane", Pick::Each, Part::MeshRenderer, Op::ReceiveShadows, "", {0}},
    {"m-pk-24", On::Android, "wing", Pick::Each, Part::SkinnedMaterial, Op::Shader, "Standard_CullOff"},
    {"m-pk-24", On::Android, "wing", Pick::Each, Part::SkinnedMaterial, Op::RenderQueue, "", {3000}},
    {"m-pk-24", On::Android, "body", Pick::Each, Part::Material, Op::Shader, "Standard_CullOff"},
    {"m-pk-24", On::Android, "body", Pick::Each, Part::Material, Op::RenderQueue, "", {3000}},
    {"m-pk-24", On::Android, "Object001", Pick::Each, Part::Material, Op::Shader, "Standard_CullOff"},
    {"m-pk-24", On::Android, "Object001", Pick::Each, Part::Material, Op::RenderQueue, "", {3000}},
    {"m-pk-24", On::Android, "Object002", Pick::Each, Part::Material, Op::Shader, "Standard_CullOff"},
    {"m-pk-24", On::Android, "Object002", Pick::Each, Part::Material, Op::RenderQueue, "", {3000}},
    {"m-pk-32", On::Ios, "Plane", Pick::Each, Part::Material, Op::RenderQueue, "", {1999}},
    {"m-pk-32", On::Ios, "img1", Pick::Each, Part::Material, Op::RenderQueue, "", {2000}},
    {"m-pk-32", On::Ios, "img3", Pick::Each, Part::Material, Op::RenderQueue, "", {2001}},
    // ---- Singapore ----
    {"m-sg-57", On::Ios, "Directional Light", Pick::Each, Part::Object, Op::Euler, "", {0, 0, 0}},
    {"m-sg-58",
     On::Android,
     "",
     Pick::Each,
     Part::SubtreeMaterials,
     Op::Vector,
     "_FogColor",
     {0, 0, 0, 0},
     "",
     "KADRO/Stencil/Whale_Depth_Color"},
    {"m-sg-58", On::Android, "Mask", Pick::Containing, Part::ObjectWithRenderer, Op::ScaleBy, "", {2, 4, 1}},
    {"m-sg-58", On::Android, "BG", Pick::Each, Part::Object, Op::AddCopy, "DepthMaskCube_msg58"},
    {"m-sg-58", On::Ios, "Fish", Pick::Each, Part::SubtreeParticleMaterials, Op::Shader,
     "Unlit/Transparent_Culloff_IOS"},
    {"m-sg-58", On::Ios, "Fish", Pick::Each, Part::SubtreeParticleMaterials, Op::RenderQueue, "", {2000}},
    {"m-sg-58", On::Ios, "Light_Ray", Pick::Each, Part::SubtreeParticleMaterials, Op::Shader,
     "KADRO/Stencil/Particle_LightRay_Fix"},
    {"m-sg-58",
     On::Ios,
     "Light_Ray",
     Pick::Each,
     Part::SubtreeParticleMaterials,
     Op::CopyTexture,
     "_MainTex",
     {},
     "_Texture"},
    {"m-sg-58",
     On::Ios,
     "Light_Ray",
     Pick::Each,
     Part::SubtreeParticleMaterials,
     Op::ColorTimes,
     "_Color",
     {0.15f}},
    {"m-sg-58",
     On::Ios,
     "Light_Ray",
     Pick::Each,
     Part::SubtreeParticleMaterials,
     Op::RenderQueue,
     "",
     {3100}},
    {"m-sg-58", On::Ios, "AR_Shadow (1)", Pick::Each, Part::Object, Op::Active, "", {0}},
    {"m-sg-58", On::Ios, "AR_Shadow (1)", Pick::Each, Part::Object, Op::Stop},
    {"m-sg-58", On::Ios, "BG", Pick::Each, Part::Object, Op::AddCopy, "DepthMaskCube_msg58"},
    {"m-sg-59", On::Both, "", Pick::Each, Part::WholeSubtree, Op::LayerNamed, "Default"},
    {"m-sg-60", On::Both, "fish_3D", Pick::Each, Part::SkinnedRenderer, Op::Offscreen, "", {1}},
    {"m-sg-60", On::Both, "Objs", Pick::Each, Part::Object, Op::AddCopy, "DepthMaskCube_msg60"},
    {"m-sg-60", On::Ios, "Fish", Pick::Each, Part::SubtreeParticleMaterials, Op::Shader,
     "Unlit/Transparent_Culloff_IOS"},
    {"m-sg-60", On::Ios, "Fish (1)", Pick::Each, Part::SubtreeParticleMaterials, Op::Shader,
     "Unlit/Transparent_Culloff_IOS"},
    {"m-sg-60", On::Ios, "hair", Pick::Each, Part::Material, Op::RenderQueue, "", {3000}},
    {"m-sg-60", On::Ios, "body", Pick::Each, Part::SecondMaterial, Op::Float, "_Smoothness", {0}},
    {"m-sg-61", On::Both, "Trees", Pick::Each, Part::Subtree, Op::Layer, "", {0}},
    {"m-sg-61",
     On::Both,
     "water_Set 1",
     Pick::Each,
     Part::SubtreeParticleMaterial,
     Op::Color,
     "_EmissionColor",
     {0.35f, 0.65f, 0.82f, 1}},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::Shader,
     "KADRO/Particles/New Standard Unlit"},
    {"m-sg-65",
     On::Ios,
     "Shape001",
     Pick::EachWithInactive,
     Part::Material,
     Op::Tag,
     "RenderType",
     {},
     "Transparent"},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::Float, "_BlendOp", {0}},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::Float, "_SrcBlend", {5}},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::Float, "_DstBlend", {1}},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::Float, "_ZWrite", {0}},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::KeywordOff, "_ALPHATEST_ON"},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::KeywordOn, "_ALPHABLEND_ON"},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::KeywordOff,
     "_ALPHAPREMULTIPLY_ON"},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::KeywordOff,
     "_ALPHAMODULATE_ON"},
    {"m-sg-65", On::Ios, "Shape001", Pick::EachWithInactive, Part::Material, Op::RenderQueue, "", {3000}},
    {"m-sg-65",
     On::Ios,
     "Shape001",
     Pick::EachWithInactive,
     Part::Material,
     Op::Color,
     "_Color",
     {0, 2.3f, 14, 1}},
    {"m-sg-65", On::Ios, "Splashes", Pick::EachWithInactive, Part::Renderer, Op::Enabled, "", {0}},
    {"m-sg-65", On::Ios, "Directional Light", Pick::EachWithInactive, Part::Object, Op::Active, "", {1}},
    {"m-sg-65",
     On::Ios,
     "dragon_rig_fin:Dragon_Body3",
     Pick::EachWithInactive,
     Part::Material,
     Op::Float,
     "_AddColor",
     {0.7f}},
    {"m-sg-65", On::Ios, "Rock_L", Pick::EachWithInactive, Part::Material, Op::Shader,
     "KADRO/PBR/PBR_Depth_Mask_Fixed"},
    {"m-sg-65", On::Ios, "Rock_R", Pick::EachWithInactive, Part::Material, Op::Shader,
     "KADRO/PBR/PBR_Depth_Mask_Fixed"},
    {"m-sg-67", On::Ios, "ARShadow", Pick::Each, Part::Object, Op::Active, "", {0}},
    {"m-sg-67", On::Ios, "CupUnderMilk", Pick::Each, Part::SubtreeRenderers, Op::Enabled, "", {0}},
    {"m-sg-67", On::Ios, "CupUnderMilk2", Pick::Each, Part::SubtreeRenderers, Op::Enabled, "", {0}},
    {"m-sg-73", On::Ios, "ARShadow", Pick::Each, Part::Material, Op::Shader, "KADRO/AR/ARShadow_Fixed"},
    {"m-sg-73", On::Ios, "ARShadow", Pick::Each, Part::Material, Op::RenderQueue, "", {1999}},
    {"m-sg-76", On::Ios, "Particle System", Pick::Each, Part::SubtreeMaterials, Op::RenderQueue, "", {3700}},
};

// Plain substring test: case matters and the position does not. An empty part is found in any
// text, so a branch with an empty code would match every name and, in BranchOf, hide the branches
// after it.
bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Removes what in a single pass from left to right and returns a copy. Text that only comes
// together through a removal is kept: "aabb" without "ab" gives "ab", because the search goes on
// from the cut and never looks back. The argument what must not be empty: an empty text is found
// at the same place again and erases nothing, so the loop would not end.
std::string WithoutEvery(std::string_view text, std::string_view what) {
    std::string out(text);
    // The search resumes at the same index, not after it, because the erase has moved the
    // following text down to at. Two copies in a row are thus both removed: "xxabab" without "ab"
    // is cut at 2, then at 2 again, and leaves "xx".
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at))
        out.erase(at, what.size());
    return out;
}

// Decides for a branch whose exhibits go by number: the asset name without the branch's marker
// code has to be a whole decimal number that is under below or listed in numbers. If the code were
// "m-kc-" and below 20, "m-kc-07" would leave "07", read as 7, and pass; "m-kc-30" would pass only
// with 30 in numbers. Any other rest, such as "07_b" or nothing at all, gives false.
bool NumberedRule(const MuseumBranch& branch, std::string_view assetName) {
    // The caller picked the branch by its cloudCode, but markerCode is what is cut away here. An
    // asset name that holds the first and not the second keeps all its letters, fails to parse and
    // so has no behaviour.
    const std::string rest = WithoutEvery(assetName, branch.markerCode);
    // The empty test has to come first, since front() on an empty string is undefined. An empty
    // rest passes this line and is turned down below, where from_chars finds no digits.
    if (!rest.empty() && rest.front() == '+') return false;  // not a decimal integer to the parser either
    int n = 0;
    const char* last = rest.data() + rest.size();
    // from_chars skips no blanks and ignores the locale, but takes leading zeros and a minus sign.
    // A rest of "-06" is therefore read as -6, which lies under any positive below; whether the
    // hyphen belongs to markerCode thus decides what number is compared.
    auto [end, error] = std::from_chars(rest.data(), last, n);
    // Both tests are needed. The error covers a rest without digits and a number too large for
    // int; the end pointer covers text after the digits, as in "12a", where the parser reads 12
    // without an error and stops at the "a".
    if (error != std::errc() || end != last) return false;
    // The limit itself is outside: with below at 20, 19 passes and 20 has to be in numbers. The
    // list serves the single numbers at or above the limit, as a smaller one has already passed.
    return n < branch.below ||
           std::find(branch.numbers.begin(), branch.numbers.end(), n) != branch.numbers.end();
}

}  // namespace

// The position of a branch in this span is the index that Branch() takes and BranchOf() returns,
// so reordering kMuseumBranches changes the meaning of any index kept from before. The order also
// decides which branch wins when a name contains the codes of two.
std::span<const MuseumBranch> Museum::Branches() {
    return kMuseumBranches;
}

// An index out of range gives nullptr, and that includes the -1 with which BranchOf() reports a
// marker without a branch. The two can therefore be chained, as long as the caller tests the
// pointer. It points into the table and is not the caller's to free.
const MuseumBranch* Museum::Branch(int index) {
    return index >= 0 && index < BranchCount() ? &kMuseumBranches[index] : nullptr;
}

// The codes come in the order of the array. Each can be given to StorageFolderOf(), which has an
// answer whether or not a branch uses the code.
std::span<const char* const> Museum::CloudCodes() {
    return kCloudCodes;
}

// Turns a cloud code into the name of its storage folder. A branch with exactly this code supplies
// its own folder name, which need not resemble the code; otherwise the code in capitals is used,
// so "gy" would become "GY" if no branch claimed it. The comparison is case-sensitive, so "BS" is
// not taken for "bs" and goes to the fallback. An unknown code is not reported as an error.
std::string Museum::StorageFolderOf(std::string_view cloudCode) {
    for (const MuseumBranch& branch : kMuseumBranches) {
        if (cloudCode == branch.cloudCode) return branch.storageFolder;
    }
    std::string folder(cloudCode);
    // The cast to unsigned char is required: toupper is undefined for a negative value other than
    // EOF, and a char outside ASCII can be negative where char is signed. Digits and hyphens come
    // back unchanged.
    for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return folder;
}

// The whole table, common markers included. Its rows are the markers that have something recorded
// about them; a name that is absent is still answered by the lookups below with their defaults.
std::span<const MuseumMarker> Museum::Markers() {
    return kMarkers;
}

// The exact-name lookup behind PrintedScale, TapHandlerOf, SetUpOf and the common test in
// BranchOf. Spelling counts to the character: "m-bs-3" does not find "m-bs-03", and "m-jj-10" does
// not find "m-jj10". If a name were listed twice, the first row would win. The result is nullptr
// for an unlisted name, which each caller turns into its own default, and otherwise points into
// the constant table.
const MuseumMarker* Museum::Marker(std::string_view name) {
    for (const MuseumMarker& marker : kMarkers) {
        if (name == marker.name) return &marker;
    }
    return nullptr;
}

// Returns the index of the first branch whose marker code occurs in the name, or -1. That -1 has
// two meanings, a marker shared by the branches or a name that fits none; a caller that must tell
// them apart has to look at Marker(name)->common.
int Museum::BranchOf(std::string_view markerName) {
    // This has to come before the search, because a common marker's name carries a branch's
    // letters too: "m-kc-26" would otherwise be counted to a branch whose code it contains. The
    // test needs the exact name, so a longer name such as "m-kc-26_b" has no row and goes on to
    // the search. An unlisted name gives a null marker, which the && tests before it reads common.
    if (const MuseumMarker* marker = Marker(markerName); marker && marker->common) return -1;
    for (int i = 0; i < BranchCount(); ++i) {
        if (Contains(markerName, kMuseumBranches[i].markerCode)) return i;
    }
    return -1;
}

// For example, "m-bs-17" gives 50 from its row, while a name without a row gives kDefaultScale. A
// new marker therefore needs a row as soon as its scale differs from the default, even if nothing
// else about it is special.
int Museum::PrintedScale(std::string_view markerName) {
    const MuseumMarker* marker = Marker(markerName);
    return marker ? marker->printedScale : kDefaultScale;
}

// None stands for two cases, a listed marker without a handler and a name that is not listed. It
// does not mean that the marker cannot be tapped: a branch may make all its markers tappable,
// which only IsTappable() takes into account.
TapHandler Museum::TapHandlerOf(std::string_view markerName) {
    const MuseumMarker* marker = Marker(markerName);
    return marker ? marker->tap : TapHandler::None;
}

// Tappable through the branch or through a handler of its own. The branch is matched by
// containment, so unlisted names count as well, and the common flag is not looked at: a shared
// marker such as "m-kc-26" follows the branch whose code it contains, although BranchOf() returns
// -1 for it. "m-sg-58" is tappable whatever its branch says, because its row names a handler.
bool Museum::IsTappable(std::string_view markerName) {
    for (const MuseumBranch& branch : kMuseumBranches) {
        if (branch.everyMarkerTappable && Contains(markerName, branch.markerCode)) return true;
    }
    return TapHandlerOf(markerName) != TapHandler::None;
}

// Settles the question in order of strength: a marker marked Always, then one marked Never, then a
// numbered branch, then a branch without behaviours; a name that none of these touches has
// behaviours. "m-kc-13" thus returns true before any branch rule is read, and "m-hd-109" returns
// false even if its branch would allow it.
bool Museum::HasExhibitBehaviour(std::string_view assetName) {
    // Exceptions are matched by containment, like the branch codes.
    for (const MuseumMarker& marker : kMarkers) {
        // Containment lets an asset name with extra text count as its marker, as in "m-kc-25_b".
        // It also lets a longer number match, so an asset "m-kc-130" would be taken for "m-kc-13";
        // keep this in mind when numbers grow to three digits.
        if (marker.exhibit == ExhibitException::Always && Contains(assetName, marker.name)) return true;
    }
    // A second pass rather than a second test in the first loop, so that an Always match wins over
    // a Never match wherever the two rows stand in the table.
    for (const MuseumMarker& marker : kMarkers) {
        if (marker.exhibit == ExhibitException::Never && Contains(assetName, marker.name)) return false;
    }
    // A numbered branch's code decides over a branch without behaviours.
    bool none = false;
    for (const MuseumBranch& branch : kMuseumBranches) {
        // Here the branch is found by cloudCode, while BranchOf() and IsTappable() use markerCode,
        // so the same name can be given to different branches if the two codes of a branch differ.
        // The code may occur anywhere in the asset name.
        if (!Contains(assetName, branch.cloudCode)) continue;
        // The first numbered branch that matches has the last word, including its false for a name
        // that does not end up as a number. Later branches are not asked.
        if (branch.exhibitRule == ExhibitRule::Numbered) return NumberedRule(branch, assetName);
        // Only remembered, not returned, because a numbered branch further down the table may
        // match the same name and has to be heard first. Returning false here would make the
        // answer depend on the order of the branches.
        if (branch.exhibitRule == ExhibitRule::None) none = true;
    }
    // Reached when no numbered branch matched. A name that fits no branch at all also arrives here
    // with none still false and so counts as having behaviours.
    return !none;
}

// An unlisted marker is set up like a row that says Common. The rows marked Edits or EditsOnly are
// exactly the markers that have rows in kExhibitEdits; nothing checks this, so giving a marker its
// first edit, or taking away its last, means changing both tables.
ExhibitSetUp Museum::SetUpOf(std::string_view markerName) {
    const MuseumMarker* marker = Marker(markerName);
    return marker ? marker->setUp : ExhibitSetUp::Common;
}

// All edits of all markers in table order. ExhibitEditsOf() cuts its answer out of this same
// array, so both refer to the same rows and copy nothing.
std::span<const ExhibitEdit> Museum::ExhibitEdits() {
    return kExhibitEdits;
}

// Returns the marker's rows as one slice of the table, in table order. This works only while the
// rows of a marker stand next to each other: the slice ends at the first row of another marker,
// and a row added further down would be left out without notice. "m-kc-12" gives its two flower
// rows. The name has to match exactly, so "m-kc-1" gives nothing.
std::span<const ExhibitEdit> Museum::ExhibitEditsOf(std::string_view markerName) {
    const ExhibitEdit* begin = std::begin(kExhibitEdits);
    const ExhibitEdit* end = std::end(kExhibitEdits);
    // markerName is a string_view, so this compares the characters and not the addresses of two
    // literals.
    const auto mine = [&](const ExhibitEdit& edit) { return markerName == edit.marker; };
    const ExhibitEdit* first = std::find_if(begin, end, mine);
    // The search starts at first, not at begin, where the row of another marker would end it at
    // once. For a marker without edits first is already end, this returns end too, and the span
    // below has length zero, so callers can loop over it without a special case.
    const ExhibitEdit* last = std::find_if_not(first, end, mine);
    return {first, static_cast<std::size_t>(last - first)};
}

}  // namespace vellora
