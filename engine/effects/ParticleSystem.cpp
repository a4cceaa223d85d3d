#include "engine/effects/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/services/Random.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
}

template <typename Action>
void ParticleSystem::ForEach(bool withChildren, Action action) {
    if (!withChildren) {
        action(*this);
        return;
    }
    for (ParticleSystem* ps : gameObject()->GetComponentsInChildren<ParticleSystem>(true)) action(*ps);
}

void ParticleSystem::Reseed() {
    const std::uint32_t seed =
        useAutoRandomSeed ? static_cast<std::uint32_t>(Random::value() * 4294967040.0f) : randomSeed;
    rng_ = seed == 0 ? 0x9E3779B9u : seed;
}

float ParticleSystem::NextRandom() {
    // xorshift32: small, fast and the same on every platform.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

float ParticleSystem::Evaluate(const MinMaxCurve& c) {
    switch (c.mode) {
        case ParticleSystemCurveMode::Constant: return c.constantMax;
        case ParticleSystemCurveMode::TwoConstants:
            return c.constantMin + (c.constantMax - c.constantMin) * NextRandom();
        case ParticleSystemCurveMode::Curve:
        case ParticleSystemCurveMode::TwoCurves: return c.curveMultiplier;
    }
    return c.constantMax;
}

Color ParticleSystem::Evaluate(const MinMaxGradient& g) {
    switch (g.mode) {
        case ParticleSystemGradientMode::Color: return g.colorMax;
        case ParticleSystemGradientMode::TwoColors: return Color::Lerp(g.colorMin, g.colorMax, NextRandom());
        case ParticleSystemGradientMode::Gradient:
        case ParticleSystemGradientMode::RandomColor: return g.gradientMax.Evaluate(NextRandom());
        case ParticleSystemGradientMode::TwoGradients: {
            const float t = NextRandom();
            return Color::Lerp(g.gradientMin.Evaluate(t), g.gradientMax.Evaluate(t), NextRandom());
        }
    }
    return g.colorMax;
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) {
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
        if (ps.playing_) ps.paused_ = true;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEach(withChildren, [behavior](ParticleSystem& ps) {
        ps.playing_ = false;
        ps.paused_ = false;
        ps.time_ = 0.0f;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) ps.particles_.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& ps) { ps.particles_.clear(); });
}

void ParticleSystem::Awake() {
    if (main.playOnAwake) Play(false);
}

void ParticleSystem::EmitOne() {
    if (static_cast<int>(particles_.size()) >= std::max(0, main.maxParticles)) return;
    Particle p;
    // Shape: a start point and a direction in the system's local space (+Z is the emitter's axis).
    Vector3 position;
    Vector3 direction = Vector3::forward();
    if (shape.enabled) {
        const float arc = std::max(0.0f, shape.arc) * Mathf::Deg2Rad;
        const float theta = NextRandom() * arc;
        switch (shape.shapeType) {
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere: {
                const float z = shape.shapeType == ParticleSystemShapeType::Sphere ? NextRandom() * 2 - 1 : NextRandom();
                const float r = std::sqrt(std::max(0.0f, 1 - z * z));
                const float phi = NextRandom() * 2 * Mathf::PI;
                direction = Vector3(r * std::cos(phi), r * std::sin(phi), z);
                position = direction * (shape.radius * std::cbrt(NextRandom()));
                break;
            }
            case ParticleSystemShapeType::Box:
                position = Vector3((NextRandom() - 0.5f) * shape.scale.x, (NextRandom() - 0.5f) * shape.scale.y,
                                   (NextRandom() - 0.5f) * shape.scale.z);
                break;
            case ParticleSystemShapeType::Circle: {
                const float r = shape.radius * std::sqrt(NextRandom());
                position = Vector3(r * std::cos(theta), r * std::sin(theta), 0);
                direction = position.magnitude() > 0 ? position.normalized() : Vector3::right();
                break;
            }
            case ParticleSystemShapeType::Cone:
            default: {
                const float r = std::sqrt(NextRandom());
                position = Vector3(r * shape.radius * std::cos(theta), r * shape.radius * std::sin(theta), 0);
                const float spread = std::tan(std::clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad) * r;
                direction = Vector3(spread * std::cos(theta), spread * std::sin(theta), 1).normalized();
                break;
            }
        }
        const Quaternion turn = Quaternion::Euler(shape.rotation.x, shape.rotation.y, shape.rotation.z);
        position = turn * position + shape.position;
        direction = turn * direction;
    }
    p.velocity = direction * Evaluate(main.startSpeed);
    p.position = position;
    if (main.simulationSpace == ParticleSystemSimulationSpace::World) {
        p.position = transform()->TransformPoint(position);
        p.velocity = transform()->rotation() * p.velocity;
    }
    p.startLifetime = std::max(0.001f, Evaluate(main.startLifetime));
    p.remainingLifetime = p.startLifetime;
    p.startSize = Evaluate(main.startSize);
    p.rotation = Evaluate(main.startRotation) * Mathf::Rad2Deg;
    p.startColor = Evaluate(main.startColor);
    particles_.push_back(p);
}

void ParticleSystem::Emit(int count) {
    if (rng_ == 1 && !playing_) Reseed();
    for (int i = 0; i < count; ++i) EmitOne();
}

// What the emission module asks for between system times from and to (within one loop).
void ParticleSystem::Emissions(float from, float to) {
    if (!emission.enabled || to <= from) return;
    emitDebt_ += Evaluate(emission.rateOverTime) * (to - from);
    const int whole = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(whole);
    for (int i = 0; i < whole; ++i) EmitOne();
    for (const ParticleBurst& burst : emission.bursts) {
        const int cycles = std::max(1, burst.cycleCount);
        for (int c = 0; c < cycles; ++c) {
            const float at = burst.time + static_cast<float>(c) * std::max(0.0001f, burst.repeatInterval);
            if (at >= from && at < to) {
                const int n = static_cast<int>(std::lround(Evaluate(burst.count)));
                for (int i = 0; i < n; ++i) EmitOne();
            }
        }
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Live particles age, fall and move, whether or not the system still emits.
    const float gravity = Evaluate(main.gravityModifier) * kGravity;
    Vector3 down = Vector3::down();
    if (main.simulationSpace == ParticleSystemSimulationSpace::Local) {
        down = Quaternion::Inverse(transform()->rotation()) * down;
    }
    for (Particle& p : particles_) {
        p.remainingLifetime -= dt;
        p.velocity += down * (gravity * dt);
        Vector3 extra;
        if (velocityOverLifetime.enabled) {
            extra = Vector3(velocityOverLifetime.x.constant(), velocityOverLifetime.y.constant(),
                            velocityOverLifetime.z.constant());
        }
        const float speedScale = velocityOverLifetime.enabled ? velocityOverLifetime.speedModifier.constant() : 1.0f;
        p.position += (p.velocity * speedScale + extra) * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0; });

    if (!isPlaying()) return;
    float from = time_;
    float to = time_ + dt;
    if (main.startDelay.constant() > 0 && to < main.startDelay.constant()) {
        time_ = to;
        return;
    }
    while (to >= main.duration && main.duration > 0) {
        Emissions(from, main.duration);
        if (!main.loop) {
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

}  // namespace engine
