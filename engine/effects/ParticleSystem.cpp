#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/json/Json.h"

namespace engine {

template <typename Action>
void ParticleSystem::ForEach(bool withChildren, Action action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) action(*ps);
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        if (!ps.paused_) ps.time_ = ps.playing_ ? ps.time_ : 0.0f;
        ps.playing_ = true;
        ps.paused_ = false;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        if (ps.playing_) ps.paused_ = true;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    (void)behavior;  // no particles are kept, so both behaviours end the same way
    ForEach(withChildren, [](ParticleSystem& ps) {
        ps.playing_ = false;
        ps.paused_ = false;
        ps.time_ = 0.0f;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem&) {});
}

void ParticleSystem::Awake() {
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::Update() {
    if (!isPlaying()) return;
    time_ += Time::deltaTime() * main.simulationSpeed;
    if (time_ < main.duration) return;
    if (main.loop) {
        time_ = main.duration > 0 ? std::fmod(time_, main.duration) : 0.0f;
    } else {
        playing_ = false;
        time_ = main.duration;
    }
}

// ---- fields ---------------------------------------------------------------------------------------

namespace {

// Small readers for the curve and gradient forms; each returns "" or the reason.
struct JsonIn {
    const Json& object;
    std::string error;
    std::vector<std::string> seen;

    const Json* Get(const char* key) {
        auto it = object.find(key);
        if (it == object.end()) return nullptr;
        seen.emplace_back(key);
        return &*it;
    }
    void Float(const char* key, float& out) {
        if (const Json* v = Get(key)) {
            if (v->is_number())
                out = v->get<float>();
            else
                Fail(key, "expected a number");
        }
    }
    void Fail(const std::string& key, const std::string& reason) {
        if (error.empty()) error = "'" + key + "': " + reason;
    }
    template <typename E, std::size_t N>
    void Enum(const char* key, E& out, const char* const (&names)[N]) {
        const Json* v = Get(key);
        if (!v) return;
        for (std::size_t i = 0; i < N; ++i) {
            if (v->is_string() && v->get<std::string>() == names[i]) {
                out = static_cast<E>(i);
                return;
            }
        }
        std::string list;
        for (const char* n : names) list += (list.empty() ? "" : ", ") + std::string(n);
        Fail(key, "expected one of " + list);
    }
    std::string Done() {
        for (auto it = object.begin(); it != object.end() && error.empty(); ++it) {
            if (std::find(seen.begin(), seen.end(), it.key()) == seen.end()) Fail(it.key(), "unknown field");
        }
        return error;
    }
};

constexpr const char* kCurveModes[] = {"Constant", "Curve", "TwoCurves", "TwoConstants"};
constexpr const char* kGradientModes[] = {"Color", "Gradient", "TwoColors", "TwoGradients", "RandomColor"};

bool ReadColor(const Json& v, Color& out) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    float n[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        n[i] = v[i].get<float>();
    }
    out = Color(n[0], n[1], n[2], n[3]);
    return true;
}

Json ColorJson(const Color& c) {
    return Json::array({FloatToJson(c.r), FloatToJson(c.g), FloatToJson(c.b), FloatToJson(c.a)});
}

// A number, or {"mode", "constant" | "min"/"max", "multiplier"}.
FieldCodec CurveCodec() {
    return {
        [](const Json& json, void* value) -> std::string {
            auto& curve = *static_cast<MinMaxCurve*>(value);
            if (json.is_number()) {
                curve = MinMaxCurve(json.get<float>());
                return {};
            }
            if (!json.is_object()) return "expected a number or an object";
            JsonIn in{json, {}, {}};
            in.Enum("mode", curve.mode, kCurveModes);
            in.Float("constant", curve.constantMax);
            in.Float("min", curve.constantMin);
            in.Float("max", curve.constantMax);
            in.Float("multiplier", curve.curveMultiplier);
            return in.Done();
        },
        [](const void* value) -> Json {
            const auto& curve = *static_cast<const MinMaxCurve*>(value);
            const MinMaxCurve plain(curve.constantMax);
            if (curve.mode == plain.mode && curve.constantMin == plain.constantMin &&
                curve.curveMultiplier == plain.curveMultiplier)
                return FloatToJson(curve.constantMax);
            return {{"mode", kCurveModes[static_cast<int>(curve.mode)]},
                    {"min", FloatToJson(curve.constantMin)},
                    {"max", FloatToJson(curve.constantMax)},
                    {"multiplier", FloatToJson(curve.curveMultiplier)}};
        },
    };
}

std::string ReadGradient(const Json& json, Gradient& out) {
    if (!json.is_object()) return "expected an object";
    JsonIn in{json, {}, {}};
    const auto keys = [&](const char* name, auto read) {
        const Json* list = in.Get(name);
        if (!list) return;
        if (!list->is_array()) return in.Fail(name, "expected an array");
        read(*list);
    };
    keys("colorKeys", [&](const Json& list) {
        out.colorKeys.clear();
        for (const Json& item : list) {
            if (!item.is_object()) return in.Fail("colorKeys", "expected objects");
            JsonIn key{item, {}, {}};
            GradientColorKey k;
            if (const Json* c = key.Get("color"); c && !ReadColor(*c, k.color))
                key.Fail("color", "expected [r, g, b] or [r, g, b, a]");
            key.Float("time", k.time);
            if (std::string e = key.Done(); !e.empty()) return in.Fail("colorKeys", e);
            out.colorKeys.push_back(k);
        }
    });
    keys("alphaKeys", [&](const Json& list) {
        out.alphaKeys.clear();
        for (const Json& item : list) {
            if (!item.is_object()) return in.Fail("alphaKeys", "expected objects");
            JsonIn key{item, {}, {}};
            GradientAlphaKey k;
            key.Float("alpha", k.alpha);
            key.Float("time", k.time);
            if (std::string e = key.Done(); !e.empty()) return in.Fail("alphaKeys", e);
            out.alphaKeys.push_back(k);
        }
    });
    return in.Done();
}

Json GradientJson(const Gradient& g) {
    Json colors = Json::array(), alphas = Json::array();
    for (const auto& k : g.colorKeys)
        colors.push_back({{"color", ColorJson(k.color)}, {"time", FloatToJson(k.time)}});
    for (const auto& k : g.alphaKeys)
        alphas.push_back({{"alpha", FloatToJson(k.alpha)}, {"time", FloatToJson(k.time)}});
    return {{"colorKeys", colors}, {"alphaKeys", alphas}};
}

// A colour, or {"mode", "color" | "min"/"max", "gradient" | "gradientMin"/"gradientMax"}.
FieldCodec GradientCodec() {
    return {
        [](const Json& json, void* value) -> std::string {
            auto& g = *static_cast<MinMaxGradient*>(value);
            if (json.is_array()) {
                Color c;
                if (!ReadColor(json, c)) return "expected [r, g, b] or [r, g, b, a]";
                g = MinMaxGradient(c);
                return {};
            }
            if (!json.is_object()) return "expected a colour or an object";
            JsonIn in{json, {}, {}};
            in.Enum("mode", g.mode, kGradientModes);
            const auto color = [&](const char* key, Color& out) {
                if (const Json* v = in.Get(key); v && !ReadColor(*v, out))
                    in.Fail(key, "expected [r, g, b] or [r, g, b, a]");
            };
            color("color", g.colorMax);
            color("min", g.colorMin);
            color("max", g.colorMax);
            const auto gradient = [&](const char* key, Gradient& out) {
                if (const Json* v = in.Get(key)) {
                    if (std::string e = ReadGradient(*v, out); !e.empty()) in.Fail(key, e);
                }
            };
            gradient("gradient", g.gradientMax);
            gradient("gradientMin", g.gradientMin);
            gradient("gradientMax", g.gradientMax);
            return in.Done();
        },
        [](const void* value) -> Json {
            const auto& g = *static_cast<const MinMaxGradient*>(value);
            const MinMaxGradient plain(g.colorMax);
            const Gradient none;
            const auto same = [](const Gradient& a, const Gradient& b) {
                return GradientJson(a) == GradientJson(b);
            };
            if (g.mode == plain.mode && g.colorMin == plain.colorMin && same(g.gradientMin, none) &&
                same(g.gradientMax, none))
                return ColorJson(g.colorMax);
            return {{"mode", kGradientModes[static_cast<int>(g.mode)]},
                    {"min", ColorJson(g.colorMin)},
                    {"max", ColorJson(g.colorMax)},
                    {"gradientMin", GradientJson(g.gradientMin)},
                    {"gradientMax", GradientJson(g.gradientMax)}};
        },
    };
}

const FieldTable& MainFields() {
    using M = ParticleSystemMainModule;
    static const FieldTable table =
        FieldTable::Of<M>("MainModule", nullptr,
                          {
                              Field::Of("duration", &M::duration),
                              Field::Of("loop", &M::loop),
                              Field::Custom("startDelay", &M::startDelay, CurveCodec()),
                              Field::Custom("startLifetime", &M::startLifetime, CurveCodec()),
                              Field::Custom("startSpeed", &M::startSpeed, CurveCodec()),
                              Field::Custom("startSize", &M::startSize, CurveCodec()),
                              Field::Custom("startRotation", &M::startRotation, CurveCodec()),
                              Field::Custom("startColor", &M::startColor, GradientCodec()),
                              Field::Custom("gravityModifier", &M::gravityModifier, CurveCodec()),
                              Field::Of("simulationSpace", &M::simulationSpace, {"Local", "World", "Custom"}),
                              Field::Of("simulationSpeed", &M::simulationSpeed),
                              Field::Of("playOnAwake", &M::playOnAwake),
                              Field::Of("maxParticles", &M::maxParticles),
                          });
    return table;
}

const FieldTable& BurstFields() {
    static const FieldTable table =
        FieldTable::Of<ParticleBurst>("Burst", nullptr,
                                      {
                                          Field::Of("time", &ParticleBurst::time),
                                          Field::Custom("count", &ParticleBurst::count, CurveCodec()),
                                          Field::Of("cycleCount", &ParticleBurst::cycleCount),
                                          Field::Of("repeatInterval", &ParticleBurst::repeatInterval),
                                      });
    return table;
}

const FieldTable& EmissionFields() {
    using M = ParticleSystemEmissionModule;
    static const FieldTable table =
        FieldTable::Of<M>("EmissionModule", nullptr,
                          {
                              Field::Of("enabled", &M::enabled),
                              Field::Custom("rateOverTime", &M::rateOverTime, CurveCodec()),
                              Field::Custom("rateOverDistance", &M::rateOverDistance, CurveCodec()),
                              Field::Array("bursts", &M::bursts, BurstFields()),
                          });
    return table;
}

const FieldTable& ShapeFields() {
    using M = ParticleSystemShapeModule;
    static const FieldTable table =
        FieldTable::Of<M>("ShapeModule", nullptr,
                          {
                              Field::Of("enabled", &M::enabled),
                              Field::Of("shapeType", &M::shapeType,
                                        {"Sphere", "Hemisphere", "Cone", "Box", "Circle", "Edge", "Mesh"}),
                              Field::Of("angle", &M::angle),
                              Field::Of("radius", &M::radius),
                              Field::Of("arc", &M::arc),
                              Field::Of("position", &M::position),
                              Field::Of("rotation", &M::rotation),
                              Field::Of("scale", &M::scale),
                          });
    return table;
}

const FieldTable& VelocityFields() {
    using M = ParticleSystemVelocityOverLifetimeModule;
    static const FieldTable table =
        FieldTable::Of<M>("VelocityOverLifetimeModule", nullptr,
                          {
                              Field::Of("enabled", &M::enabled),
                              Field::Custom("x", &M::x, CurveCodec()),
                              Field::Custom("y", &M::y, CurveCodec()),
                              Field::Custom("z", &M::z, CurveCodec()),
                              Field::Of("space", &M::space, {"Local", "World", "Custom"}),
                              Field::Custom("speedModifier", &M::speedModifier, CurveCodec()),
                          });
    return table;
}

const FieldTable& ColorFields() {
    using M = ParticleSystemColorOverLifetimeModule;
    static const FieldTable table = FieldTable::Of<M>("ColorOverLifetimeModule", nullptr,
                                                      {
                                                          Field::Of("enabled", &M::enabled),
                                                          Field::Custom("color", &M::color, GradientCodec()),
                                                      });
    return table;
}

}  // namespace

const FieldTable& ParticleSystem::Fields() {
    static const FieldTable table = FieldTable::Of<ParticleSystem>(
        "ParticleSystem", &Behaviour::Fields(),
        {
            Field::Object("main", &ParticleSystem::main, MainFields()),
            Field::Object("emission", &ParticleSystem::emission, EmissionFields()),
            Field::Object("shape", &ParticleSystem::shape, ShapeFields()),
            Field::Object("velocityOverLifetime", &ParticleSystem::velocityOverLifetime, VelocityFields()),
            Field::Object("colorOverLifetime", &ParticleSystem::colorOverLifetime, ColorFields()),
        });
    return table;
}

}  // namespace engine
