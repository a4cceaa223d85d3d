/*
 * Turns the object picked in a hierarchy view into text lines and writes them to one UI text. The
 * selection event and the enable step set the target, and Update rebuilds the listing at
 * intervals, so changed values appear without a new selection. Every path ends in Show, which
 * tests the target handle before reading it.
 */
#include "devmode/RuntimeInspector.h"

#include "devmode/RuntimeHierarchy.h"
#include "engine/content/FieldJson.h"
#include "engine/core/Component.h"
#include "engine/core/FieldTable.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"

namespace vellora {

namespace {
constexpr int kRefreshEveryFrames = 15;
}

std::vector<std::string> RuntimeInspector::Describe(const engine::GameObject& object) {
    std::vector<std::string> lines{object.name() + (object.activeSelf() ? "" : " (inactive)")};
    for (const auto& component : object.components()) {
        // The pose has no field table: it is what staff edit, so it is listed first-hand.
        if (const auto* t = dynamic_cast<const engine::Transform*>(component.get())) {
            lines.push_back("Transform");
            lines.push_back("  localPosition: " + t->localPosition().ToString(3));
            lines.push_back("  localEulerAngles: " + t->localEulerAngles().ToString(2));
            lines.push_back("  localScale: " + t->localScale().ToString(3));
            continue;
        }
        const engine::FieldTable* table = component->fieldTable();
        lines.push_back(table ? table->typeName() : std::string("(component without fields)"));
        for (const engine::InspectedField& field : engine::InspectFields(*component)) {
            lines.push_back("  " + field.name + ": " + field.text());
        }
    }
    return lines;
}

void RuntimeInspector::Inspect(engine::GameObject* object) {
    target_ = engine::Ref<engine::GameObject>(object);
    Show();
}

void RuntimeInspector::OnEnable() {
    if (hierarchy && token_ == 0) {
        engine::Ref<RuntimeInspector> self(this);
        // A token of 0 means "not subscribed", so enabling twice adds no second handler. An empty
        // selection is ignored, and the last object stays listed.
        token_ = hierarchy->OnSelectionChanged += [self](std::vector<engine::Transform*> selection) {
            if (self && !selection.empty()) self->Inspect(selection.front()->gameObject());
        };
        // The new handler hears only later selections; one made earlier is fetched here.
        if (!hierarchy->selection().empty())
            target_ = engine::Ref(hierarchy->selection().front()->gameObject());
    }
    Show();
}

void RuntimeInspector::OnDisable() {
    if (hierarchy && token_ != 0) hierarchy->OnSelectionChanged -= token_;
    token_ = 0;
}

// The counter starts at 0, so the first call refreshes at once; set to 15, it then skips 14 calls
// and refreshes on the 15th.
void RuntimeInspector::Update() {
    if (--framesToRefresh_ > 0) return;
    framesToRefresh_ = kRefreshEveryFrames;
    Show();
}

void RuntimeInspector::Show() {
    if (!body) return;
    if (!target_) {
        body->text = "(nothing selected)";
        return;
    }
    std::string text;
    int count = 0;
    for (const std::string& line : Describe(*target_)) {
        // With maxLines 40, a listing of 41 lines shows 40 and then the ellipsis.
        if (++count > maxLines) {
            text += "…";
            break;
        }
        text += line + "\n";
    }
    body->text = text;
}

}  // namespace vellora
