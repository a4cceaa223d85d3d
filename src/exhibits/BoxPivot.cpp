/*
 * Keeps a fixed pool of balloons and recycles it in waves. Awake builds the pool, OnEnable starts
 * the endless CoBalloonInterval, and each wave runs as a coroutine of its own that calls
 * BallonStart for the slots in order. Update switches off balloons that rose high enough, and a
 * later wave switches them on again. OnDisable stops the routines and hides the pool, so the next
 * enable begins with a fresh wave.
 */
#include "exhibits/BoxPivot.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/rendering/Renderer.h"
#include "engine/services/Random.h"

namespace vellora {

void BoxPivot::Awake() {
    InitBalloonList();
}

void BoxPivot::InitBalloonList() {
    engine::GameObject* original = balloon.get();
    if (!original) return;
    balloonList.clear();
    balloonOriginPosition = original->transform()->localPosition();
    engine::Transform* parent = transform()->parent() ? transform()->parent() : transform();
    // Starts at 1 because the original takes the last slot: a count of 7 makes 6 copies plus the
    // original.
    for (int i = 1; i < balloonCount; ++i) {
        if (engine::GameObject* copy = engine::Instantiate(original, parent)) balloonList.emplace_back(copy);
    }
    balloonList.emplace_back(original);
}

void BoxPivot::OnEnable() {
    StartCoroutine("CoBalloonInterval", CoBalloonInterval());
}

engine::Routine BoxPivot::CoBalloonInterval() {
    while (true) {
        // Started without waiting for it, so waves keep to their interval: 7 launches 0.2 s apart
        // span 1.2 s, well before the next wave at 3 s.
        StartCoroutine("CoBalloonStartTrigger", CoBalloonStartTrigger());
        co_await engine::WaitForSeconds{kWaveInterval};
    }
}

engine::Routine BoxPivot::CoBalloonStartTrigger() {
    // Works on a copy, since used sizes are erased and the next wave needs the full set.
    std::vector<engine::Vector3> sizes = sizeContainer;
    for (int i = 0; i < balloonCount; ++i) {
        if (sizes.empty()) co_return;  // more balloons than sizes: the rest wait for the next wave
        const int r = engine::Random::Range(0, 255);
        // With 7 sizes left, r = 200 gives 200 % 7 = 4, the fifth size; with 6 left the same r
        // gives 200 % 6 = 2.
        const std::size_t k = static_cast<std::size_t>(r) % sizes.size();
        BallonStart(i, sizes[k]);
        sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(k));
        co_await engine::WaitForSeconds{kLaunchInterval};
    }
}

void BoxPivot::BallonStart(int index, const engine::Vector3& scale) {
    if (index < 0 || index >= static_cast<int>(balloonList.size())) return;
    engine::GameObject* target = balloonList[static_cast<std::size_t>(index)].get();
    if (!target) return;
    const float x = engine::Random::Range(balloonXPositionMin, balloonXPositionMax);
    target->transform()->SetLocalPosition({x, balloonOriginPosition.y, balloonOriginPosition.z});
    target->SetActive(true);
    // Has to follow SetActive(true), since the renderer search skips inactive objects.
    BalloonMateiralSet(target, scale);
    BalloonAnimationStart(target);
}

void BoxPivot::BalloonMateiralSet(engine::GameObject* target, const engine::Vector3& scale) {
    auto* renderer = target->GetComponentInChildren<engine::Renderer>(false);
    if (!renderer) return;
    if (!balloonColorList.empty()) {
        engine::MaterialPropertyBlock block;
        // Reading the block first keeps the other properties already set in it.
        renderer->GetPropertyBlock(block);
        const int r = engine::Random::Range(0, 255);
        block.SetColor("_Color", balloonColorList[static_cast<std::size_t>(r) % balloonColorList.size()]);
        renderer->SetPropertyBlock(block);
    }
    renderer->transform()->SetLocalScale(scale);
}

void BoxPivot::BalloonAnimationStart(engine::GameObject* target) {
    auto* animator = target->GetComponentInChildren<engine::Animator>(true);
    if (!animator) return;
    animator->SetEnabled(true);
    // A draw of 80 gives a speed of 0.28, a draw of 99 about 0.35.
    animator->SetSpeed(static_cast<float>(engine::Random::Range(80, 100)) * 0.0035f);
    animator->SetTrigger("Restart");
    animator->SetPlaybackTime(0.0f);
}

void BoxPivot::Update() {
    for (int i = 0; i < balloonCount && i < static_cast<int>(balloonList.size()); ++i) {
        engine::GameObject* target = balloonList[static_cast<std::size_t>(i)].get();
        if (!target || !target->activeSelf() || target->transform()->childCount() == 0) continue;
        if (target->transform()->GetChild(0)->localPosition().y > ballonHeightLimit) target->SetActive(false);
    }
}

void BoxPivot::OnDisable() {
    StopAllCoroutines();
    for (const auto& each : balloonList) {
        if (each) each->SetActive(false);
    }
}

void BoxPivot::OnCloned(const engine::CloneMap& map) {
    // The handles are remapped so that a clone drives its own balloons rather than the original's.
    map.RemapInPlace(balloon);
    for (auto& each : balloonList) map.RemapInPlace(each);
}

}  // namespace vellora
