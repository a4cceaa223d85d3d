#pragma once
// BoxPivot: turns one balloon of a bundle into balloonCount balloons that rise in waves: every 3 s a wave
// launches them 0.2 s apart, each at a random x along the bottom with a random colour (in the renderer's
// property block, so they share their material), one of the seven sizes of sizeContainer (each once per
// wave) and a slightly random animation speed. A balloon whose first child rose above ballonHeightLimit
// is hidden until a later wave.
//
// Threads: main thread only. Ownership: owned by its game object; the balloons are borrowed handles
// (the copies are children of this object's parent).

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/routines/Routine.h"

namespace vellora {

class BoxPivot : public engine::MonoBehaviour {
public:
    static constexpr float kWaveInterval = 3.0f;
    static constexpr float kLaunchInterval = 0.2f;

    engine::Ref<engine::GameObject> balloon;
    std::vector<engine::Color> balloonColorList;
    int balloonCount = 7;
    float balloonXPositionMin = 0.02455f;
    float balloonXPositionMax = 0.145f;
    float ballonHeightLimit = 0.5f;
    engine::Vector3 balloonOriginPosition;
    std::vector<engine::Ref<engine::GameObject>> balloonList;
    std::vector<engine::Vector3> sizeContainer = {{1.44f, 1.2f, 1.44f}, {1.44f, 1.2f, 1.44f}, {1.2f, 1, 1.2f},
                                                  {1.2f, 1, 1.2f},      {1.2f, 1, 1.2f},      {1, 0.83f, 1},
                                                  {1, 0.83f, 1}};

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;

private:
    void InitBalloonList();
    engine::Routine CoBalloonInterval();
    engine::Routine CoBalloonStartTrigger();
    void BallonStart(int index, const engine::Vector3& scale);
    void BalloonMateiralSet(engine::GameObject* target, const engine::Vector3& scale);
    void BalloonAnimationStart(engine::GameObject* target);
};

}  // namespace vellora
