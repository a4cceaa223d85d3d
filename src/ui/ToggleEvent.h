#pragma once
// ToggleEvent and DropDownEvent: colour the labels of selection lists. ToggleEvent colours one label by
// its toggle's state; DropDownEvent recolours the labels of the list that holds the selected object.
// Threads: main thread only. Ownership: components of the scene.

#include <array>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"

namespace engine::ui {
class Text;
class Toggle;
}  // namespace engine::ui

namespace vellora {

class ToggleEvent : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Toggle> m_Tog;
    engine::Ref<engine::ui::Text> m_Text;  // set in the scene
    std::array<engine::Color, 2> m_Col{engine::Color(1, 1, 1, 1), engine::Color(1, 0, 0, 1)};  // on, off

    void Awake() override;

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

class DropDownEvent : public engine::MonoBehaviour {
public:
    void OnUpdateList();
};

}  // namespace vellora
