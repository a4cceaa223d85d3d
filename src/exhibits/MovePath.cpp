/*
 * Copies the positions of a random path's live way points into a tween that moves the transform.
 * Positions are read once at take-off, so way points moved later do not bend a flight under way.
 */
#include "exhibits/MovePath.h"

#include "engine/core/GameObject.h"
#include "engine/services/Debug.h"
#include "engine/services/Random.h"
#include "engine/tween/Tweens.h"

namespace vellora {

PathList MovePath::GetPath(int index) const {
    if (index < 0 || index >= static_cast<int>(pathgroup.size())) return {};
    return pathgroup[static_cast<std::size_t>(index)];
}

void MovePath::DoMovePath(engine::Transform* tr) {
    if (engine::IsNull(tr)) return;
    if (pathgroup.empty()) {
        engine::Debug::LogWarning("[MovePath] no paths to fly");
        return;
    }
    // The index is used unchecked below, which relies on Range leaving out its upper bound: 3
    // paths give 0, 1 or 2.
    const int index = engine::Random::Range(0, static_cast<int>(pathgroup.size()));
    std::vector<engine::Vector3> points;
    for (const auto& point : pathgroup[static_cast<std::size_t>(index)].path) {
        if (point) points.push_back(point->position());
    }
    if (points.empty()) {
        engine::Debug::LogWarning("[MovePath] the chosen path has no way points");
        return;
    }
    // Moved before it is activated, so it does not appear at its old place first.
    tr->SetPosition(points.front());
    tr->gameObject()->SetActive(true);
    using namespace engine::tween;
    // A handle, since the object may be destroyed during the flight and a raw pointer would then
    // dangle in the callback.
    engine::Ref<engine::GameObject> flier(tr->gameObject());
    PathTween flight = DOPath(tr, points, kFlightSeconds, PathType::CatmullRom, PathMode::Full3D, 10);
    flight.SetOptions(false, AxisConstraint::None, AxisConstraint::X | AxisConstraint::Z | AxisConstraint::W)
        .SetLookAt(0.01f, std::nullopt, engine::Vector3::up());
    flight.OnComplete([flier] {
        if (flier) flier->SetActive(false);
    });
}

void MovePath::OnCloned(const engine::CloneMap& map) {
    for (auto& list : pathgroup) {
        for (auto& point : list.path) map.RemapInPlace(point);
    }
}

}  // namespace vellora
