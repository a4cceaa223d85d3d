/*
 * Turns clicks and key input into edits of one string, mirrors it into a borrowed label and raises
 * events. Edits go through Set, which clips, compares, stores, displays and then notifies. A click
 * gains focus, Update edits while it lasts, and Return or a deselect ends it.
 */
#include "engine/ui/InputField.h"

#include "engine/core/GameObject.h"
#include "engine/services/Input.h"

namespace engine::ui {

void InputField::Set(std::string text, bool sendCallback) {
    if (characterLimit > 0 && text.size() > static_cast<std::size_t>(characterLimit))
        text.resize(std::size_t(characterLimit));
    if (text == text_) return;
    text_ = std::move(text);
    if (Text* shown = textComponent.get()) shown->text = Shown();
    if (sendCallback) onValueChanged.Invoke(text_);
}

std::string InputField::Shown() const {
    if (inputType != InputType::Password) return text_;
    std::string masked;
    for (const char c : text_) {
        // One mark per character: continuation bytes of UTF-8 add none.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) masked += asteriskChar;
    }
    return masked;
}

void InputField::OnPointerClick(PointerEventData&) {
    if (isActiveAndEnabled()) ActivateInputField();
}

void InputField::OnDeselect() {
    // Return has already cleared focused_ and raised onEndEdit, so a later deselect does not raise
    // it twice.
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::Update() {
    Selectable::Update();
    if (!focused_) return;
    // Typing and Backspace work on a copy, so one frame raises onValueChanged at most once.
    std::string next = text_;
    next += Input::inputString();
    if (Input::GetKeyDown(KeyCode::Backspace) && !next.empty()) {
        // Remove one UTF-8 character.
        std::size_t cut = next.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(next[cut]) & 0xC0) == 0x80) --cut;
        // For "aé" (61 C3 A9) cut moves from 2 to 1, leaving "a".
        next.resize(cut);
    }
    SetText(std::move(next));
    // Tested after SetText, so onEndEdit carries this frame's typing.
    if (Input::GetKeyDown(KeyCode::Return)) {
        focused_ = false;
        onEndEdit.Invoke(text_);
    }
}

const FieldTable& InputField::Fields() {
    static const FieldTable table = FieldTable::Of<InputField>(
        "InputField", &Selectable::Fields(),
        {Field::Of("textComponent", &InputField::textComponent),
         Field::Of("characterLimit", &InputField::characterLimit),
         Field::Property<InputField, std::string>(
             "text", [](const InputField& f) { return f.text(); },
             [](InputField& f, const std::string& t) { f.SetTextWithoutNotify(t); })});
    return table;
}

}  // namespace engine::ui
