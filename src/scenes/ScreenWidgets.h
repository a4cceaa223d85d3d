#pragma once
// The building blocks the visitor's and the staff screens are made of: UI objects placed in their parent,
// filled rectangles, labels, buttons. Each screen keeps its own colours and passes them in.
//
// Objects are created in the active scene. Thread safety: main thread only.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/TextTypes.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace vellora::scenes::widgets {

// A UI object at a point of its parent: anchor = pivot = at (so the offset moves its edge at that point),
// with a size. Without a parent it is a root.
engine::GameObject* Node(const std::string& name, engine::GameObject* parent, engine::Vector2 at,
                         engine::Vector2 size, engine::Vector2 offset = {});
// A UI object covering its parent.
engine::GameObject* Stretched(const std::string& name, engine::GameObject* parent);
engine::ui::Image* Fill(engine::GameObject* object, engine::Color color);
// A label over the whole parent, shrinking to fit down to half its size.
engine::ui::Text* Label(engine::GameObject* parent, const std::string& text, int size, engine::Color color,
                        engine::ui::TextAnchor align = engine::ui::TextAnchor::MiddleCenter,
                        const std::string& name = "Label");
// A filled button, with a label when text is given.
engine::ui::Button* Button(const std::string& name, engine::GameObject* parent, engine::Vector2 at,
                           engine::Vector2 size, engine::Vector2 offset, engine::Color color,
                           const std::string& text, int textSize, engine::Color textColor);

}  // namespace vellora::scenes::widgets
