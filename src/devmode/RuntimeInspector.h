#pragma once
// RuntimeInspector: a read-only window listing the selected object's components and their stored
// fields (from each type's field table), refreshed a few times a second while shown so that live edits
// show. It follows a hierarchy view's selection.
// Threads: main thread only. Ownership: a component of the inspector window.

#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/services/Event.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace engine::ui {
class Text;
}

namespace vellora {

class RuntimeHierarchy;

class RuntimeInspector : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Text> body;  // shows the listing
    engine::Ref<RuntimeHierarchy> hierarchy;
    int maxLines = 40;

    void Inspect(engine::GameObject* object);
    engine::GameObject* inspected() const { return target_.get(); }
    // The listing: the object's name, then per component its type and "  field: value" lines.
    static std::vector<std::string> Describe(const engine::GameObject& object);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Show();

    engine::Ref<engine::GameObject> target_;
    engine::Event<std::vector<engine::Transform*>>::Token token_ = 0;
    int framesToRefresh_ = 0;
};

}  // namespace vellora
