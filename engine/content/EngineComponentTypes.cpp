// The engine's component types as content describes them (see ComponentRegistry.h for the entry form).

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
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

using F = ComponentFields;

void ReadBehaviour(Behaviour& b, F& f) {
    bool enabled = b.enabled();
    f.Read("enabled", enabled);
    b.SetEnabled(enabled);
}

void ReadRenderer(Renderer& r, F& f) {
    bool enabled = r.enabled();
    f.Read("enabled", enabled);
    r.SetEnabled(enabled);
    std::vector<std::shared_ptr<Material>> materials;
    if (f.Has("materials")) {
        f.ReadMaterials("materials", materials);
        r.SetSharedMaterials(std::move(materials));
    }
    f.Read("receiveShadows", r.receiveShadows);
    f.ReadEnum("shadowCastingMode", r.shadowCastingMode, {"Off", "On", "TwoSided", "ShadowsOnly"});
    f.Read("sortingOrder", r.sortingOrder);
    f.Read("sortingLayerName", r.sortingLayerName);
}

// A number, or {"mode", "constant" | "min"/"max", "multiplier"}.
void ReadCurve(F& f, std::string_view name, MinMaxCurve& out) {
    if (!f.Has(name)) return;
    const Json* v = f.Raw(name);
    if (v->is_number()) {
        out = MinMaxCurve(v->get<float>());
        return;
    }
    f.ReadObject(name, [&](F& c) {
        c.ReadEnum("mode", out.mode, {"Constant", "Curve", "TwoCurves", "TwoConstants"});
        c.Read("constant", out.constantMax);
        c.Read("min", out.constantMin);
        c.Read("max", out.constantMax);
        c.Read("multiplier", out.curveMultiplier);
    });
}

void ReadGradient(F& f, std::string_view name, Gradient& out) {
    f.ReadObject(name, [&](F& g) {
        if (g.Has("colorKeys")) {
            out.colorKeys.clear();
            g.ReadArray("colorKeys", [&](F& k) {
                GradientColorKey key;
                k.Read("color", key.color);
                k.Read("time", key.time);
                out.colorKeys.push_back(key);
            });
        }
        if (g.Has("alphaKeys")) {
            out.alphaKeys.clear();
            g.ReadArray("alphaKeys", [&](F& k) {
                GradientAlphaKey key;
                k.Read("alpha", key.alpha);
                k.Read("time", key.time);
                out.alphaKeys.push_back(key);
            });
        }
    });
}

// A colour, or {"mode", "color" | "min"/"max", "gradient" | "gradientMin"/"gradientMax"}.
void ReadMinMaxGradient(F& f, std::string_view name, MinMaxGradient& out) {
    if (!f.Has(name)) return;
    if (f.Raw(name)->is_array()) {
        Color c;
        f.Read(name, c);
        out = MinMaxGradient(c);
        return;
    }
    f.ReadObject(name, [&](F& g) {
        g.ReadEnum("mode", out.mode, {"Color", "Gradient", "TwoColors", "TwoGradients", "RandomColor"});
        g.Read("color", out.colorMax);
        g.Read("min", out.colorMin);
        g.Read("max", out.colorMax);
        ReadGradient(g, "gradient", out.gradientMax);
        ReadGradient(g, "gradientMin", out.gradientMin);
        ReadGradient(g, "gradientMax", out.gradientMax);
    });
}

void ReadParticleSystem(ParticleSystem& ps, F& f) {
    ReadBehaviour(ps, f);
    f.ReadObject("main", [&](F& m) {
        auto& main = ps.main;
        m.Read("duration", main.duration);
        m.Read("loop", main.loop);
        ReadCurve(m, "startDelay", main.startDelay);
        ReadCurve(m, "startLifetime", main.startLifetime);
        ReadCurve(m, "startSpeed", main.startSpeed);
        ReadCurve(m, "startSize", main.startSize);
        ReadCurve(m, "startRotation", main.startRotation);
        ReadMinMaxGradient(m, "startColor", main.startColor);
        ReadCurve(m, "gravityModifier", main.gravityModifier);
        m.ReadEnum("simulationSpace", main.simulationSpace, {"Local", "World", "Custom"});
        m.Read("simulationSpeed", main.simulationSpeed);
        m.Read("playOnAwake", main.playOnAwake);
        m.Read("maxParticles", main.maxParticles);
    });
    f.ReadObject("emission", [&](F& e) {
        e.Read("enabled", ps.emission.enabled);
        ReadCurve(e, "rateOverTime", ps.emission.rateOverTime);
        ReadCurve(e, "rateOverDistance", ps.emission.rateOverDistance);
        if (e.Has("bursts")) ps.emission.bursts.clear();
        e.ReadArray("bursts", [&](F& b) {
            ParticleBurst burst;
            b.Read("time", burst.time);
            ReadCurve(b, "count", burst.count);
            b.Read("cycleCount", burst.cycleCount);
            b.Read("repeatInterval", burst.repeatInterval);
            ps.emission.bursts.push_back(burst);
        });
    });
    f.ReadObject("shape", [&](F& s) {
        s.Read("enabled", ps.shape.enabled);
        s.ReadEnum("shapeType", ps.shape.shapeType,
                   {"Sphere", "Hemisphere", "Cone", "Box", "Circle", "Edge", "Mesh"});
        s.Read("angle", ps.shape.angle);
        s.Read("radius", ps.shape.radius);
        s.Read("arc", ps.shape.arc);
        s.Read("position", ps.shape.position);
        s.Read("rotation", ps.shape.rotation);
        s.Read("scale", ps.shape.scale);
    });
    f.ReadObject("velocityOverLifetime", [&](F& v) {
        auto& m = ps.velocityOverLifetime;
        v.Read("enabled", m.enabled);
        ReadCurve(v, "x", m.x);
        ReadCurve(v, "y", m.y);
        ReadCurve(v, "z", m.z);
        v.ReadEnum("space", m.space, {"Local", "World", "Custom"});
        ReadCurve(v, "speedModifier", m.speedModifier);
    });
    f.ReadObject("colorOverLifetime", [&](F& c) {
        c.Read("enabled", ps.colorOverLifetime.enabled);
        ReadMinMaxGradient(c, "color", ps.colorOverLifetime.color);
    });
}

std::shared_ptr<const AnimatorController> ReadController(F& f) {
    const Json* v = f.Raw("controller");
    if (!v || v->is_null()) return nullptr;
    if (v->is_number_integer()) {
        if (!f.context().animatorController)
            f.Fail("controller", "controller references are not available here");
        auto controller = f.context().animatorController(v->get<int>());
        if (!controller) f.Fail("controller", "no controller " + std::to_string(v->get<int>()));
        return controller;
    }
    if (!v->is_object()) f.Fail("controller", "expected a controller index or object");
    auto controller = std::make_shared<AnimatorController>();
    ComponentFields c(*v, f.context(), "controller");
    c.Read("name", controller->name);
    c.Read("defaultState", controller->defaultState);
    c.ReadArray("parameters", [&](F& p) {
        AnimatorControllerParameter param;
        p.Read("name", param.name);
        p.ReadEnum("type", param.type, {"Float", "Int", "Bool", "Trigger"});
        if (param.type == AnimatorControllerParameterType::Float) p.Read("default", param.defaultFloat);
        if (param.type == AnimatorControllerParameterType::Int) p.Read("default", param.defaultInt);
        if (param.type == AnimatorControllerParameterType::Bool) p.Read("default", param.defaultBool);
        if (param.name.empty()) p.Fail("name", "a parameter needs a name");
        controller->parameters.push_back(param);
    });
    c.ReadArray("states", [&](F& s) {
        AnimatorState state;
        s.Read("name", state.name);
        s.Read("length", state.length);
        s.Read("speed", state.speed);
        s.Read("loop", state.loop);
        s.ReadArray("events", [&](F& e) {
            AnimationEvent event;
            e.Read("time", event.time);
            e.Read("function", event.functionName);
            if (event.functionName.empty()) e.Fail("function", "an event needs a function name");
            state.events.push_back(std::move(event));
        });
        s.ReadArray("curves", [&](F& k) {
            TransformCurve curve;
            k.Read("path", curve.path);
            k.ReadEnum("property", curve.property,
                       {"localPosition.x", "localPosition.y", "localPosition.z", "localScale.x", "localScale.y",
                        "localScale.z", "localEulerAngles.x", "localEulerAngles.y", "localEulerAngles.z"});
            k.Read("step", curve.step);
            if (const Json* keys = k.Raw("keys")) {
                if (!keys->is_array()) k.Fail("keys", "expected [[time, value], ...]");
                for (const Json& key : *keys) {
                    if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number())
                        k.Fail("keys", "expected [[time, value], ...]");
                    curve.keys.emplace_back(key[0].get<float>(), key[1].get<float>());
                }
            }
            state.curves.push_back(std::move(curve));
        });
        if (state.name.empty()) s.Fail("name", "a state needs a name");
        controller->states.push_back(state);
    });
    c.ReadArray("transitions", [&](F& t) {
        AnimatorTransition transition;
        t.Read("from", transition.from);
        t.Read("to", transition.to);
        t.Read("hasExitTime", transition.hasExitTime);
        t.Read("exitTime", transition.exitTime);
        t.ReadArray("conditions", [&](F& k) {
            AnimatorCondition condition;
            k.Read("parameter", condition.parameter);
            k.ReadEnum("mode", condition.mode, {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"});
            k.Read("threshold", condition.threshold);
            transition.conditions.push_back(condition);
        });
        controller->transitions.push_back(transition);
    });
    c.CheckAllRead();
    return controller;
}

}  // namespace

void RegisterEngineComponentTypes(ComponentRegistry& registry) {
    registry.Register<MeshFilter>("MeshFilter",
                                  [](MeshFilter& c, F& f) { f.ReadMesh("mesh", c.sharedMesh); });
    registry.Register<MeshRenderer>("MeshRenderer", [](MeshRenderer& c, F& f) { ReadRenderer(c, f); });
    registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer", [](SkinnedMeshRenderer& c, F& f) {
        ReadRenderer(c, f);
        f.ReadMesh("mesh", c.sharedMesh);
        f.ReadNodes("bones", c.bones);
        Ref<GameObject> root;
        f.ReadNode("rootBone", root);
        if (root) c.rootBone = root->transform();
        f.Read("updateWhenOffscreen", c.updateWhenOffscreen);
    });
    registry.Register<ParticleSystem>("ParticleSystem", &ReadParticleSystem);
    registry.Register<ParticleSystemRenderer>("ParticleSystemRenderer", [](ParticleSystemRenderer& c, F& f) {
        ReadRenderer(c, f);
        f.ReadEnum("renderMode", c.renderMode,
                   {"Billboard", "Stretch", "HorizontalBillboard", "VerticalBillboard", "Mesh"});
        f.ReadMesh("mesh", c.mesh);
        f.ReadMaterial("trailMaterial", c.trailMaterial);
        f.Read("sortingFudge", c.sortingFudge);
        f.Read("minParticleSize", c.minParticleSize);
        f.Read("maxParticleSize", c.maxParticleSize);
    });
    registry.Register<Camera>("Camera", [](Camera& c, F& f) {
        ReadBehaviour(c, f);
        f.Read("fieldOfView", c.fieldOfView);
        f.Read("nearClipPlane", c.nearClipPlane);
        f.Read("farClipPlane", c.farClipPlane);
        f.Read("orthographic", c.orthographic);
        f.Read("orthographicSize", c.orthographicSize);
        f.Read("depth", c.depth);
        f.Read("cullingMask", c.cullingMask);
        f.ReadEnum("clearFlags", c.clearFlags, {"Skybox", "SolidColor", "Depth", "Nothing"});
        f.Read("backgroundColor", c.backgroundColor);
        f.ReadTexture("targetTexture", c.targetTexture);
    });
    registry.Register<Light>("Light", [](Light& c, F& f) {
        ReadBehaviour(c, f);
        f.ReadEnum("type", c.type, {"Spot", "Directional", "Point", "Area"});
        f.Read("color", c.color);
        f.Read("intensity", c.intensity);
        f.Read("range", c.range);
        f.Read("spotAngle", c.spotAngle);
        f.ReadEnum("shadows", c.shadows, {"None", "Hard", "Soft"});
        f.Read("shadowStrength", c.shadowStrength);
        f.Read("cullingMask", c.cullingMask);
    });
    registry.Register<Animator>("Animator", [](Animator& c, F& f) {
        ReadBehaviour(c, f);
        if (f.Has("controller")) c.SetController(ReadController(f));
        float speed = c.speed();
        f.Read("speed", speed);
        c.SetSpeed(speed);
    });
    registry.Register<AudioSource>("AudioSource", [](AudioSource& c, F& f) {
        ReadBehaviour(c, f);
        f.ReadAudioClip("clip", c.clip);
        f.Read("loop", c.loop);
        f.Read("volume", c.volume);
        f.Read("pitch", c.pitch);
        f.Read("mute", c.mute);
        f.Read("playOnAwake", c.playOnAwake);
        f.Read("spatialBlend", c.spatialBlend);
        f.Read("bypassEffects", c.bypassEffects);
        f.Read("bypassListenerEffects", c.bypassListenerEffects);
    });
    registry.Register<AudioListener>("AudioListener", [](AudioListener& c, F& f) { ReadBehaviour(c, f); });
    registry.Register<BoxCollider>("BoxCollider", [](BoxCollider& c, F& f) {
        bool enabled = c.enabled();
        f.Read("enabled", enabled);
        c.SetEnabled(enabled);
        f.Read("isTrigger", c.isTrigger);
        f.Read("center", c.center);
        f.Read("size", c.size);
    });
    registry.Register<ui::RectTransform>("RectTransform", [](ui::RectTransform& c, F& f) {
        f.Read("anchoredPosition", c.anchoredPosition);
        f.Read("sizeDelta", c.sizeDelta);
        f.Read("pivot", c.pivot);
        f.Read("anchorMin", c.anchorMin);
        f.Read("anchorMax", c.anchorMax);
    });
    registry.Register<ui::Canvas>("Canvas", [](ui::Canvas& c, F& f) {
        ReadBehaviour(c, f);
        f.ReadEnum("renderMode", c.renderMode, {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"});
        f.Read("sortingOrder", c.sortingOrder);
        f.Read("overrideSorting", c.overrideSorting);
        f.Read("planeDistance", c.planeDistance);
        f.Read("scaleFactor", c.scaleFactor);
        f.ReadComponent("worldCamera", c.worldCamera, c);
    });
    registry.Register<ui::CanvasGroup>("CanvasGroup", [](ui::CanvasGroup& c, F& f) {
        ReadBehaviour(c, f);
        f.Read("alpha", c.alpha);
        f.Read("interactable", c.interactable);
        f.Read("blocksRaycasts", c.blocksRaycasts);
        f.Read("ignoreParentGroups", c.ignoreParentGroups);
    });
    registry.Register<ui::Image>("Image", [](ui::Image& c, F& f) {
        ReadBehaviour(c, f);
        std::shared_ptr<Texture2D> texture;
        if (f.Has("sprite")) {
            f.ReadTexture("sprite", texture);
            c.sprite = texture ? Sprite::Create(texture) : nullptr;
        }
        f.Read("spriteName", c.spriteName);
        f.Read("color", c.color);
        f.ReadEnum("type", c.type, {"Simple", "Sliced", "Tiled", "Filled"});
        f.Read("fillAmount", c.fillAmount);
        f.Read("raycastTarget", c.raycastTarget);
        f.Read("preserveAspect", c.preserveAspect);
        std::shared_ptr<Material> material;
        if (f.Has("material")) {
            f.ReadMaterial("material", material);
            c.SetMaterial(std::move(material));
        }
    });
    registry.Register<ui::EventTrigger>("EventTrigger", [](ui::EventTrigger& c, F& f) {
        ReadBehaviour(c, f);
        const Json* v = f.Raw("triggers");
        if (!v) return;
        if (!v->is_array()) f.Fail("triggers", "expected an array of event type names");
        for (const Json& item : *v) {
            ui::EventTriggerType type{};
            const Json wrapped{{"eventID", item}};
            ComponentFields one(wrapped, f.context(), "triggers");
            one.ReadEnum("eventID", type,
                         {"PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick", "Drag",
                          "Drop", "Scroll", "UpdateSelected", "Select", "Deselect", "Move",
                          "InitializePotentialDrag", "BeginDrag", "EndDrag", "Submit", "Cancel"});
            c.triggers.emplace_back().eventID = type;
        }
    });
    registry.Register<ui::Button>("Button", [](ui::Button& c, F& f) {
        ReadBehaviour(c, f);
        bool interactable = c.interactable();
        f.Read("interactable", interactable);
        c.SetInteractable(interactable);
    });
}

}  // namespace engine
