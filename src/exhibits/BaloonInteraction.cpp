/*
 * Runs one balloon flight per enable. Awake finds the burst effect and the spawn and end points
 * below the parent, OnEnable draws a start and an end at random, and FixedUpdate moves the balloon
 * until it is switched off. Tapping, arriving and climbing too high all end in SetActive(false),
 * so OnDisable is the single place that hands the balloon back to its ObjectInteraction.
 */
#include "exhibits/BaloonInteraction.h"

#include "engine/core/GameObject.h"
#include "engine/services/Debug.h"
#include "engine/services/Random.h"
#include "exhibits/ObjectInteraction.h"

namespace vellora {

namespace {
constexpr float kReachedDistance = 0.01f;
constexpr float kHeightLimit = 15.0f;
}  // namespace

void BaloonInteraction::SetObjectInteraction(ObjectInteraction* interactor) {
    // Stored before the collecting, which reads it.
    objectInteractor = interactor;
    CollectAudios();
}

void BaloonInteraction::CollectAudios() {
    audios.clear();
    if (!objectInteractor) return;
    for (engine::AudioSource* source : objectInteractor->GetComponentsInChildren<engine::AudioSource>(true))
        audios.emplace_back(source);
}

void BaloonInteraction::Awake() {
    engine::Transform* parent = transform()->parent();
    if (parent) {
        baloonEffect = parent->gameObject()->GetComponentInChildren<engine::ParticleSystem>(true);
        spawnPositions.clear();
        endPositions.clear();
        if (engine::Transform* spawn = parent->Find("SpawnPoint")) {
            for (int i = 0; i < spawn->childCount(); ++i) spawnPositions.emplace_back(spawn->GetChild(i));
        }
        if (engine::Transform* end = parent->Find("EndPoint")) {
            for (int i = 0; i < end->childCount(); ++i) endPositions.emplace_back(end->GetChild(i));
        }
    }
    CollectAudios();
}

void BaloonInteraction::OnEnable() {
    startIndex = engine::Random::Range(0, static_cast<int>(spawnPositions.size()));
    endIndex = engine::Random::Range(0, static_cast<int>(endPositions.size()));
    // With no spawn points the size is 0, so no index passes the test and the balloon starts from
    // where it already is.
    if (startIndex < static_cast<int>(spawnPositions.size()) &&
        spawnPositions[static_cast<std::size_t>(startIndex)])
        transform()->SetPosition(spawnPositions[static_cast<std::size_t>(startIndex)]->position());
    // Distance per physics step: a balloon facing straight up from height 0 needs about 300 steps
    // to pass 15.
    ratio = 0.05f;
}

void BaloonInteraction::FixedUpdate() {
    transform()->SetPosition(transform()->position() + transform()->forward() * ratio);
    // Without an end point this is false, and the height limit alone ends the flight of an
    // untapped balloon.
    const bool hasEnd =
        endIndex < static_cast<int>(endPositions.size()) && endPositions[static_cast<std::size_t>(endIndex)];
    const bool reached =
        hasEnd && engine::Vector3::Distance(transform()->position(),
                                            endPositions[static_cast<std::size_t>(endIndex)]->position()) <
                      kReachedDistance;
    if (reached || transform()->position().y > kHeightLimit) gameObject()->SetActive(false);
}

void BaloonInteraction::OnMouseDown() {
    engine::Debug::Log("오브젝트 클릭하였음!!");
    if (baloonEffect) {
        baloonEffect->transform()->SetPosition(transform()->position());
        baloonEffect->gameObject()->SetActive(true);
        baloonEffect->Play();
    }
    gameObject()->SetActive(false);
    // These sources come from the controller's subtree. Stop then Play restarts a sound still
    // running from an earlier tap, and looping sources are left as they are.
    for (const auto& source : audios) {
        if (!source || source->loop) continue;
        source->Stop();
        source->Play();
    }
}

void BaloonInteraction::OnDisable() {
    if (objectInteractor) objectInteractor->ReturnBalloon(gameObject());
}

}  // namespace vellora
