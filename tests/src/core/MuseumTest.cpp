// The museum as data: the branch rows in region index order, markers listed once, and the rules the guide
// reads from them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/Museum.h"

namespace {

using vellora::Museum;
using vellora::TapHandler;

// Compares the museum's fixed tables with literal values; no player or scene is needed. A branch
// index is a position in the list, so the order is checked name by name. Marker names are then
// passed through the branch, scale, tap and behaviour lookups together, because one name can get a
// different kind of answer from each.
TEST(MuseumTest, BranchesAreInRegionIndexOrderWithTheirCloudFolders) {
    const char* groups[] = {"Busan", "Jeju", "Singapore", "Phuket", "Kimcheon", "Seoul", "Gyeonggi"};
    ASSERT_EQ(Museum::BranchCount(), static_cast<int>(std::size(groups)));
    for (int i = 0; i < Museum::BranchCount(); ++i) EXPECT_STREQ(Museum::Branch(i)->groupName, groups[i]);
    // Valid indices run from 0 to 6; one step past either end gives null.
    EXPECT_EQ(Museum::Branch(-1), nullptr);
    EXPECT_EQ(Museum::Branch(Museum::BranchCount()), nullptr);
    EXPECT_EQ(Museum::StorageFolderOf("sg"), "SP");
    EXPECT_EQ(Museum::StorageFolderOf("mx"), "MX") << "a storage folder of no branch";
}

TEST(MuseumTest, EveryMarkerIsListedOnce) {
    std::set<std::string> names;
    // insert() reports false in second when the name is already in the set, so a failure prints
    // the duplicate.
    for (const auto& marker : Museum::Markers()) EXPECT_TRUE(names.insert(marker.name).second) << marker.name;
}

TEST(MuseumTest, RulesReadFromTheTable) {
    struct Case {
        const char* name;
        int branch, scale;
        bool tappable, behaviour;
        TapHandler tap;
    };
    // Near misses matter here. "m-hd-1090" shares branch 5 with "m-hd-109" but is not tappable, so
    // a listed name must not match as a mere prefix. "m-jj10" lacks the second hyphen and gets -1,
    // where "m-jj-10" gets branch 1.
    const Case cases[] = {
        {"m-bs-18", -1, 20, false, true, TapHandler::None},  // common although it holds "m-bs-"
        {"m-bs-17", 0, 50, false, true, TapHandler::None},
        {"x-m-pk-5", 3, 20, false, true, TapHandler::None},  // substring, not prefix
        {"m-sg-01", 2, 20, true, true, TapHandler::None},
        {"m-sg-58", 2, 1, true, true, TapHandler::Turtle},
        {"m-sg-62", 2, 20, true, false, TapHandler::Butterfly},
        {"m-sg-5a", 2, 20, true, false, TapHandler::None},
        {"m-hd-109", 5, 20, true, false, TapHandler::Default},
        {"m-hd-1090", 5, 20, false, false, TapHandler::None},
        {"m-kc-13", 4, 20, false, true, TapHandler::None},
        {"m-kc-14", 4, 10, false, false, TapHandler::None},
        {"m-jj10", -1, 10, false, true, TapHandler::None},
        {"m-jj-10", 1, 20, false, true, TapHandler::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Museum::BranchOf(c.name), c.branch) << c.name;
        EXPECT_EQ(Museum::PrintedScale(c.name), c.scale) << c.name;
        EXPECT_EQ(Museum::IsTappable(c.name), c.tappable) << c.name;
        EXPECT_EQ(Museum::HasExhibitBehaviour(c.name), c.behaviour) << c.name;
        EXPECT_EQ(Museum::TapHandlerOf(c.name), c.tap) << c.name;
    }
}

}  // namespace
