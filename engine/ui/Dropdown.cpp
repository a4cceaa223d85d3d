/*
 * Shows the chosen option as a caption and builds its pop-up list from game objects each time it
 * opens. Show creates a full-canvas blocker and, one sorting order above it, a list with one
 * toggle per option. Changing a toggle leads to OnSelectItem, which closes the list and sets the
 * value; clicking the blocker just closes it. list_ doubles as the open or closed state, so Show
 * and Hide must keep it in step with the objects.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

namespace engine::ui {

namespace {
constexpr int kListSortingOrder = 30000;

// Keeps overwriting root on the way up, so the topmost canvas wins over nested ones.
Canvas* RootCanvasOf(Transform* t) {
    Canvas* root = nullptr;
    for (; t != nullptr; t = t->parent()) {
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) root = c;
    }
    return root;
}

// overrideSorting makes the object a layer of its own even under another canvas, and the raycaster
// is added with it.
void MakeLayer(GameObject* go, int order) {
    auto* canvas = go->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = order;
    go->AddComponent<GraphicRaycaster>();
}
}  // namespace

// list_ and blocker_ are left out, so a clone does not share the original's open list. captionText
// still points at the original's text until OnCloned remaps it.
Dropdown::Dropdown(const Dropdown& other)
    : Selectable(other),
      options(other.options),
      captionText(other.captionText),
      itemHeight(other.itemHeight),
      itemFontSize(other.itemFontSize),
      listColor(other.listColor),
      itemLabelColor(other.itemLabelColor),
      value_(other.value_) {}

void Dropdown::OnCloned(const CloneMap& map) {
    Selectable::OnCloned(map);
    map.RemapInPlace(captionText);
}

// Clamps to the options: with three of them, 7 becomes 2. Setting the current value again
// refreshes the caption but raises no event, and with no options nothing changes.
void Dropdown::Set(int v, bool sendCallback) {
    if (options.empty()) return;
    const int clamped = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (clamped == value_ && sendCallback) {
        RefreshShownValue();
        return;
    }
    value_ = clamped;
    RefreshShownValue();
    if (sendCallback) onValueChanged.Invoke(value_);
}

void Dropdown::RefreshShownValue() {
    Text* caption = captionText.get();
    if (!caption) return;
    // value_ may lie outside options if they were shortened after it was set; the caption is then
    // blank.
    caption->text =
        (value_ >= 0 && value_ < static_cast<int>(options.size())) ? options[std::size_t(value_)].text : "";
}

bool Dropdown::IsExpanded() const {
    return list_.get() != nullptr;
}

std::vector<GameObject*> Dropdown::items() const {
    std::vector<GameObject*> out;
    GameObject* list = list_.get();
    if (!list) return out;
    // Found by name, so this must match the name Show gives the object. Its children are created
    // in option order.
    Transform* content = list->transform()->Find("Content");
    if (!content) return out;
    for (int i = 0; i < content->childCount(); ++i) out.push_back(content->GetChild(i)->gameObject());
    return out;
}

void Dropdown::Show() {
    if (IsExpanded() || !isActiveAndEnabled() || !IsInteractable() || options.empty()) return;
    const int count = static_cast<int>(options.size());

    // The blocker hangs under the root canvas rather than the dropdown, so that stretching covers
    // the whole canvas.
    if (Canvas* root = RootCanvasOf(transform())) {
        auto* blocker = GameObject::Create("Blocker", root->transform());
        blocker->AddComponent<RectTransform>()->Stretch();
        MakeLayer(blocker, kListSortingOrder - 1);
        blocker->AddComponent<Image>()->color = Color(0, 0, 0, 0);
        // The blocker is not a child of the dropdown and could outlast it, hence a handle tested
        // at the click.
        Ref<Dropdown> self(this);
        blocker->AddComponent<Button>()->onClick += [self] {
            if (self) self->Hide();
        };
        blocker_ = Ref<GameObject>(blocker);
    }

    auto* list = GameObject::Create("Dropdown List", transform());
    auto* listRect = list->AddComponent<RectTransform>();
    // Anchored to the dropdown's bottom edge with the pivot at its own top, the list hangs below
    // at the same width. Three items of height 40 make it 120 high.
    listRect->anchorMin = Vector2(0, 0);
    listRect->anchorMax = Vector2(1, 0);
    listRect->pivot = Vector2(0.5f, 1);
    listRect->sizeDelta = Vector2(0, itemHeight * static_cast<float>(count));
    listRect->anchoredPosition = Vector2(0, 0);
    MakeLayer(list, kListSortingOrder);
    list->AddComponent<Image>()->color = listColor;
    auto* content = GameObject::Create("Content", list->transform());
    content->AddComponent<RectTransform>()->Stretch();

    for (int i = 0; i < count; ++i) {
        auto* item = GameObject::Create("Item " + std::to_string(i) + ": " + options[std::size_t(i)].text,
                                        content->transform());
        auto* rect = item->AddComponent<RectTransform>();
        rect->anchorMin = Vector2(0, 1);
        rect->anchorMax = Vector2(1, 1);
        rect->pivot = Vector2(0.5f, 1);
        rect->sizeDelta = Vector2(0, itemHeight);
        // Rows count down from the top of the content: with height 40, item 2 sits at -80.
        rect->anchoredPosition = Vector2(0, -itemHeight * static_cast<float>(i));
        auto* background = item->AddComponent<Image>();
        background->color = Color(1, 1, 1, 0.001f);  // takes taps, barely drawn
        auto* label = GameObject::Create("Item Label", item->transform());
        label->AddComponent<RectTransform>()->Stretch();
        auto* text = label->AddComponent<Text>();
        text->text = options[std::size_t(i)].text;
        text->fontSize = itemFontSize;
        text->alignment = TextAnchor::MiddleCenter;
        text->color = itemLabelColor;
        auto* toggle = item->AddComponent<Toggle>();
        toggle->targetGraphic = Ref<Graphic>(background);
        // Marks the current option before the listener is added and without notifying, so opening
        // the list does not select anything.
        toggle->SetIsOnWithoutNotify(i == value_);
        Ref<Dropdown> self(this);
        // The bool is ignored: a change either way picks the row, so tapping the current option
        // also closes the list.
        toggle->onValueChanged += [self, i](bool) {
            if (self) self->OnSelectItem(i);
        };
    }
    list_ = Ref<GameObject>(list);
}

// Can be called when closed, since both handles are tested. Resetting them makes IsExpanded false
// at once, whenever Destroy takes the objects away.
void Dropdown::Hide() {
    if (GameObject* list = list_.get()) Object::Destroy(list);
    if (GameObject* blocker = blocker_.get()) Object::Destroy(blocker);
    list_.Reset();
    blocker_.Reset();
}

void Dropdown::OnSelectItem(int index) {
    // Closes first, so code run by the value change finds the dropdown closed and may open it
    // again.
    Hide();
    SetValue(index);
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (IsExpanded()) {
        Hide();
    } else {
        Show();
    }
}

const FieldTable& Dropdown::Fields() {
    static const FieldTable option = FieldTable::Of<OptionData>(
        "OptionData", nullptr,
        {Field::Of("text", &OptionData::text), Field::Of("image", &OptionData::image)});
    // value goes through its accessors rather than the raw member, so setting it by name uses the
    // setter without notification.
    static const FieldTable table = FieldTable::Of<Dropdown>(
        "Dropdown", &Selectable::Fields(),
        {Field::Array("options", &Dropdown::options, option),
         Field::Of("captionText", &Dropdown::captionText),
         Field::Property("value", &Dropdown::value, &Dropdown::SetValueWithoutNotify),
         Field::Of("itemHeight", &Dropdown::itemHeight), Field::Of("itemFontSize", &Dropdown::itemFontSize),
         Field::Of("listColor", &Dropdown::listColor),
         Field::Of("itemLabelColor", &Dropdown::itemLabelColor)});
    return table;
}

}  // namespace engine::ui
