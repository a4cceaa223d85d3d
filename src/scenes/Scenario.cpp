/*
 * Turns the JSON text of a scripted visit into a checked Scenario, or into nothing plus one
 * reason. LoadScenario reads a capped number of bytes and passes them to ParseScenario, which
 * fills the camera, the walk, the taps, the shots and then the actions, handing each action to
 * ParseAction. Numeric fields go through ReadNumber before they are narrowed to the field's type.
 * The walk has to be read before the taps and shots, since both are checked against its markers.
 * The first problem ends the parse, so a caller gets no half-filled scenario.
 */
#include "scenes/Scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <type_traits>

#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "scenes/DevelopDriver.h"

namespace vellora::scenes {

// Joins the legs' lists in leg order without removing repeats: legs {a, b} and {b, c} give a, b,
// b, c. A leg with no markers adds nothing, so the result can be empty even when there are legs.
std::vector<std::string> Scenario::Markers() const {
    std::vector<std::string> out;
    for (const auto& leg : walk) out.insert(out.end(), leg.markers.begin(), leg.markers.end());
    return out;
}

namespace {

// Longer than any scripted visit: a time past it would only keep a run going until it is killed.
constexpr double kMaxSeconds = 3600;
// Bounds screen points and nudge values on both sides of zero. Whole numbers up to this size are
// still exact once stored as float.
constexpr double kMaxCoordinate = 1e6;

// %g keeps limits short in error texts: 3600 prints as 3600 and 0.25 as 0.25, where std::to_string
// would pad both to six decimals. Six significant digits remain, so 1e6 prints as 1e+06.
std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A number range-checked before it is converted to the field's type, its field named in the error.
bool ReadNumber(const engine::Json& value, const std::string& field, double min, double max, bool integer,
                double& out, std::string* why) {
    // A missing pointer check matters to callers: why is written on each failure, so it must not
    // be null.
    if (!value.is_number()) {
        *why = "\"" + field + "\" is not a number";
        return false;
    }
    const double number = value.get<double>();
    // The finite test is needed because NaN compares false with both limits and would slip through
    // them. Both limits are inclusive. With integer set, 3.0 passes and 3.5 is refused.
    if (!std::isfinite(number) || number < min || number > max || (integer && std::floor(number) != number)) {
        *why = "\"" + field + "\" is " + NumberText(number) + "; expected " +
               (integer ? "a whole number " : "") + "in " + NumberText(min) + ".." + NumberText(max);
        return false;
    }
    // Written only on success, so a refused number leaves the caller's value as it was.
    out = number;
    return true;
}

// An absent key succeeds and keeps the default already in out; a key that is present but not a
// number fails. key is what gets looked up, field is what the error shows, as in "width" and
// "camera.width". An integral T demands a whole number. The limits must fit T, because converting
// a double outside an integer type's range is undefined.
template <typename T>
bool ReadOptional(const engine::Json& object, const char* key, const std::string& field, double min,
                  double max, T& out, std::string* why) {
    if (!object.contains(key)) return true;
    double number = 0;
    if (!ReadNumber(object.at(key), field, min, max, std::is_integral_v<T>, number, why)) return false;
    out = static_cast<T>(number);
    return true;
}

// Relative, with no ".." and no root: the file lands inside the folder the guide writes to.
bool IsConfinedPath(const std::string& text) {
    // Judged from the text alone, without touching the disk. The root tests also catch Windows
    // forms such as "C:shot.png", which has a drive yet is not absolute. Whole components are
    // compared, so "a..b.png" passes while "shots/../b.png" is refused, even though it would end
    // up back inside.
    const std::filesystem::path path(text);
    if (path.empty() || path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    for (const auto& part : path) {
        if (part == "..") return false;
    }
    return true;
}

// Reads the kind first, then only the fields that kind uses; other keys are ignored. The reason
// does not say which action failed, because ParseScenario puts the index in front of it.
std::optional<ScenarioAction> ParseAction(const engine::Json& item, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<ScenarioAction> {
        *why = reason;
        return std::nullopt;
    };
    if (!item.is_object()) return fail("expected an object");
    if (!item.contains("do") || !item.at("do").is_string()) return fail("\"do\" names what to do");
    ScenarioAction a;
    a.kind = item.at("do").get<std::string>();
    // Read before the kind is examined, so the start time works the same for each kind and stays 0
    // when left out.
    if (!ReadOptional(item, "at", "at", 0, kMaxSeconds, a.at, why)) return std::nullopt;
    // False for a missing, non-text or empty value, leaving out untouched. It does not set why, so
    // each caller has to follow a false result with fail.
    auto needString = [&](const char* key, std::string& out) {
        if (!item.contains(key) || !item.at(key).is_string() || item.at(key).get<std::string>().empty())
            return false;
        out = item.at(key).get<std::string>();
        return true;
    };
    if (a.kind == "tap") {
        // A path takes precedence over a point. If "path" is present but unusable the action is
        // refused, with no fallback to "x" and "y".
        if (item.contains("path")) {
            if (!needString("path", a.path)) return fail("tap: \"path\" must be a text");
        } else if (item.contains("x") && item.contains("y") && item.at("x").is_number() &&
                   item.at("y").is_number()) {
            if (!ReadOptional(item, "x", "x", -kMaxCoordinate, kMaxCoordinate, a.x, why) ||
                !ReadOptional(item, "y", "y", -kMaxCoordinate, kMaxCoordinate, a.y, why)) {
                return std::nullopt;
            }
            // Needed because 0, 0 is a valid point and also the default, so the coordinates alone
            // cannot tell whether a point was given.
            a.hasPoint = true;
        } else {
            return fail("tap needs \"path\" or numbers \"x\" and \"y\"");
        }
    } else if (a.kind == "back") {
    } else if (a.kind == "choose-branch") {
        // ReadOptional accepts a missing key, so without this test an omitted branch would
        // silently become branch 0.
        if (!item.contains("branch") || !item.at("branch").is_number_integer())
            return fail("choose-branch needs \"branch\"");
        if (!ReadOptional(item, "branch", "branch", 0, 6, a.number, why)) return std::nullopt;
    } else if (a.kind == "language") {
        // An integer "index" wins; otherwise "name" is tried. Both end up as a position in
        // a.number.
        if (item.contains("index") && item.at("index").is_number_integer()) {
            if (!ReadOptional(item, "index", "index", 0, 5, a.number, why)) return std::nullopt;
        } else if (needString("name", a.name)) {
            // -1 stands for no match until the loop finds one. The comparison is exact and
            // case-sensitive: "Thai" gives 3, "thai" is refused.
            a.number = -1;
            for (int i = 0; i < 6; ++i) {
                if (a.name == kScenarioLanguages[i]) a.number = i;
            }
            if (a.number < 0) return fail("unknown language '" + a.name + "'");
        } else {
            return fail("language needs \"index\" or \"name\"");
        }
        if (a.number < 0 || a.number > 5)
            return fail("language index " + std::to_string(a.number) + " is not 0..5");
    } else if (a.kind == "ar" || a.kind == "focus") {
        // The field defaults to true, so the key is required here rather than letting an omission
        // mean on.
        if (!item.contains("on") || !item.at("on").is_boolean())
            return fail(a.kind + " needs \"on\": true or false");
        a.on = item.at("on").get<bool>();
    } else if (a.kind == "permission") {
        if (!needString("name", a.name) || !needString("state", a.state))
            return fail("permission needs \"name\" and \"state\"");
        if (a.state != "granted" && a.state != "denied" && a.state != "never") {
            return fail("permission state '" + a.state + "' is not granted, denied or never");
        }
    } else if (a.kind == "screenshot") {
        if (!needString("file", a.file)) return fail("screenshot needs \"file\"");
        // Checked while parsing, so a bad path refuses the whole scenario before any action is
        // run.
        if (!IsConfinedPath(a.file))
            return fail("screenshot \"file\" '" + a.file + "' is not a relative path inside the data folder");
    } else if (a.kind == "expect") {
        if (!needString("text", a.text)) return fail("expect needs \"text\"");
    } else if (a.kind == "wait") {
        if (!item.contains("seconds") || !item.at("seconds").is_number())
            return fail("wait needs \"seconds\"");
        if (!ReadOptional(item, "seconds", "seconds", 0, kMaxSeconds, a.seconds, why)) return std::nullopt;
    } else if (a.kind == "photo") {
    } else if (a.kind == "record") {
        if (!item.contains("seconds") || !item.at("seconds").is_number())
            return fail("record needs \"seconds\"");
        if (!ReadOptional(item, "seconds", "seconds", 0, 60, a.seconds, why)) return std::nullopt;
        // ReadOptional's range includes 0, so this narrows it to above 0 and up to 60.
        if (!(a.seconds > 0)) return fail("record: \"seconds\" is not in (0, 60]");
    } else if (a.kind == "developer-mode") {
        if (!needString("code", a.code)) return fail("developer-mode needs \"code\"");
    } else if (a.kind == "select") {
        if (!needString("path", a.path)) return fail("select needs \"path\"");
    } else if (a.kind == "nudge") {
        // The mode is kept in name, and DevelopDriver decides which words count as modes.
        if (!needString("mode", a.name) || !DevelopDriver::IsModeName(a.name)) {
            return fail("nudge needs \"mode\": POSITION, ROTATION or SCALE");
        }
        // The order of the tests matters: the size and the elements are looked at only once the
        // value is known to be an array. [0.2, 0, 0] passes, [0.2, 0] does not.
        const bool threeNumbers = item.contains("value") && item.at("value").is_array() &&
                                  item.at("value").size() == 3 &&
                                  std::all_of(item.at("value").begin(), item.at("value").end(),
                                              [](const engine::Json& v) { return v.is_number(); });
        if (!threeNumbers) return fail("nudge needs \"value\": [x, y, z]");
        // The range is checked per element, so an error points at the exact one, such as value[1].
        for (int i = 0; i < 3; ++i) {
            double number = 0;
            if (!ReadNumber(item.at("value").at(std::size_t(i)), "value[" + std::to_string(i) + "]",
                            -kMaxCoordinate, kMaxCoordinate, false, number, why)) {
                return std::nullopt;
            }
            a.value[i] = float(number);
        }
    } else if (a.kind == "apply" || a.kind == "reset" || a.kind == "all-reset") {
    } else if (a.kind == "upload") {
        if (!needString("platforms", a.name) || (a.name != "android" && a.name != "both")) {
            return fail("upload needs \"platforms\": android or both");
        }
    } else {
        // The list in this message is written by hand, so a new kind needs both a branch above and
        // a word here.
        return fail("unknown \"do\" '" + a.kind +
                    "' (expected tap, back, choose-branch, language, ar, focus, permission, screenshot, "
                    "expect, wait, photo, record, "
                    "developer-mode, select, nudge, apply, reset, all-reset, upload)");
    }
    return a;
}

}  // namespace

// error may be null. reason starts as the text for a file that cannot be opened and is replaced
// only when a more specific cause is known.
std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error) {
    // Read up to one byte past the cap, so a device or a huge file is refused without reading it all.
    std::optional<std::string> bytes;
    std::string reason = "cannot read the file";
    if (std::ifstream in(file, std::ios::binary); in) {
        // The extra byte tells a full file from an oversized one: exactly 1048576 bytes passes,
        // while 1048577 fills the buffer and is refused.
        std::string text(kMaxScenarioBytes + 1, '\0');
        in.read(text.data(), std::streamsize(text.size()));
        // A file shorter than the buffer sets the stream's eof and fail bits but not bad, so the
        // length comes from gcount and only bad() counts as a read error.
        text.resize(size_t(in.gcount()));
        if (in.bad()) {
        } else if (text.size() > kMaxScenarioBytes) {
            reason = "the file is larger than " + std::to_string(kMaxScenarioBytes >> 10) + " KB";
        } else {
            bytes = std::move(text);
        }
    }
    std::optional<Scenario> scenario;
    // The file name without its extension is the fallback name: "tour.json" gives "tour".
    if (bytes) scenario = ParseScenario(*bytes, file.stem().string(), &reason);
    if (!scenario && error) *error = file.string() + ": " + reason;
    return scenario;
}

// Reasons are collected in a local string because ReadNumber needs a real pointer, while error
// here may be null.
std::optional<Scenario> ParseScenario(std::string_view text, const std::string& name, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Scenario> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string reason;
    const std::optional<engine::Json> parsed = engine::ParseJson(text, &reason);
    if (!parsed) return fail(reason);
    // Required fields are read below with at() and get(), which throw on a missing key or wrong
    // type; the catch turns that into an ordinary failure.
    try {
        const engine::Json& json = *parsed;
        if (!json.is_object()) return fail("expected a JSON object");
        Scenario s;
        s.name = json.value("name", name);
        if (json.contains("camera")) {
            const auto& c = json.at("camera");
            if (!c.is_object()) return fail("\"camera\" is not an object");
            // The chain stops at the first bad field, so reason names that one. Fields left out
            // keep the defaults of Scenario.
            if (!ReadOptional(c, "width", "camera.width", 64, 4096, s.width, &reason) ||
                !ReadOptional(c, "height", "camera.height", 64, 4096, s.height, &reason) ||
                !ReadOptional(c, "secondsPerTarget", "camera.secondsPerTarget", 0, kMaxSeconds,
                              s.secondsPerTarget, &reason) ||
                !ReadOptional(c, "fill", "camera.fill", 0, 1, s.fill, &reason) ||
                !ReadOptional(c, "blur", "camera.blur", 0, 100, s.blur, &reason) ||
                !ReadOptional(c, "noise", "camera.noise", 0, 255, s.noise, &reason) ||
                !ReadOptional(c, "gamma", "camera.gamma", 0.25, 4, s.gamma, &reason) ||
                !ReadOptional(c, "fps", "camera.fps", 1, 240, s.fps, &reason)) {
                return fail(reason);
            }
        }
        if (!ReadOptional(json, "tailSeconds", "tailSeconds", 0, kMaxSeconds, s.tailSeconds, &reason))
            return fail(reason);
        // Stands in for a missing walk, so the loop runs zero times and a scenario made only of
        // actions still parses.
        const engine::Json noWalk = engine::Json::array();
        const engine::Json& walk = json.contains("walk") ? json.at("walk") : noWalk;
        for (const auto& leg : walk) {
            ScenarioLeg l;
            if (!leg.is_object() || !leg.contains("branch")) return fail("a walk leg needs \"branch\"");
            if (!ReadOptional(leg, "branch", "walk.branch", 0, 6, l.branch, &reason)) return fail(reason);
            l.markers = leg.at("markers").get<std::vector<std::string>>();
            s.walk.push_back(std::move(l));
        }
        if (json.contains("taps")) {
            // Taken after the walk is complete; any earlier and valid taps would be refused as
            // naming unknown markers.
            const auto markers = s.Markers();
            for (const auto& tap : json.at("taps")) {
                ScenarioTap t;
                t.marker = tap.at("marker").get<std::string>();
                if (!ReadOptional(tap, "after", "taps.after", 0, kMaxSeconds, t.after, &reason))
                    return fail(reason);
                // Without "at" the tap stays at 540, 960, the middle of the 1080x1920 screen.
                if (tap.contains("at")) {
                    const auto& at = tap.at("at");
                    if (!at.is_array() || at.size() != 2) return fail("a tap's \"at\" is [x, y]");
                    double x = 0, y = 0;
                    if (!ReadNumber(at[0], "taps.at[0]", -kMaxCoordinate, kMaxCoordinate, false, x,
                                    &reason) ||
                        !ReadNumber(at[1], "taps.at[1]", -kMaxCoordinate, kMaxCoordinate, false, y,
                                    &reason)) {
                        return fail(reason);
                    }
                    t.x = float(x);
                    t.y = float(y);
                }
                if (std::find(markers.begin(), markers.end(), t.marker) == markers.end())
                    return fail("a tap names " + t.marker + ", which the walk does not pass");
                if (t.after < 0) return fail("a tap's \"after\" is negative");
                s.taps.push_back(std::move(t));
            }
        }
        if (json.contains("shots")) {
            const auto markers = s.Markers();
            for (const auto& shot : json.at("shots")) {
                ScenarioShot t;
                t.marker = shot.at("marker").get<std::string>();
                if (!ReadOptional(shot, "after", "shots.after", 0, kMaxSeconds, t.after, &reason))
                    return fail(reason);
                t.file = shot.at("file").get<std::string>();
                if (std::find(markers.begin(), markers.end(), t.marker) == markers.end())
                    return fail("a shot names " + t.marker + ", which the walk does not pass");
                // IsConfinedPath would refuse an empty name as well; testing it first gives a
                // clearer reason.
                if (t.file.empty()) return fail("a shot has no \"file\"");
                if (!IsConfinedPath(t.file))
                    return fail("a shot's \"file\" '" + t.file +
                                "' is not a relative path inside the data folder");
                s.shots.push_back(std::move(t));
            }
        }
        if (json.contains("actions")) {
            const auto& list = json.at("actions");
            if (!list.is_array()) return fail("actions must be a list");
            // Counts from zero, so a fault in the third action is reported as "action 2".
            int index = 0;
            for (const auto& item : list) {
                std::string why;
                auto action = ParseAction(item, &why);
                if (!action) return fail("action " + std::to_string(index) + ": " + why);
                s.actions.push_back(std::move(*action));
                ++index;
            }
        }
        // Counts markers, not legs: a walk whose legs have empty marker lists still needs at least
        // one action.
        if (s.Markers().empty() && s.actions.empty())
            return fail("the walk passes no marker and there are no actions");
        if (s.width < 64 || s.height < 64 || s.width > 4096 || s.height > 4096)
            return fail("camera size out of range");
        // The camera ranges above let 0 through for both fields, and this is where it is refused.
        // It also catches a fill so small that it became 0 as a float.
        if (s.secondsPerTarget <= 0 || s.fill <= 0 || s.fill > 1)
            return fail("secondsPerTarget or fill out of range");
        if (s.gamma < 0.25f || s.gamma > 4 || s.blur < 0 || s.noise < 0)
            return fail("camera effects out of range");
        if (!(s.fps >= 1 && s.fps <= 240)) return fail("camera fps out of range (1..240)");
        return s;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace vellora::scenes
