#pragma once
// Museum: the one description of the museum as data. Per branch (in region index order): its scene group,
// marker code, cloud code and storage folder, title and confirmation keys, the stored (country, region)
// pair and its exhibit behaviour rule; per marker: its printed scale, whether every branch shows it, whether
// it has an exhibit class of its own, its tap handler and any exception to its branch's behaviour rule;
// per exhibit: its set-up's edits (object path -> shader, queue, properties, position, scale, activity,
// layer, renderer settings), which the exhibits that are only data run as they stand. The guide's tables
// (routing, scales, cloud folders, the branch menu, the exhibit dispatch, interactions, the exhibit
// set-ups) and vellora-content's sample bundles are read from here.
//
// Thread safety: constant data, readable from any thread.

#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "core/Constants.h"

namespace vellora {

// Which spawned content of a branch gets an exhibit behaviour (the AR controller's rule).
enum class ExhibitRule {
    All,       // every name
    None,      // no name, unless its marker says Always
    Numbered,  // names whose number (the name without the marker code) is below `below` or in `numbers`
};

struct MuseumBranch {
    const char* groupName;      // the scene group under the registry
    const char* markerCode;     // routing: the first branch whose code a marker name contains
    const char* cloudCode;      // the region code of asset names in the cloud
    const char* storageFolder;  // the cloud folder of that code
    const char* titleKey;       // localization key of the branch's name
    const char* confirmKey;     // localization key of the confirmation question
    int country, region;        // the stored pair (VelloraCommonSettings)
    bool everyMarkerTappable;   // all its markers' content gets the interaction component
    ExhibitRule exhibitRule;
    int below = 0;
    std::array<int, 6> numbers{};
};

// The marker's own tap handler (ObjectInteraction); None: the marker's content has no interaction of its
// own (its branch may still give it the default one).
enum class TapHandler { None, Default, Turtle, Butterfly, Screen, Dragon, Balloons, Coins };
// An exception to the branch's exhibit behaviour rule.
enum class ExhibitException { ByBranch, Always, Never };

// What the marker's exhibit set-up is. All but Common dispatch to ArContent_<name without hyphens>.
enum class ExhibitSetUp {
    Common,     // ArContent_Common: the shader pass only
    Edits,      // the shader pass, then the marker's edits (Museum::ExhibitEditsOf) for the platform
    EditsOnly,  // the marker's edits without the shader pass
    Untouched,  // its SetContent does nothing
    Behaviour,  // a class of its own: more than edits (running steps, counting, copies, reparenting)
};

struct MuseumMarker {
    const char* name;
    int printedScale;  // the image target's scale
    bool common;       // shown whatever branch is chosen (the common group)
    ExhibitSetUp setUp;
    TapHandler tap;
    ExhibitException exhibit;

    constexpr bool exhibitClass() const { return setUp != ExhibitSetUp::Common; }
};

// One edit of an exhibit's set-up. The set-up walks the content root and its active descendants
// depth-first, root first (a snapshot taken before any edit), and on each object runs, in table order,
// the edits whose path names it.
enum class EditOn { Both, Android, Ios };
enum class EditPick {
    Each,              // every object of exactly that name
    First,             // the first of that name only
    Containing,        // every object whose name contains the path
    EachWithInactive,  // as Each and Containing, inactive objects included
    ContainingWithInactive,
};
// What of the picked object the edit changes; "its material" is the renderer's own first material.
enum class EditPart {
    Object,                    // the object itself: transform, activity, layer; Log, Stop
    ObjectWithRenderer,        // as Object, only when the object has a renderer
    Subtree,                   // the object and each active object of its subtree
    WholeSubtree,              // the object and every object of its subtree, inactive ones included
    Renderer,                  // its renderer
    MeshRenderer,              // its mesh renderer
    ParticleRenderer,          // its particle renderer
    SubtreeRenderers,          // every active renderer of its subtree
    Material,                  // its renderer's material
    SkinnedMaterial,           // its skinned mesh renderer's material
    SkinnedMaterials,          // every material of its skinned mesh renderer
    SubtreeMaterials,          // the material of every active renderer of its subtree
    SubtreeParticleMaterial,   // the material of every active particle renderer of its subtree
    SubtreeParticleMaterials,  // every material of every active particle renderer of its subtree
    ParticleSystem,            // its particle system
    SubtreeParticleSystems,    // every active particle system of its subtree
    SkinnedRenderer,           // its skinned mesh renderer
    SecondMaterial,            // its renderer's second material, when it has one
};
enum class EditOp {
    Shader,          // name: the app's shader (a name it lacks leaves the material alone)
    RenderQueue,     // value[0]
    Float,           // name = value[0]
    Int,             // name = value[0]
    Color,           // name = value
    Tag,             // override tag name = text
    KeywordOn,       // name
    KeywordOff,      // name
    Position,        // local position: the axes in `axes` from value, the others kept
    Scale,           // local scale = value
    Euler,           // local Euler angles = value
    WorldEuler,      // world Euler angles = value
    Active,          // value[0] != 0
    Layer,           // value[0]
    LayerNamed,      // the layer named name
    ReceiveShadows,  // value[0] != 0
    Enabled,         // the renderer enabled: value[0] != 0
    SortingOrder,    // value[0]
    Log,             // logs name
    SpeedModifier,   // the velocity-over-lifetime speed modifier = the constant value[0], where enabled
    StartSizeTimes,  // both start-size constants times value[0] (the curve's mode kept)
    Offscreen,       // a skinned renderer keeps updating off screen: value[0] != 0
    AddCopy,         // a copy of the object packaged with the app named name, as the object's child
    Vector,          // name = value
    CopyTexture,     // the texture name = the material's texture text
    ColorTimes,      // every component of the colour name times value[0]
    ScaleBy,         // local scale times value, axis by axis
    Stop,            // the set-up ends here: no later row, no later object
};
inline constexpr unsigned kEditX = 1, kEditY = 2, kEditZ = 4, kEditXYZ = 7;

struct ExhibitEdit {
    const char* marker;
    EditOn on;
    const char* path;  // an object name; "" the root; "*" every object; "A/B" the first B in A's subtree
    EditPick pick;
    EditPart part;
    EditOp op;
    const char* name = "";
    std::array<float, 4> value{};
    const char* text = "";      // Tag: the tag's value; CopyTexture: the texture copied
    const char* ifShader = "";  // material edits: only materials whose shader has this name
    unsigned axes = kEditXYZ;
    const char* ifAppHas = "";  // only when the app has a shader of this name
};

// Region index order: 0 Busan ... 6 Gyeonggi.
inline constexpr MuseumBranch kMuseumBranches[] = {
    {"Busan", "m-bs-", "bs", "BS", Constants::LanguageKey::korea_busan, Constants::LanguageKey::confirm_busan,
     0, 1, false, ExhibitRule::All},
    {"Jeju", "m-jj-", "jj", "JJ", Constants::LanguageKey::korea_jeju, Constants::LanguageKey::confirm_jeju, 0,
     2, false, ExhibitRule::All},
    {"Singapore",
     "m-sg-",
     "sg",
     "SP",
     Constants::LanguageKey::country_singapor,
     Constants::LanguageKey::confirm_singapor,
     1,
     0,
     true,
     ExhibitRule::Numbered,
     56,
     {58, 59, 60, 61, 64, 66}},
    {"Phuket", "m-pk-", "pk", "PK", Constants::LanguageKey::country_thailnd,
     Constants::LanguageKey::confirm_puket, 2, 0, false, ExhibitRule::All},
    {"Kimcheon", "m-kc-", "kc", "KC", Constants::LanguageKey::korea_kimcheon,
     Constants::LanguageKey::confirm_kimcheon, 0, 3, false, ExhibitRule::None},
    {"Seoul", "m-hd-", "hd", "HD", Constants::LanguageKey::korea_seoul, Constants::LanguageKey::confirm_seoul,
     0, 4, false, ExhibitRule::All},
    {"Gyeonggi", "m-gy-", "gy", "GY", Constants::LanguageKey::korea_gyeonggi,
     Constants::LanguageKey::confirm_gyeonggi, 0, 5, false, ExhibitRule::All},
};
inline constexpr std::size_t kMuseumBranchCount = std::size(kMuseumBranches);

struct Museum {
    static constexpr int kDefaultScale = 20;  // markers the table does not list

    static std::span<const MuseumBranch> Branches();
    static int BranchCount() { return static_cast<int>(Branches().size()); }
    // Null for an index outside 0 .. BranchCount() - 1.
    static const MuseumBranch* Branch(int index);
    // Cloud codes in the order the cloud tests asset names (the first contained wins); "mx" is a storage
    // folder of no branch.
    static std::span<const char* const> CloudCodes();
    // The storage folder of a cloud code: its branch's, else the code in capitals.
    static std::string StorageFolderOf(std::string_view cloudCode);

    static std::span<const MuseumMarker> Markers();
    // The marker of exactly that name, or null.
    static const MuseumMarker* Marker(std::string_view name);

    // The region index a marker name routes to: -1 for a common marker or a name with no branch code.
    static int BranchOf(std::string_view markerName);
    static int PrintedScale(std::string_view markerName);
    static TapHandler TapHandlerOf(std::string_view markerName);
    // The content gets the interaction component.
    static bool IsTappable(std::string_view markerName);
    // The spawned content gets an exhibit behaviour.
    static bool HasExhibitBehaviour(std::string_view assetName);

    // How the marker's exhibit is set up (Common for a name the table does not list).
    static ExhibitSetUp SetUpOf(std::string_view markerName);
    // Every exhibit edit, grouped by marker in table order; the marker's own, in the order they run.
    static std::span<const ExhibitEdit> ExhibitEdits();
    static std::span<const ExhibitEdit> ExhibitEditsOf(std::string_view markerName);
};

}  // namespace vellora
