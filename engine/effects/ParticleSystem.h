#pragma once
// ParticleSystem: the emitter's settings by module, and its play state. Particles themselves are not
// simulated here; time advances with the frame (scaled by simulationSpeed) and a non-looping system
// stops after its duration.
//
// The modules are plain values reached as fields (ps->main.startSize.constantMax *= 2).
// Ownership: a component of its game object. Thread safety: main thread only.

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/effects/Gradient.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class ParticleSystemCurveMode { Constant, Curve, TwoCurves, TwoConstants };
enum class ParticleSystemGradientMode { Color, Gradient, TwoColors, TwoGradients, RandomColor };
enum class ParticleSystemSimulationSpace { Local, World, Custom };
enum class ParticleSystemShapeType { Sphere, Hemisphere, Cone, Box, Circle, Edge, Mesh };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

// A number that is a constant, a random pick between two constants, or a curve (curves: multiplier only).
struct MinMaxCurve {
    ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
    float constantMin = 0.0f;
    float constantMax = 0.0f;  // also the single constant
    float curveMultiplier = 1.0f;

    MinMaxCurve() = default;
    MinMaxCurve(float constant) : constantMax(constant) {}  // NOLINT: implicit, as in the scripting API
    MinMaxCurve(float min, float max)
        : mode(ParticleSystemCurveMode::TwoConstants), constantMin(min), constantMax(max) {}

    float constant() const { return constantMax; }
};

struct MinMaxGradient {
    ParticleSystemGradientMode mode = ParticleSystemGradientMode::Color;
    Color colorMin = Color::white();
    Color colorMax = Color::white();  // also the single colour
    Gradient gradientMin;
    Gradient gradientMax;  // also the single gradient

    MinMaxGradient() = default;
    MinMaxGradient(const Color& c) : colorMax(c) {}  // NOLINT: implicit, as in the scripting API
    MinMaxGradient(const Color& min, const Color& max)
        : mode(ParticleSystemGradientMode::TwoColors), colorMin(min), colorMax(max) {}
    MinMaxGradient(const Gradient& g)
        : mode(ParticleSystemGradientMode::Gradient), gradientMax(g) {}  // NOLINT

    Color color() const { return colorMax; }
    const Gradient& gradient() const { return gradientMax; }
};

struct ParticleSystemMainModule {
    float duration = 5.0f;
    bool loop = true;
    MinMaxCurve startDelay{0.0f};
    MinMaxCurve startLifetime{5.0f};
    MinMaxCurve startSpeed{5.0f};
    MinMaxCurve startSize{1.0f};
    MinMaxCurve startRotation{0.0f};
    MinMaxGradient startColor{Color::white()};
    MinMaxCurve gravityModifier{0.0f};
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    float simulationSpeed = 1.0f;
    bool playOnAwake = true;
    int maxParticles = 1000;
};

struct ParticleBurst {
    float time = 0.0f;
    MinMaxCurve count{30.0f};
    int cycleCount = 1;
    float repeatInterval = 0.01f;
};

struct ParticleSystemEmissionModule {
    bool enabled = true;
    MinMaxCurve rateOverTime{10.0f};
    MinMaxCurve rateOverDistance{0.0f};
    std::vector<ParticleBurst> bursts;
};

struct ParticleSystemShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float angle = 25.0f;
    float radius = 1.0f;
    float arc = 360.0f;
    Vector3 position;
    Vector3 rotation;  // Euler angles
    Vector3 scale = Vector3::one();
};

struct ParticleSystemVelocityOverLifetimeModule {
    bool enabled = false;
    MinMaxCurve x{0.0f};
    MinMaxCurve y{0.0f};
    MinMaxCurve z{0.0f};
    ParticleSystemSimulationSpace space = ParticleSystemSimulationSpace::Local;
    MinMaxCurve speedModifier{1.0f};
};

struct ParticleSystemColorOverLifetimeModule {
    bool enabled = false;
    MinMaxGradient color{Gradient{}};
};

class ParticleSystem : public MonoBehaviour {
public:
    ParticleSystemMainModule main;
    ParticleSystemEmissionModule emission;
    ParticleSystemShapeModule shape;
    ParticleSystemVelocityOverLifetimeModule velocityOverLifetime;
    ParticleSystemColorOverLifetimeModule colorOverLifetime;

    // A copy has the same settings and starts stopped (it plays on awake if set to).
    static const FieldTable& Fields();  // see FieldTable.h

    // withChildren: also every particle system below this object.
    void Play(bool withChildren = true);
    void Pause(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);

    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    bool isEmitting() const { return isPlaying() && emission.enabled; }
    float time() const { return time_; }
    void SetTime(float seconds) { time_ = seconds; }

    void Awake() override;
    void Update() override;

private:
    template <typename Action>
    void ForEach(bool withChildren, Action action);

    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0.0f;
};

}  // namespace engine
