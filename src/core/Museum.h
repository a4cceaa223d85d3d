#pragma once
// Museum: the one description of the museum as data. Per branch (in region index order): its scene group,
// marker code, cloud code and storage folder, title and confirmation keys, the stored (country, region)
// pair and its exhibit behaviour rule; per marker: its printed scale, whether every branch shows it, whether
// it has an exhibit class of its own, its tap handler and any exception to its branch's behaviour rule.
// The guide's tables (routing, scales, cloud folders, the branch menu, the exhibit dispatch, interactions)
// are read from here.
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

struct MuseumMarker {
    const char* name;
    int printedScale;   // the image target's scale
    bool common;        // shown whatever branch is chosen (the common group)
    bool exhibitClass;  // has ArContent_<name without hyphens>; else ArContent_Common
    TapHandler tap;
    ExhibitException exhibit;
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
};

}  // namespace vellora
