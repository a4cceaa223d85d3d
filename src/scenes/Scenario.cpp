#include "scenes/Scenario.h"

#include <algorithm>

#include <exception>

#include "engine/io/Files.h"
#include "engine/json/Json.h"

namespace vellora::scenes {

std::vector<std::string> Scenario::Markers() const {
    std::vector<std::string> out;
    for (const auto& leg : walk) out.insert(out.end(), leg.markers.begin(), leg.markers.end());
    return out;
}

std::optional<Scenario> LoadScenario(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Scenario> {
        if (error) *error = file.string() + ": " + why;
        return std::nullopt;
    };
    const auto bytes = engine::ReadFileBytes(file);
    if (!bytes) return fail("cannot read the file");
    try {
        const engine::Json json = engine::Json::parse(*bytes);
        Scenario s;
        s.name = json.value("name", file.stem().string());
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
        for (const auto& leg : json.at("walk")) {
            ScenarioLeg l;
            l.branch = leg.at("branch").get<int>();
            l.markers = leg.at("markers").get<std::vector<std::string>>();
            if (l.branch < 0 || l.branch > 6) return fail("branch " + std::to_string(l.branch) + " is not 0..6");
            s.walk.push_back(std::move(l));
        }
        if (s.Markers().empty()) return fail("the walk passes no marker");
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
        if (s.width < 64 || s.height < 64 || s.width > 4096 || s.height > 4096) return fail("camera size out of range");
        if (s.secondsPerTarget <= 0 || s.fill <= 0 || s.fill > 1) return fail("secondsPerTarget or fill out of range");
        if (s.gamma < 0.25f || s.gamma > 4 || s.blur < 0 || s.noise < 0) return fail("camera effects out of range");
        return s;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace vellora::scenes
