#pragma once
// The UI toolkit on screen: its canvases' draw lists as the UI pass's commands, and the text engine as
// the toolkit's measurer, so layout (wrapping, best fit) and drawing break lines the same way.
// Thread safety: main thread only.

#include <memory>

#include "engine/render/UiCommands.h"
#include "engine/ui/TextTypes.h"

namespace engine::render {

// Prepares the loaded canvases (layout, draw lists rebuilt only when they changed) and appends their
// items, bottom layer first.
UiSource ToolkitUiSource();

// Measures with TextEngine::Shared(): the very shaping the UI pass draws with.
std::shared_ptr<ui::ITextMeasurer> TextEngineMeasurer();

}  // namespace engine::render
