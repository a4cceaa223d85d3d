// The staff actions of a scenario file: what each needs, and the clear reason when it is missing.

#include <gtest/gtest.h>

#include "scenes/Scenario.h"

namespace {

using vellora::scenes::ParseScenario;

// Feeds small JSON scenarios to the parser and checks both outcomes: a good list becomes typed
// actions in file order, a malformed one gives no scenario and leaves its reason in the error
// string. Some fields serve several actions: nudge's mode and upload's platforms both land in
// name.
TEST(DevelopScenarioParseTest, StaffActionsReadTheirFields) {
    std::string error;
    const auto s = ParseScenario(R"({"actions": [
        {"do": "developer-mode", "code": "9071"},
        {"do": "select", "path": "m-sg-58(Clone)/BG"},
        {"do": "nudge", "mode": "ROTATION", "value": [0, 15, -2.5]},
        {"do": "apply"}, {"do": "reset"}, {"do": "all-reset"},
        {"do": "upload", "platforms": "both"}]})",
                                 "staff", &error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->actions.size(), 7u);
    EXPECT_EQ(s->actions[0].code, "9071");
    EXPECT_EQ(s->actions[1].path, "m-sg-58(Clone)/BG");
    EXPECT_EQ(s->actions[2].name, "ROTATION");
    EXPECT_FLOAT_EQ(s->actions[2].value[1], 15);
    EXPECT_FLOAT_EQ(s->actions[2].value[2], -2.5f);
    // The kind keeps the whole "do" word, so all-reset at index 5 stays distinct from reset at
    // index 4.
    EXPECT_EQ(s->actions[5].kind, "all-reset");
    EXPECT_EQ(s->actions[6].name, "both");
}

// Each case is spliced alone into a valid scenario, so only that action can cause the refusal: a
// missing field, a code given as a number, an unknown word, two numbers instead of three, or a
// string among them.
TEST(DevelopScenarioParseTest, MalformedStaffActionsAreRefusedWithTheReason) {
    const struct {
        const char* action;
        const char* reason;
    } cases[] = {
        {R"({"do": "developer-mode"})", "developer-mode needs \"code\""},
        {R"({"do": "developer-mode", "code": 9071})", "developer-mode needs \"code\""},
        {R"({"do": "select"})", "select needs \"path\""},
        {R"({"do": "nudge", "mode": "MOVE", "value": [1, 2, 3]})", "nudge needs \"mode\""},
        {R"({"do": "nudge", "mode": "SCALE", "value": [1, 2]})", "nudge needs \"value\": [x, y, z]"},
        {R"({"do": "nudge", "mode": "SCALE", "value": [1, "2", 3]})", "nudge needs \"value\": [x, y, z]"},
        {R"({"do": "upload", "platforms": "ios"})", "upload needs \"platforms\": android or both"},
        {R"({"do": "upload"})", "upload needs \"platforms\": android or both"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseScenario(std::string(R"({"actions": [)") + c.action + "]}", "bad", &error))
            << c.action;
        // Matched as a substring, so the parser may add context around the reason, but a refusal
        // for another cause still fails.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.action << " -> " << error;
    }
}

}  // namespace
