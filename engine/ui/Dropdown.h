#pragma once
// Dropdown: a choice among text options, shown in its caption; a tap opens a list of the options over
// everything (a "Dropdown List" child with one toggle per option, and a full-screen "Blocker" that
// closes the list when tapped outside), and choosing an item sets the value and closes the list.
//
// SetValue (the `value = x` of scripts) raises onValueChanged when the value changes; with no options it
// does nothing. SetValueWithoutNotify never raises it. Both refresh the caption.
// Ownership: a component of its game object; it owns the list objects it creates. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/Sprite.h"
#include "engine/services/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class Dropdown : public Selectable, public IPointerClickHandler {
public:
    struct OptionData {
        std::string text;
        std::shared_ptr<Sprite> image;
    };

    Dropdown() = default;
    Dropdown(const Dropdown& other);

    static const FieldTable& Fields();  // see FieldTable.h

    std::vector<OptionData> options;
    Ref<Text> captionText;
    Event<int> onValueChanged;
    // The list's look: item height (layout units), label size, colours.
    float itemHeight = 120;
    int itemFontSize = 48;
    Color listColor = Color::white();
    Color itemLabelColor = Color(0.2f, 0.2f, 0.2f, 1);

    int value() const { return value_; }
    void SetValue(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void RefreshShownValue();

    void Show();
    void Hide();
    bool IsExpanded() const;
    // The open list's item objects, in option order (empty when closed).
    std::vector<GameObject*> items() const;

    void OnPointerClick(PointerEventData& data) override;
    void OnDisable() override { Hide(); }

protected:
    void OnCloned(const CloneMap& map) override;

private:
    void Set(int v, bool sendCallback);
    void OnSelectItem(int index);

    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};

}  // namespace engine::ui
