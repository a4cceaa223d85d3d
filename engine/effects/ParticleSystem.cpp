/*
 * Simulates a particle emitter and maps its settings to and from JSON. Update scales the frame
 * time and hands it to Simulate, which first ages and moves the live particles, then advances the
 * system clock and lets Emissions decide how many new ones EmitOne creates. Play, Pause, Stop and
 * Clear change the state that the next Update acts on. Emission draws from the system's own
 * generator, so the order of draws is part of the result for a given seed. The second half builds
 * the field tables, whose codecs accept a short and a long form for curves and gradients.
 */
#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/json/Json.h"
#include "engine/math/Mathf.h"
#include "engine/services/Random.h"

namespace engine {

namespace {
// A magnitude only: Simulate supplies the direction and gravityModifier scales it, so a modifier
// of 0 leaves particles weightless.
constexpr float kGravity = 9.81f;
}

// Shared by Play, Pause, Stop and Clear. With children, the action is not called separately for
// this system, so the search has to return it along with its descendants.
template <typename Action>
void ParticleSystem::ForEach(bool withChildren, Action action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) action(*ps);
}

void ParticleSystem::Reseed() {
    // The factor is the largest float below 2^32, so even a random value of 1 converts without
    // overflowing 32 bits.
    const std::uint32_t seed =
        useAutoRandomSeed ? static_cast<std::uint32_t>(Random::value() * 4294967040.0f) : randomSeed;
    // Zero is a fixed point of xorshift: NextRandom would return 0 from then on. A zero seed is
    // therefore replaced by a non-zero constant.
    rng_ = seed == 0 ? 0x9E3779B9u : seed;
}

float ParticleSystem::NextRandom() {
    // xorshift32: small, fast and the same on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so dividing by 2^24 gives a result from 0 up to, but
    // not including, 1.
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

// Only TwoConstants draws a random number, so changing a curve's mode also shifts every later draw
// of the same seed. Example: min 2, max 6 and a draw of 0.25 give 3.
float ParticleSystem::Evaluate(const MinMaxCurve& c) {
    switch (c.mode) {
        case ParticleSystemCurveMode::Constant:
            return c.constantMax;
        case ParticleSystemCurveMode::TwoConstants:
            return c.constantMin + (c.constantMax - c.constantMin) * NextRandom();
        case ParticleSystemCurveMode::Curve:
        case ParticleSystemCurveMode::TwoCurves:
            return c.curveMultiplier;
    }
    return c.constantMax;
}

// A gradient here is sampled at a random position, not at a particle's age; ageing colours are the
// business of CurrentColor. TwoGradients needs two draws: the first picks one position used in
// both gradients, the second blends the two colours found there.
Color ParticleSystem::Evaluate(const MinMaxGradient& g) {
    switch (g.mode) {
        case ParticleSystemGradientMode::Color:
            return g.colorMax;
        case ParticleSystemGradientMode::TwoColors:
            return Color::Lerp(g.colorMin, g.colorMax, NextRandom());
        case ParticleSystemGradientMode::Gradient:
        case ParticleSystemGradientMode::RandomColor:
            return g.gradientMax.Evaluate(NextRandom());
        case ParticleSystemGradientMode::TwoGradients: {
            const float t = NextRandom();
            return Color::Lerp(g.gradientMin.Evaluate(t), g.gradientMax.Evaluate(t), NextRandom());
        }
    }
    return g.colorMax;
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        // Only a stopped system starts over. A paused one still has playing_ set, so it resumes
        // with its clock, fractional emission and random sequence intact, and calling Play on a
        // running system changes nothing.
        if (!ps.playing_ && !ps.paused_) {
            ps.time_ = 0.0f;
            ps.emitDebt_ = 0.0f;
            ps.Reseed();
        }
        ps.playing_ = true;
        ps.paused_ = false;
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
        // playing_ stays set while paused, which is how Play tells a resume from a fresh start. A
        // stopped system ignores Pause.
        if (ps.playing_) ps.paused_ = true;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEach(withChildren, [behavior](ParticleSystem& ps) {
        ps.playing_ = false;
        ps.paused_ = false;
        ps.time_ = 0.0f;
        // Without the clear, live particles stay in the list and Simulate keeps ageing them until
        // they expire.
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
    });
}

// Leaves the clock and the playing state alone, so a running system goes on emitting from where it
// was.
void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

void ParticleSystem::Awake() {
    // Starts this system only; a child system is left to its own playOnAwake.
    if (main.playOnAwake) Play(false);
}

// Builds one particle in three stages: a start point and direction from the shape, a move to world
// space if asked, then the start values. Reordering the draws changes what a fixed seed produces.
void ParticleSystem::EmitOne() {
    // Checked before any draw, so a full system uses up no random numbers here. A negative
    // maxParticles counts as 0 and blocks emission.
    if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
    Particle p;
    // Shape: a start point and a direction in the system's local space (+Z is the emitter's axis).
    Vector3 position;
    Vector3 direction = Vector3::forward();
    if (shape.enabled) {
        const float arc = std::max(0.0f, shape.arc) * Mathf::Deg2Rad;
        // Drawn for every enabled shape, although only Circle and Cone use it. Moving it into
        // those cases would shift the random sequence of the others.
        const float theta = NextRandom() * arc;
        switch (shape.shapeType) {
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere: {
                // A uniform height plus a uniform angle around the axis gives directions spread
                // evenly over the sphere, without bunching at the poles. For example z = 0.6 gives
                // a ring radius of 0.8. A hemisphere keeps z at 0 or above.
                const float z =
                    shape.shapeType == ParticleSystemShapeType::Sphere ? NextRandom() * 2 - 1 : NextRandom();
                const float r = std::sqrt(std::max(0.0f, 1 - z * z));
                const float phi = NextRandom() * 2 * Mathf::PI;
                direction = Vector3(r * std::cos(phi), r * std::sin(phi), z);
                // Volume grows with the cube of the radius, so the cube root spreads points evenly
                // inside the ball. A draw of 0.125 lands at half the radius, which encloses one
                // eighth of the volume.
                position = direction * (shape.radius * std::cbrt(NextRandom()));
                break;
            }
            // Points fall within half the scale on either side of the centre. The direction is not
            // touched, so particles leave along +Z before the shape's rotation.
            case ParticleSystemShapeType::Box:
                position =
                    Vector3((NextRandom() - 0.5f) * shape.scale.x, (NextRandom() - 0.5f) * shape.scale.y,
                            (NextRandom() - 0.5f) * shape.scale.z);
                break;
            case ParticleSystemShapeType::Circle: {
                // Area grows with the square of the radius, hence the square root: a draw of 0.25
                // lands at half the radius, which encloses a quarter of the disc.
                const float r = shape.radius * std::sqrt(NextRandom());
                position = Vector3(r * std::cos(theta), r * std::sin(theta), 0);
                // Particles fly outward from the centre. A point exactly at the centre has no
                // direction to normalise, so it takes a fixed one.
                direction = position.magnitude() > 0 ? position.normalized() : Vector3::right();
                break;
            }
            case ParticleSystemShapeType::Cone:
            // Shape types without a case of their own are emitted as a cone.
            default: {
                const float r = std::sqrt(NextRandom());
                position = Vector3(r * shape.radius * std::cos(theta), r * shape.radius * std::sin(theta), 0);
                // The lean grows with the distance from the axis: the centre goes straight and the
                // rim leans by the full angle. At 45 degrees, r = 0.5 gives a spread of 0.5, about
                // 26.6 degrees. The clamp stops short of 90, where the tangent has no finite
                // value.
                const float spread = std::tan(std::clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad) * r;
                direction = Vector3(spread * std::cos(theta), spread * std::sin(theta), 1).normalized();
                break;
            }
        }
        const Quaternion turn = Quaternion::Euler(shape.rotation.x, shape.rotation.y, shape.rotation.z);
        // The rotation turns the point about the shape's own origin, so it must come before the
        // offset is added. The direction is turned but never offset.
        position = turn * position + shape.position;
        direction = turn * direction;
    }
    p.velocity = direction * Evaluate(main.startSpeed);
    p.position = position;
    // In world space the particle is converted once, at birth, and no longer follows the emitter.
    // The velocity is only rotated, so the transform's scale does not alter the start speed.
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        p.position = transform()->TransformPoint(position);
        p.velocity = transform()->rotation() * p.velocity;
    }
    // The floor keeps the lifetime positive even when the curve yields zero or less.
    p.startLifetime = std::max(0.001f, Evaluate(main.startLifetime));
    p.remainingLifetime = p.startLifetime;
    p.startSize = Evaluate(main.startSize);
    // The setting is in radians, while the particle stores degrees.
    p.rotation = Evaluate(main.startRotation) * Mathf::Rad2Deg;
    p.startColor = Evaluate(main.startColor);
    particles_.push_back(p);
}

// Works on a stopped system too, because Simulate moves live particles whether or not the system
// plays. A count of zero or less creates nothing.
void ParticleSystem::Emit(int count) {
    if (rng_ == 1 && !playing_) Reseed();
    for (int i = 0; i < count; ++i) EmitOne();
}

// What the emission module asks for between system times from and to (within one loop).
void ParticleSystem::Emissions(float from, float to) {
    if (!emission.enabled || to <= from) return;
    // The fraction of a particle owed carries over to the next step, so low rates survive short
    // frames. At 10 per second and steps of 0.016 s, each adds 0.16; the seventh reaches 1.12,
    // emits one and keeps 0.12.
    emitDebt_ += Evaluate(emission.rateOverTime) * (to - from);
    const int whole = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(whole);
    for (int i = 0; i < whole; ++i) EmitOne();
    for (const ParticleBurst& burst : emission.bursts) {
        const int cycles = std::max(1, burst.cycleCount);
        for (int c = 0; c < cycles; ++c) {
            // A cycle count below 1 still fires once. With time 0, three cycles and an interval of
            // 0.5, the burst fires at 0, 0.5 and 1. The minimum interval keeps cycles from sharing
            // one instant.
            const float at = burst.time + static_cast<float>(c) * std::max(0.0001f, burst.repeatInterval);
            // The range includes its start and excludes its end, so a burst on the border of two
            // steps fires in the later one and not twice.
            if (at >= from && at < to) {
                const int n = static_cast<int>(std::lround(Evaluate(burst.count)));
                for (int i = 0; i < n; ++i) EmitOne();
            }
        }
    }
}

// Moves the existing particles before emitting, so a new particle is first shown at its birth
// position and starts moving with the next step.
void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Live particles age, fall and move, whether or not the system still emits.
    const float gravity = Evaluate(main.gravityModifier) * kGravity;
    Vector3 down = Vector3::down();
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local) {
        // Local particles are stored in the emitter's frame. Turning world down into that frame
        // keeps gravity pointing down in the world when the emitter is tilted.
        down = Quaternion::Inverse(transform()->rotation()) * down;
    }
    for (Particle& p : particles_) {
        p.remainingLifetime -= dt;
        // Gravity accumulates in the stored velocity, and the position below uses the updated
        // value.
        p.velocity += down * (gravity * dt);
        Vector3 extra;
        if (velocityOverLifetime.enabled) {
            extra = Vector3(velocityOverLifetime.x.constant(), velocityOverLifetime.y.constant(),
                            velocityOverLifetime.z.constant());
        }
        const float speedScale =
            velocityOverLifetime.enabled ? velocityOverLifetime.speedModifier.constant() : 1.0f;
        // The speed modifier and the extra velocity act on this step's movement only. Writing them
        // back into p.velocity would compound them every frame.
        p.position += (p.velocity * speedScale + extra) * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0; });

    // Comes after the particle update so that the last particles of a stopped system live out
    // their time.
    if (!isPlaying()) return;
    float from = time_;
    float to = time_ + dt;
    if (main.startDelay.constant() > 0 && to < main.startDelay.constant()) {
        time_ = to;
        return;
    }
    // Splits a step at each loop end so no part of it is lost. With duration 5, a clock at 4.9 and
    // dt 0.3, it emits for 4.9 to 5, then for 0 to 0.2. A long step may pass several loops. The
    // test for a positive duration keeps the loop finite.
    while (to >= main.duration && main.duration > 0) {
        Emissions(from, main.duration);
        if (!main.loop) {
            // Emission ends here, but the particles remain. With playing_ cleared, the next Play
            // starts again from time 0.
            playing_ = false;
            time_ = main.duration;
            return;
        }
        to -= main.duration;
        from = 0;
    }
    Emissions(from, to);
    time_ = to;
}

void ParticleSystem::Update() {
    // Returning before Simulate freezes the live particles as well as the emission.
    if (isPaused()) return;
    Simulate(Time::deltaTime() * main.simulationSpeed);
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
    Color c = p.startColor;
    if (colorOverLifetime.enabled) {
        const Color over = colorOverLifetime.color.mode == ParticleSystemGradientMode::Color
                               ? colorOverLifetime.color.colorMax
                               : colorOverLifetime.color.gradientMax.Evaluate(p.age01());
        c = Color(c.r * over.r, c.g * over.g, c.b * over.b, c.a * over.a);
    }
    return c;
}

// ---- fields ---------------------------------------------------------------------------------------

namespace {

// Small readers for the curve and gradient forms; each returns "" or the reason.
struct JsonIn {
    const Json& object;
    std::string error;
    std::vector<std::string> seen;

    // Null means the key is absent, and the readers then leave the target at its current value.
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
        // Only the first error is kept, so later ones do not hide the cause.
        if (error.empty()) error = "'" + key + "': " + reason;
    }
    template <typename E, std::size_t N>
    void Enum(const char* key, E& out, const char* const (&names)[N]) {
        const Json* v = Get(key);
        if (!v) return;
        for (std::size_t i = 0; i < N; ++i) {
            if (v->is_string() && v->get<std::string>() == names[i]) {
                // The position in the list becomes the enum value, so names must follow the
                // enumerator order, starting at 0.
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

// Indexed by the enum value when writing and searched when reading. Reordering an entry would
// change the meaning of saved data.
constexpr const char* kCurveModes[] = {"Constant", "Curve", "TwoCurves", "TwoConstants"};
constexpr const char* kGradientModes[] = {"Color", "Gradient", "TwoColors", "TwoGradients", "RandomColor"};

bool ReadColor(const Json& v, Color& out) {
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    // Alpha starts at 1, so three numbers give an opaque colour. The result is assigned only once
    // every element has passed, so a bad colour leaves out untouched.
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
            // "constant" and "max" share one target. If both are given, "max" wins because it is
            // read later.
            in.Float("max", curve.constantMax);
            in.Float("multiplier", curve.curveMultiplier);
            return in.Done();
        },
        [](const void* value) -> Json {
            const auto& curve = *static_cast<const MinMaxCurve*>(value);
            // Shows what reading back a bare number would produce. The short form is written only
            // if the other values match it; otherwise the object form keeps them.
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

// A key list that is present replaces the old one entirely, and an absent one leaves it alone.
// Keys keep the order of the JSON, and Gradient::Evaluate relies on ascending times.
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
            // Errors nest, so the message shows the path: "'colorKeys': 'time': expected a
            // number".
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
            // An array can only be the short colour form, which resets the whole value. An object
            // changes just the keys it names.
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
            // Gradient declares no equality operator, so two gradients are compared through their
            // JSON.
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
    // Built once, on the first call, and shared after that; the other tables below work the same
    // way.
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
    // Calling BurstFields() here ensures the nested table exists before this one refers to it.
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
    // "Edge" and "Mesh" are accepted as names, and EmitOne gives them the cone's treatment.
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

// Joins the module tables into one tree and links to the fields of Behaviour, so inherited
// settings are covered too. randomSeed is registered with a copy function instead of a codec.
const FieldTable& ParticleSystem::Fields() {
    static const FieldTable table = FieldTable::Of<ParticleSystem>(
        "ParticleSystem", &Behaviour::Fields(),
        {
            Field::Object("main", &ParticleSystem::main, MainFields()),
            Field::Object("emission", &ParticleSystem::emission, EmissionFields()),
            Field::Object("shape", &ParticleSystem::shape, ShapeFields()),
            Field::Object("velocityOverLifetime", &ParticleSystem::velocityOverLifetime, VelocityFields()),
            Field::Object("colorOverLifetime", &ParticleSystem::colorOverLifetime, ColorFields()),
            Field::Runtime<ParticleSystem>(
                "randomSeed",
                [](const ParticleSystem& from, ParticleSystem& to) { to.randomSeed = from.randomSeed; }),
            Field::Of("useAutoRandomSeed", &ParticleSystem::useAutoRandomSeed),
        });
    return table;
}

}  // namespace engine
