/*
 * Each builder makes a rectangle under a parent first, then adds graphics to it or to a child
 * stretched over it. A button is thus a placed node with an image and, when text is given, a label
 * child; an icon is a label switched to the glyph font.
 */
#include "scenes/ScreenWidgets.h"

#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace vellora::scenes::widgets {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

GameObject* Node(const std::string& name, GameObject* parent, Vector2 at, Vector2 size, Vector2 offset) {
    auto* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
    go->AddComponent<ui::RectTransform>()->Place(at, size, offset);
    return go;
}

GameObject* Stretched(const std::string& name, GameObject* parent) {
    // Unlike Node, this needs a non-null parent, and so do Label and Icon, which build on it.
    auto* go = GameObject::Create(name, parent->transform());
    go->AddComponent<ui::RectTransform>()->Stretch();
    return go;
}

ui::Image* Fill(GameObject* object, Color color) {
    auto* image = object->AddComponent<ui::Image>();
    image->color = color;
    return image;
}

ui::Text* Label(GameObject* parent, const std::string& text, int size, Color color, ui::TextAnchor align,
                const std::string& name) {
    auto* label = Stretched(name, parent)->AddComponent<ui::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->alignment = align;
    label->resizeTextForBestFit = true;
    // Integer division: 48 may shrink to 24, 35 to 17.
    label->resizeTextMinSize = size / 2;
    label->resizeTextMaxSize = size;
    return label;
}

ui::Text* Icon(GameObject* parent, const char* glyph, int size, Color color, const std::string& name) {
    ui::Text* icon = Label(parent, glyph, size, color, ui::TextAnchor::MiddleCenter, name);
    icon->font = "Material Icons";
    // Undoes what Label set, so the glyph keeps exactly the given size.
    icon->resizeTextForBestFit = false;
    // Touches pass the glyph and reach the button's image beneath.
    icon->raycastTarget = false;
    return icon;
}

ui::Button* Button(const std::string& name, GameObject* parent, Vector2 at, Vector2 size, Vector2 offset,
                   Color color, const std::string& text, int textSize, Color textColor) {
    auto* go = Node(name, parent, at, size, offset);
    auto* image = Fill(go, color);
    auto* button = go->AddComponent<ui::Button>();
    // Fill has to come first: the button refers to the image it returns.
    button->targetGraphic = engine::Ref<ui::Graphic>(image);
    // Empty text creates no child, which leaves the face free for an Icon.
    if (!text.empty()) Label(go, text, textSize, textColor);
    return button;
}

}  // namespace vellora::scenes::widgets
