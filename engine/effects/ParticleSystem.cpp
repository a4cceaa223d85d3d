#include "engine/effects/ParticleSystem.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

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

}  // namespace engine
