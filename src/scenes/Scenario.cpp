#include "scenes/Scenario.h"

#include <algorithm>
#include <exception>

#include "engine/io/Files.h"
#include "engine/json/Json.h"
#include "scenes/DevelopDriver.h"

namespace vellora::scenes {

std::vector<std::string> Scenario::Markers() const {
    std::vector<std::string> out;
    for (const auto& leg : walk) out.insert(out.end(), leg.markers.begin(), leg.markers.end());
    return out;
}

namespace {

std::optional<ScenarioAction> ParseAction(const engine::Json& item, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<ScenarioAction> {
        *why = reason;
        return std::nullopt;
    };
    if (!item.is_object()) return fail("expected an object");
    if (!item.contains("do") || !item.at("do").is_string()) return fail("\"do\" names what to do");
    ScenarioAction a;
    a.kind = item.at("do").get<std::string>();
    a.at = item.value("at", 0.0);
    if (a.at < 0) return fail("\"at\" is negative");
    auto needString = [&](const char* key, std::string& out) {
        if (!item.contains(key) || !item.at(key).is_string() || item.at(key).get<std::string>().empty())
            return false;
        out = item.at(key).get<std::string>();
        return true;
    };
    if (a.kind == "tap") {
        if (item.contains("path")) {
            if (!needString("path", a.path)) return fail("tap: \"path\" must be a text");
        } else if (item.contains("x") && item.contains("y") && item.at("x").is_number() &&
                   item.at("y").is_number()) {
            a.x = item.at("x").get<float>();
            a.y = item.at("y").get<float>();
            a.hasPoint = true;
        } else {
            return fail("tap needs \"path\" or numbers \"x\" and \"y\"");
        }
    } else if (a.kind == "back") {
    } else if (a.kind == "choose-branch") {
        if (!item.contains("branch") || !item.at("branch").is_number_integer())
            return fail("choose-branch needs \"branch\"");
        a.number = item.at("branch").get<int>();
        if (a.number < 0 || a.number > 6) return fail("branch " + std::to_string(a.number) + " is not 0..6");
    } else if (a.kind == "language") {
        if (item.contains("index") && item.at("index").is_number_integer()) {
            a.number = item.at("index").get<int>();
        } else if (needString("name", a.name)) {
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
    } else if (a.kind == "expect") {
        if (!needString("text", a.text)) return fail("expect needs \"text\"");
    } else if (a.kind == "wait") {
        if (!item.contains("seconds") || !item.at("seconds").is_number())
            return fail("wait needs \"seconds\"");
        a.seconds = item.at("seconds").get<double>();
        if (a.seconds < 0) return fail("wait: \"seconds\" is negative");
    } else if (a.kind == "photo") {
    } else if (a.kind == "record") {
        if (!item.contains("seconds") || !item.at("seconds").is_number())
            return fail("record needs \"seconds\"");
        a.seconds = item.at("seconds").get<double>();
        if (!(a.seconds > 0 && a.seconds <= 60)) return fail("record: \"seconds\" is not in (0, 60]");
    } else if (a.kind == "developer-mode") {
        if (!needString("code", a.code)) return fail("developer-mode needs \"code\"");
    } else if (a.kind == "select") {
        if (!needString("path", a.path)) return fail("select needs \"path\"");
    } else if (a.kind == "nudge") {
        if (!needString("mode", a.name) || !DevelopDriver::IsModeName(a.name)) {
            return fail("nudge needs \"mode\": POSITION, ROTATION or SCALE");
        }
        const bool threeNumbers = item.contains("value") && item.at("value").is_array() &&
                                  item.at("value").size() == 3 &&
                                  std::all_of(item.at("value").begin(), item.at("value").end(),
                                              [](const engine::Json& v) { return v.is_number(); });
        if (!threeNumbers) return fail("nudge needs \"value\": [x, y, z]");
        for (int i = 0; i < 3; ++i) a.value[i] = item.at("value").at(std::size_t(i)).get<float>();
    } else if (a.kind == "apply" || a.kind == "reset" || a.kind == "all-reset") {
    } else if (a.kind == "upload") {
        if (!needString("platforms", a.name) || (a.name != "android" && a.name != "both")) {
            return fail("upload needs \"platforms\": android or both");
        }
    } else {
        return fail("unknown \"do\" '" + a.kind +
                    "' (expected tap, back, choose-branch, language, ar, focus, permission, screenshot, "
                    "expect, wait, photo, record, "
                    "developer-mode, select, nudge, apply, reset, all-reset, upload)");
    }
    return a;
}

}  // namespace

std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error) {
    const auto bytes = engine::ReadFileBytes(file);
    std::string reason = "cannot read the file";
    std::optional<Scenario> scenario;
    if (bytes) scenario = ParseScenario(*bytes, file.stem().string(), &reason);
    if (!scenario && error) *error = file.string() + ": " + reason;
    return scenario;
}

std::optional<Scenario> ParseScenario(std::string_view text, const std::string& name, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Scenario> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string reason;
    const std::optional<engine::Json> parsed = engine::ParseJson(text, &reason);
    if (!parsed) return fail(reason);
    try {
        const engine::Json& json = *parsed;
        if (!json.is_object()) return fail("expected a JSON object");
        Scenario s;
        s.name = json.value("name", name);
        if (json.contains("camera")) {
            const auto& c = json.at("camera");
            s.width = c.value("width", s.width);
            s.height = c.value("height", s.height);
            s.secondsPerTarget = c.value("secondsPerTarget", s.secondsPerTarget);
            s.fill = c.value("fill", s.fill);
            s.blur = c.value("blur", s.blur);
            s.noise = c.value("noise", s.noise);
            s.gamma = c.value("gamma", s.gamma);
        }
        s.tailSeconds = json.value("tailSeconds", s.tailSeconds);
        const engine::Json noWalk = engine::Json::array();
        const engine::Json& walk = json.contains("walk") ? json.at("walk") : noWalk;
        for (const auto& leg : walk) {
            ScenarioLeg l;
            l.branch = leg.at("branch").get<int>();
            l.markers = leg.at("markers").get<std::vector<std::string>>();
            if (l.branch < 0 || l.branch > 6)
                return fail("branch " + std::to_string(l.branch) + " is not 0..6");
            s.walk.push_back(std::move(l));
        }
        if (json.contains("taps")) {
            const auto markers = s.Markers();
            for (const auto& tap : json.at("taps")) {
                ScenarioTap t;
                t.marker = tap.at("marker").get<std::string>();
                t.after = tap.value("after", t.after);
                if (tap.contains("at")) {
                    const auto at = tap.at("at").get<std::vector<float>>();
                    if (at.size() != 2) return fail("a tap's \"at\" is [x, y]");
                    t.x = at[0];
                    t.y = at[1];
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
                t.after = shot.value("after", t.after);
                t.file = shot.at("file").get<std::string>();
                if (std::find(markers.begin(), markers.end(), t.marker) == markers.end())
                    return fail("a shot names " + t.marker + ", which the walk does not pass");
                if (t.after < 0) return fail("a shot's \"after\" is negative");
                if (t.file.empty()) return fail("a shot has no \"file\"");
                s.shots.push_back(std::move(t));
            }
        }
        if (json.contains("actions")) {
            const auto& list = json.at("actions");
            if (!list.is_array()) return fail("actions must be a list");
            int index = 0;
            for (const auto& item : list) {
                std::string why;
                auto action = ParseAction(item, &why);
                if (!action) return fail("action " + std::to_string(index) + ": " + why);
                s.actions.push_back(std::move(*action));
                ++index;
            }
        }
        if (s.Markers().empty() && s.actions.empty())
            return fail("the walk passes no marker and there are no actions");
        if (s.width < 64 || s.height < 64 || s.width > 4096 || s.height > 4096)
            return fail("camera size out of range");
        if (s.secondsPerTarget <= 0 || s.fill <= 0 || s.fill > 1)
            return fail("secondsPerTarget or fill out of range");
        if (s.gamma < 0.25f || s.gamma > 4 || s.blur < 0 || s.noise < 0)
            return fail("camera effects out of range");
        return s;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace vellora::scenes
