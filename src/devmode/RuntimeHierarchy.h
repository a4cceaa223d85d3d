#pragma once
// RuntimeHierarchy: an in-app tree of the loaded scenes' objects, drawn with the engine UI toolkit as
// rows under `content` (one row per shown object: an expand button and a name button, indented by
// depth). Staff expand, collapse and select; a selection raises OnSelectionChanged with the selected
// objects. The rows are rebuilt when the shown tree changes (checked a few times a second).
// Threads: main thread only. Ownership: a component of the hierarchy window; it owns its row objects and
// holds the scene's objects by handles.

#include <set>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/services/Event.h"

namespace engine {
class Transform;
class GameObject;
}  // namespace engine
namespace engine::ui {
class RectTransform;
}

namespace vellora {

class RuntimeHierarchy : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::RectTransform> content;  // the rows' parent, rows laid from its top
    int maxRows = 14;
    float rowHeight = 64;
    int fontSize = 34;

    // The selected objects, first one first.
    engine::Event<std::vector<engine::Transform*>> OnSelectionChanged;

    // Selects one object (its ancestors expand so that it shows) and reports it; null clears.
    void Select(engine::Transform* object);
    // "m-bs-03(Clone)/BG": the first object named like the first part (depth-first over the loaded
    // scenes, inactive ones included), then the rest as a path below it. False when there is none.
    bool SelectPath(const std::string& path);
    std::vector<engine::Transform*> selection() const;

    void SetExpanded(engine::Transform* object, bool expanded);
    bool IsExpanded(engine::Transform* object) const;
    // The shown rows' objects, from the top (after the scroll offset).
    const std::vector<engine::Transform*>& shownRows() const { return shown_; }
    void Scroll(int rows);
    // Scrolls so that the object's row (and, when expanded, its first children) shows.
    void ScrollTo(engine::Transform* object);
    void Refresh();

    static engine::Transform* FindByPath(const std::string& path);

    void OnEnable() override;
    void Update() override;

private:
    void CollectShown(engine::Transform* node, int depth,
                      std::vector<std::pair<engine::Transform*, int>>& out) const;
    std::vector<std::pair<engine::Transform*, int>> ShownTree() const;
    void BuildRow(engine::Transform* object, int depth, int rowIndex);
    bool IsOwnRow(const engine::Transform* object) const;

    std::vector<engine::Ref<engine::Transform>> selection_;
    std::set<const engine::Transform*> expanded_;
    std::vector<engine::Transform*> shown_;
    std::vector<engine::Ref<engine::GameObject>> rows_;
    std::vector<std::pair<engine::Transform*, int>> lastTree_;
    int scroll_ = 0;
    int framesToCheck_ = 0;
};

}  // namespace vellora
