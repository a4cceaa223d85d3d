// The engine's component types as content describes them: each reads through its field table (the
// fields are declared beside each class; see FieldTable.h).

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ParticleSystemRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Light.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace engine {

// Hands each listed type to the caller's registry through one Register<T>() call, with the type
// itself as the only input. The function keeps nothing of its own, so what it adds lives in the
// registry passed in, and a second registry needs its own call. No type appears twice in the list;
// a new component type needs its header included above and one line here.
void RegisterEngineComponentTypes(ComponentRegistry& registry) {
    registry.Register<MeshFilter>();
    // No include above is named after MeshRenderer: the class arrives through one of the other
    // headers, as do AudioListener, ui::CanvasGroup and ui::ToggleGroup.
    registry.Register<MeshRenderer>();
    registry.Register<SkinnedMeshRenderer>();
    registry.Register<ParticleSystem>();
    registry.Register<ParticleSystemRenderer>();
    registry.Register<Camera>();
    registry.Register<Light>();
    registry.Register<Animator>();
    registry.Register<AudioSource>();
    registry.Register<AudioListener>();
    registry.Register<BoxCollider>();
    registry.Register<ui::RectTransform>();
    registry.Register<ui::Canvas>();
    registry.Register<ui::CanvasGroup>();
    registry.Register<ui::Image>();
    registry.Register<ui::EventTrigger>();
    registry.Register<ui::Button>();
    registry.Register<ui::Text>();
    registry.Register<ui::CanvasScaler>();
    registry.Register<ui::Toggle>();
    registry.Register<ui::ToggleGroup>();
    registry.Register<ui::Slider>();
    registry.Register<ui::Dropdown>();
    registry.Register<ui::InputField>();
}

}  // namespace engine
