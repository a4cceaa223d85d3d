/*
 * Prepares the app for exhibit content: a layer name, the packaged resources, and the recipes by
 * which the component registry fills exhibit behaviours from the fields in a bundle.
 * ExhibitRegistry::AddExhibit calls Install for each behaviour it adds, so each step first checks
 * what is there and leaves earlier registrations alone.
 */
#include "exhibits/ExhibitSupport.h"

#include "engine/content/AssetBundle.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/services/Layers.h"
#include "exhibits/BoxPivot.h"
#include "exhibits/ButterflyMove.h"
#include "exhibits/EmptyBehaviours.h"
#include "exhibits/ExhibitResources.h"
#include "exhibits/GiraffeAniControl.h"
#include "exhibits/HumpAniControl.h"
#include "exhibits/MovePath.h"
#include "exhibits/SampleMovement.h"

namespace vellora {

namespace {
using F = engine::ComponentFields;

// Keeps a type that is already registered under the name, together with its own setup. Without a
// setup the function stays empty, which suits behaviours that have no fields.
template <typename T>
void RegisterIfMissing(engine::ComponentRegistry& registry, const char* name,
                       std::function<void(T&, F&)> setup = {}) {
    if (!registry.Contains(name)) registry.Register<T>(name, std::move(setup));
}
}  // namespace

void ExhibitSupport::RegisterComponentTypes(engine::ComponentRegistry& registry) {
    RegisterIfMissing<BoxPivot>(registry, "BoxPivot", [](BoxPivot& c, F& f) {
        f.ReadNode("balloon", c.balloon);
        if (const engine::Json* colours = f.Raw("balloonColorList")) {
            if (!colours->is_array()) f.Fail("balloonColorList", "expected an array of colours");
            // The bundle's list replaces the one in the component instead of adding to it; when
            // the field is absent, the component's own list stays.
            c.balloonColorList.clear();
            for (const engine::Json& each : *colours) {
                // The field reader looks values up by key, but an array element has none, so each
                // colour is wrapped in an object with the single key "c" and read back through it.
                const engine::Json wrapped = {{"c", each}};
                F one(wrapped, f.context(), "balloonColorList");
                engine::Color colour;
                one.Read("c", colour);
                c.balloonColorList.push_back(colour);
            }
        }
        f.Read("balloonCount", c.balloonCount);
        f.Read("balloonXPositionMin", c.balloonXPositionMin);
        f.Read("balloonXPositionMax", c.balloonXPositionMax);
        f.Read("ballonHeightLimit", c.ballonHeightLimit);
    });
    RegisterIfMissing<MovePath>(registry, "MovePath", [](MovePath& c, F& f) {
        // Without the field the component keeps the groups it has; with it they are cleared first,
        // so the bundle's groups do not mix with old ones.
        if (!f.Has("pathgroup")) return;
        c.pathgroup.clear();
        f.ReadArray("pathgroup", [&](F& p) {
            PathList list;
            p.ReadNodes("path", list.path);
            // One PathList is added per array element, which keeps the group numbers equal to the
            // positions in the bundle.
            c.pathgroup.push_back(std::move(list));
        });
    });
    RegisterIfMissing<ButterflyMove>(registry, "ButterflyMove",
                                     [](ButterflyMove& c, F& f) { f.ReadComponent("path", c.path, c); });
    RegisterIfMissing<GiraffeAniControl>(registry, "GiraffeAniControl", [](GiraffeAniControl& c, F& f) {
        f.ReadComponent("doorAni", c.doorAni, c);
    });
    RegisterIfMissing<HumpAniControl>(registry, "HumpAniControl", [](HumpAniControl& c, F& f) {
        f.ReadComponent("humpAnimator", c.humpAnimator, c);
    });
    RegisterIfMissing<SampleMovement>(registry, "SampleMovement", [](SampleMovement& c, F& f) {
        f.Read("RandomSpeed", c.RandomSpeed);
        f.Read("RandomDirection", c.RandomDirection);
    });
    RegisterIfMissing<SoundPlayTime>(registry, "SoundPlayTime");
    RegisterIfMissing<ArContent_msg64>(registry, "ArContent_msg64");
    // Types in a namespace are registered with the namespace and a dot before the class name; the
    // string must match what the bundle names.
    RegisterIfMissing<KADRO::Balloon>(registry, "KADRO.Balloon");
    RegisterIfMissing<KADRO::Butterfly>(registry, "KADRO.Butterfly");
    RegisterIfMissing<KADRO::Dinosaur_AniFrameEvent>(registry, "KADRO.Dinosaur_AniFrameEvent");
    RegisterIfMissing<KADRO::Dinosaur_Manager>(registry, "KADRO.Dinosaur_Manager");
    RegisterIfMissing<KADRO::DragLine>(registry, "KADRO.DragLine");
    RegisterIfMissing<KADRO::EventManager>(registry, "KADRO.EventManager");
    RegisterIfMissing<KADRO::FlowerJoystickMgr>(registry, "KADRO.FlowerJoystickMgr");
    RegisterIfMissing<KADRO::BalloonWallManager>(registry, "KADRO.BalloonWallManager");
}

void ExhibitSupport::Install() {
    // A negative result means that no layer has this name. If the app already gave it to a layer,
    // that layer is used and kHDContentsLayer keeps its name.
    if (engine::LayerMask::NameToLayer("HDContentsLayer") < 0)
        engine::LayerMask::SetLayerName(kHDContentsLayer, "HDContentsLayer");
    ExhibitResources::Register();
    // Goes into the default registry of AssetBundle; other registries need their own call to
    // RegisterComponentTypes.
    RegisterComponentTypes(engine::AssetBundle::DefaultComponentRegistry());
}

}  // namespace vellora
