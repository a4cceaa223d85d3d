#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

const FieldTable& Canvas::Fields() {
    static const FieldTable table =
        FieldTable::Of<Canvas>("Canvas", &Behaviour::Fields(),
                               {
                                   Field::Of("renderMode", &Canvas::renderMode,
                                             {"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"}),
                                   Field::Of("sortingOrder", &Canvas::sortingOrder),
                                   Field::Of("overrideSorting", &Canvas::overrideSorting),
                                   Field::Of("planeDistance", &Canvas::planeDistance),
                                   Field::Of("scaleFactor", &Canvas::scaleFactor),
                                   Field::Of("worldCamera", &Canvas::worldCamera),
                               });
    return table;
}

const FieldTable& CanvasGroup::Fields() {
    static const FieldTable table =
        FieldTable::Of<CanvasGroup>("CanvasGroup", &Behaviour::Fields(),
                                    {
                                        Field::Of("alpha", &CanvasGroup::alpha),
                                        Field::Of("interactable", &CanvasGroup::interactable),
                                        Field::Of("blocksRaycasts", &CanvasGroup::blocksRaycasts),
                                        Field::Of("ignoreParentGroups", &CanvasGroup::ignoreParentGroups),
                                    });
    return table;
}

}  // namespace engine::ui
