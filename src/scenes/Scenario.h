#pragma once
// Scenario: a scripted visit for headless runs and demos. The visitor walks past markers branch by branch
// (the virtual camera films the walk), choosing each leg's branch on the screen as the walk reaches it,
// and plays timed actions on the screen.
//
// File (JSON):
//   {"name": "...",
//    "camera": {"width": 640, "height": 480, "secondsPerTarget": 4, "fill": 0.5,
//               "blur": 0, "noise": 2, "gamma": 1, "fps": 30},           (all optional; fps: frames a
//                                                                         second it films, 1..240)
//    "walk": [{"branch": 0, "markers": ["m-bs-17", "m-bs-09"]}, ...],     (branch: region index 0..6)
//    "tailSeconds": 2,                                                    (after the last marker)
//    "taps": [{"marker": "m-sg-62", "after": 3.5, "at": [540, 960]}]}    (optional: a tap at a screen point,
//                                                                         `after` seconds after that
//                                                                         marker's content was spawned)
//    "shots": [{"marker": "m-bs-09", "after": 1.5, "file": "bs.png"}]    (optional: a screenshot that long
//                                                                         after the marker's content was
//                                                                         spawned; needs the renderer)
//    "actions": [{"at": 1.5, "do": "language", "index": 3}, ...],         (optional)
//    "tailSeconds": 2}                                                    (after the last marker)
// A walk or at least one action is needed. Each leg's branch is chosen through the branch menu and its
// confirmation popup when the walk reaches the leg (the walk waits while the menu is up); the walk
// starts once the first leg's branch is chosen.
// Actions run one after the other, each not before its "at" (seconds since the main scene's start):
//   {"do": "tap", "path": "Canvas/MainMenu/TopBar/MenuButton"}   a UI object by hierarchy path
//   {"do": "tap", "x": 540, "y": 960}                          a screen point in pixels, origin bottom-left
//                                                              (the screen is 1080x1920 headless)
//   {"do": "back"}                                             the back key
//   {"do": "choose-branch", "branch": 3}                       through the menu, a toggle and "yes"
//   {"do": "language", "index": 3} or {"do": "language", "name": "Thai"}   through the drop-down
//   {"do": "ar", "on": false}                                  taps the AR toggle when it differs
//   {"do": "focus", "on": false}                               the app losing or gaining focus
//   {"do": "permission", "name": "android.permission.CAMERA", "state": "granted"|"denied"|"never"}
//   {"do": "screenshot", "file": "shot.png"}                   the screen as drawn (needs the renderer), to
//                                                              a relative path inside the data folder
//   {"do": "expect", "text": "..."}                            a log line or a visible label containing
//                                                              the text; the run fails when absent
//   {"do": "wait", "seconds": 2}
//   {"do": "photo"}                                            the shutter in photo mode; waits for the
//                                                              picture in the gallery
//   {"do": "record", "seconds": 3}                             the shutter in video mode, the stop button
//                                                              after that long; waits for the video in the
//                                                              gallery (a recording stops itself at 30 s)
// Staff actions (the developer screen):
//   {"do": "developer-mode", "code": "...."}                   five taps on the hidden button, the code
//   {"do": "select", "path": "m-sg-62(Clone)/BG"}              a pick in the hierarchy view
//   {"do": "nudge", "mode": "POSITION", "value": [0.2, 0, 0]}  added to the mode's sliders
//   {"do": "apply"}, {"do": "reset"}, {"do": "all-reset"}      the editor's buttons
//   {"do": "upload", "platforms": "android"|"both"}            through the popup, waits for the cloud
// Threads: any (plain values).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellora::scenes {

// Scenario files are a few KB; a larger one (or a device) is refused unread.
inline constexpr std::size_t kMaxScenarioBytes = std::size_t(1) << 20;

struct ScenarioLeg {
    int branch = 0;
    std::vector<std::string> markers;
};

struct ScenarioTap {
    std::string marker;
    double after = 3.5;
    float x = 540, y = 960;
};

struct ScenarioShot {
    std::string marker;
    double after = 1.5;
    std::string file;
};

struct ScenarioAction {
    double at = 0;
    std::string kind;  // the "do"
    std::string path, name, state, file, text;
    int number = 0;  // branch or language index
    float x = 0, y = 0;
    bool hasPoint = false;
    bool on = true;
    double seconds = 0;
    std::string code;            // developer-mode (never printed)
    float value[3] = {0, 0, 0};  // nudge
};

// Languages by name, in LanguageType order (the drop-down's options).
inline constexpr const char* kScenarioLanguages[6] = {"Korean", "English", "Chinese",
                                                      "Thai",   "Spanish", "Japanese"};

struct Scenario {
    std::string name;
    int width = 640;
    int height = 480;
    double secondsPerTarget = 4;
    float fill = 0.5f;
    float blur = 0;
    float noise = 2;
    float gamma = 1;
    double fps = 30;
    std::vector<ScenarioLeg> walk;
    std::vector<ScenarioAction> actions;  // in file order (each waits for the one before)
    double tailSeconds = 2;
    std::vector<ScenarioTap> taps;
    std::vector<ScenarioShot> shots;

    std::vector<std::string> Markers() const;  // in walking order
};

// The scenario in a file; none, with the reason in *error, for an unreadable file, bad JSON, neither a
// walk nor actions, a branch outside 0..6, a size out of range or a malformed action.
std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error);
// The same from a file's text; name is used when the text gives none. Reasons come without a file name.
std::optional<Scenario> ParseScenario(std::string_view text, const std::string& name, std::string* error);

}  // namespace vellora::scenes
