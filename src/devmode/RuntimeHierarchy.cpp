/*
 * Flattens the expanded part of the scenes' trees into a list of objects with depths and builds
 * row objects for the window of that list that starts at scroll_. Selecting, expanding and
 * scrolling change the state first and then call Refresh, which throws the old rows away and
 * builds new ones; Update does the same when the list has changed by itself. Clicks on the rows
 * lead back into Select and SetExpanded.
 */
#include "devmode/RuntimeHierarchy.h"

#include <algorithm>

#include "core/Palette.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace vellora {

namespace {

namespace ui = engine::ui;
using engine::Color;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;

constexpr int kCheckEveryFrames = 15;
using palette::kRow;
using palette::kSelectedRow;
constexpr Color kText = palette::kLight;

std::vector<Transform*> SceneRoots() {
    std::vector<Transform*> out;
    for (const auto& scene : engine::Player::Current().scenes()) {
        for (GameObject* root : scene->GetRootGameObjects()) out.push_back(root->transform());
    }
    return out;
}

// Depth-first, the node itself included, so a parent wins over a child of the same name.
Transform* FindNamed(Transform* node, const std::string& name) {
    if (node->gameObject()->name() == name) return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (Transform* found = FindNamed(node->GetChild(i), name)) return found;
    }
    return nullptr;
}

ui::Text* RowLabel(GameObject* parent, const std::string& text, int size, ui::TextAnchor align) {
    auto* go = GameObject::Create("Label", parent->transform());
    go->AddComponent<ui::RectTransform>()->Stretch();
    auto* label = go->AddComponent<ui::Text>();
    label->text = text;
    label->fontSize = size;
    label->color = kText;
    label->alignment = align;
    label->horizontalOverflow = ui::HorizontalWrapMode::Overflow;
    return label;
}

}  // namespace

// Each root offers only its first match for the first part; if the rest of the path is not found
// below it, the search goes on with the next root. A path without a slash is a name alone.
Transform* RuntimeHierarchy::FindByPath(const std::string& path) {
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (Transform* root : SceneRoots()) {
        Transform* top = FindNamed(root, first);
        if (!top) continue;
        if (slash == std::string::npos) return top;
        if (Transform* below = top->Find(path.substr(slash + 1))) return below;
    }
    return nullptr;
}

void RuntimeHierarchy::Select(Transform* object) {
    selection_.clear();
    if (object) {
        selection_.emplace_back(object);
        // Only the ancestors are expanded; the object itself stays as it was.
        for (Transform* up = object->parent(); up; up = up->parent()) expanded_.insert(up);
    }
    // Needed even though ScrollTo can refresh too: that one does nothing when the row is already
    // in view, and the highlight would stay on the old row. Listeners are told last, when rows and
    // selection agree.
    Refresh();
    ScrollTo(object);
    OnSelectionChanged.Invoke(selection());
}

std::vector<Transform*> RuntimeHierarchy::selection() const {
    std::vector<Transform*> out;
    for (const auto& t : selection_) {
        if (t) out.push_back(t.get());
    }
    return out;
}

bool RuntimeHierarchy::SelectPath(const std::string& path) {
    Transform* object = FindByPath(path);
    if (!object) return false;
    Select(object);
    return true;
}

void RuntimeHierarchy::ScrollTo(Transform* object) {
    if (!object) return;
    const auto tree = ShownTree();
    const auto it =
        std::find_if(tree.begin(), tree.end(), [&](const auto& row) { return row.first == object; });
    if (it == tree.end()) return;
    const int index = static_cast<int>(it - tree.begin());
    // An expanded object's children follow it, so it goes near the top.
    if (index < scroll_ || index >= scroll_ + maxRows - (IsExpanded(object) ? maxRows / 2 : 0)) {
        // With 14 rows, a collapsed object at index 30 gives an offset of 23 and lands on the
        // eighth row; an expanded one gives 29 and lands on the second, leaving room for its
        // children. An expanded object already in the lower half of the view is moved up for the
        // same reason.
        scroll_ = std::max(0, index - (IsExpanded(object) ? 1 : maxRows / 2));
        Refresh();
    }
}

void RuntimeHierarchy::SetExpanded(Transform* object, bool expanded) {
    if (!object) return;
    if (expanded) {
        expanded_.insert(object);
    } else {
        // Marks of expanded descendants are kept, so expanding the object again brings back the
        // subtree as it was.
        expanded_.erase(object);
    }
    Refresh();
    ScrollTo(object);
}

bool RuntimeHierarchy::IsExpanded(Transform* object) const {
    return expanded_.count(object) > 0;
}

void RuntimeHierarchy::Scroll(int rows) {
    // Only the lower bound is kept here; Refresh knows the length of the list and limits the upper
    // end.
    scroll_ = std::max(0, scroll_ + rows);
    Refresh();
}

void RuntimeHierarchy::OnEnable() {
    Refresh();
}

void RuntimeHierarchy::Update() {
    // The counter starts at 0, so the first update checks at once and later ones every 15 frames.
    if (--framesToCheck_ > 0) return;
    framesToCheck_ = kCheckEveryFrames;
    if (ShownTree() != lastTree_) Refresh();
}

// Keeps the view from listing its own rows: each rebuild creates new row objects, which would
// count as a changed tree and cause the next rebuild.
bool RuntimeHierarchy::IsOwnRow(const Transform* object) const {
    return content && (object == content->transform() || object->IsChildOf(content->transform()));
}

void RuntimeHierarchy::CollectShown(Transform* node, int depth,
                                    std::vector<std::pair<Transform*, int>>& out) const {
    if (IsOwnRow(node)) return;
    out.emplace_back(node, depth);
    if (!IsExpanded(node)) return;
    for (int i = 0; i < node->childCount(); ++i) CollectShown(node->GetChild(i), depth + 1, out);
}

std::vector<std::pair<Transform*, int>> RuntimeHierarchy::ShownTree() const {
    std::vector<std::pair<Transform*, int>> out;
    for (Transform* root : SceneRoots()) CollectShown(root, 0, out);
    return out;
}

void RuntimeHierarchy::Refresh() {
    for (auto& row : rows_) {
        if (!row) continue;
        // Deactivated first, so that the old row is out of sight whenever its destruction takes
        // effect.
        row->SetActive(false);
        engine::Object::Destroy(row.get());
    }
    rows_.clear();
    shown_.clear();
    std::erase_if(selection_, [](const engine::Ref<Transform>& t) { return !t; });
    // Stored before the content check, so that a view without content does not find a difference
    // at every check.
    lastTree_ = ShownTree();
    if (!content) return;
    // With 20 entries and 14 rows the offset ends at 6; a list shorter than the view gives 0.
    scroll_ = std::clamp(scroll_, 0, std::max(0, static_cast<int>(lastTree_.size()) - maxRows));
    for (int i = scroll_; i < static_cast<int>(lastTree_.size()) && i < scroll_ + maxRows; ++i) {
        BuildRow(lastTree_[std::size_t(i)].first, lastTree_[std::size_t(i)].second, i - scroll_);
        shown_.push_back(lastTree_[std::size_t(i)].first);
    }
}

void RuntimeHierarchy::BuildRow(Transform* object, int depth, int rowIndex) {
    // The highlight goes to the first selected object only.
    const bool selected = !selection_.empty() && selection_.front().get() == object;
    auto* row = GameObject::Create("Row" + std::to_string(rowIndex), content->transform());
    auto* rect = row->AddComponent<ui::RectTransform>();
    rect->anchorMin = Vector2(0, 1);
    rect->anchorMax = Vector2(1, 1);
    rect->pivot = Vector2(0.5f, 1);
    rect->sizeDelta = Vector2(0, rowHeight - 4);
    // Rows hang from the top edge, so they go down by negative offsets: at a height of 64 the
    // third row sits at -128. Its size is 4 less, which leaves the gap between rows.
    rect->anchoredPosition = Vector2(0, -rowHeight * static_cast<float>(rowIndex));
    rows_.emplace_back(row);

    const float indent = 40.0f * static_cast<float>(depth);
    engine::Ref<RuntimeHierarchy> self(this);
    engine::Ref<Transform> target(object);
    if (object->childCount() > 0) {
        auto* expand = GameObject::Create("Expand", row->transform());
        expand->AddComponent<ui::RectTransform>()->Place(Vector2(0, 0.5f), Vector2(rowHeight, rowHeight - 4),
                                                         Vector2(indent + rowHeight / 2, 0));
        auto* image = expand->AddComponent<ui::Image>();
        image->color = kRow;
        auto* button = expand->AddComponent<ui::Button>();
        button->targetGraphic = engine::Ref<ui::Graphic>(image);
        RowLabel(expand, IsExpanded(object) ? "▾" : "▸", fontSize, ui::TextAnchor::MiddleCenter);
        // The click rebuilds all rows, this button's own included, so the callback holds handles
        // to the view and the object and nothing of the row. Both are checked because either may
        // be gone by the time of the click.
        button->onClick += [self, target] {
            if (self && target) self->SetExpanded(target.get(), !self->IsExpanded(target.get()));
        };
    }
    auto* name = GameObject::Create("Name", row->transform());
    auto* nameRect = name->AddComponent<ui::RectTransform>();
    nameRect->anchorMin = Vector2(0, 0);
    nameRect->anchorMax = Vector2(1, 1);
    nameRect->pivot = Vector2(0, 0.5f);
    // The width shrinks by as much as the left edge moves, which keeps the right edge on the
    // row's: at depth 2 and a height of 64 both are 80 + 64 + 8 = 152.
    nameRect->sizeDelta = Vector2(-(indent + rowHeight + 8), 0);
    nameRect->anchoredPosition = Vector2(indent + rowHeight + 8, 0);
    auto* image = name->AddComponent<ui::Image>();
    image->color = selected ? kSelectedRow : kRow;
    auto* button = name->AddComponent<ui::Button>();
    button->targetGraphic = engine::Ref<ui::Graphic>(image);
    const std::string title = object->gameObject()->activeSelf() ? object->gameObject()->name()
                                                                 : object->gameObject()->name() + " (off)";
    RowLabel(name, title, fontSize, ui::TextAnchor::MiddleLeft);
    button->onClick += [self, target] {
        if (self && target) self->Select(target.get());
    };
}

}  // namespace vellora
