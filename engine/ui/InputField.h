#pragma once
// InputField: a one-line text entry. A tap focuses it; while focused, typed text (Input's text this
// frame) is appended, Backspace deletes the last character, Return ends the edit (onEndEdit) and
// unfocuses. SetText raises onValueChanged when the text changes; SetTextWithoutNotify does not. A
// Password field shows one asteriskChar per typed character instead of the text.
// Ownership: a component of its game object; textComponent is borrowed. Main thread only.

#include <string>

#include "engine/services/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {

class InputField : public Selectable, public IPointerClickHandler {
public:
    enum class InputType { Standard, Password };

    InputField() = default;
    InputField(const InputField& other)
        : Selectable(other),
          textComponent(other.textComponent),
          characterLimit(other.characterLimit),
          inputType(other.inputType),
          asteriskChar(other.asteriskChar),
          text_(other.text_) {}

    static const FieldTable& Fields();  // see FieldTable.h

    Ref<Text> textComponent;  // shows the text
    int characterLimit = 0;   // 0: no limit (counted in bytes)
    InputType inputType = InputType::Standard;
    char asteriskChar = '*';
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(std::string text) { Set(std::move(text), true); }
    void SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }
    bool isFocused() const { return focused_; }
    void ActivateInputField() { focused_ = IsInteractable(); }
    void DeactivateInputField() { focused_ = false; }

    void OnPointerClick(PointerEventData& data) override;
    void OnDeselect() override;
    void Update() override;

protected:
    void OnCloned(const CloneMap& map) override {
        Selectable::OnCloned(map);
        map.RemapInPlace(textComponent);
    }

private:
    void Set(std::string text, bool sendCallback);
    std::string Shown() const;

    std::string text_;
    bool focused_ = false;
};

}  // namespace engine::ui
