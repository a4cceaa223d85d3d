#pragma once
// CanvasUpdate: the per-frame work of the loaded canvases, in two steps the event system and the
// renderer call (each at most once a frame is enough):
//   Layout()   resolves every RectTransform under active canvases; a rectangle whose inputs (its fields,
//              its Transform's local x/y position and scale, its parent's result) did not change is
//              skipped, so a still screen costs one walk of compares.
//   Prepare()  Layout(), then the draw list of each sorting layer, rebuilt only when the layer's
//              signature (its graphics' data, layout versions and opacity) changed.
// force = true redoes everything (what a naive toolkit does every frame; the bench compares the two).
// Thread safety: main thread only.

#include <vector>

namespace engine::ui {

class Canvas;

class CanvasUpdate {
public:
    struct Stats {
        int rects = 0;     // RectTransforms visited
        int resolved = 0;  // of those, recomputed
        int layers = 0;    // sorting layers
        int rebuilt = 0;   // of those, draw lists rebuilt
        int graphics = 0;  // graphics visited
    };

    static Stats Layout(bool force = false);
    static Stats Prepare(bool force = false);
    // Sorting layers of the loaded scenes, in drawing order (bottom first): what Prepare filled.
    static std::vector<Canvas*> Layers();
};

}  // namespace engine::ui
