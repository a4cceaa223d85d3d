/*
 * Bridges the UI toolkit to the renderer in both directions. On each call the source prepares the
 * canvases and turns their draw items into UiCommands, while the measurer answers the toolkit's
 * size questions through the shared text engine. Both use the same wrap and overflow rules.
 */
#include "engine/render/ToolkitUi.h"

#include <limits>
#include <string>

#include "engine/text/TextLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/UIDrawList.h"

namespace engine::render {

namespace {

// Quads keep the command's default texture rectangle, the whole image. The item's source becomes
// the owner under which the UI pass caches shaped text.
UiCommand Command(const ui::UIDrawItem& item) {
    UiCommand command;
    command.x = item.rect.x;
    command.y = item.rect.y;
    command.width = item.rect.width;
    command.height = item.rect.height;
    command.color = item.color;
    command.owner = item.source;
    if (item.kind == ui::UIDrawItem::Kind::Text) {
        command.kind = UiCommand::Kind::Text;
        command.text.text = item.text;
        command.text.fontSize = static_cast<float>(item.fontSize);
        command.text.family = item.font;
        command.text.lineSpacing = item.lineSpacing;
        command.text.alignment = item.alignment;
        command.text.horizontalOverflow =
            item.wrap ? text::HorizontalWrapMode::Wrap : text::HorizontalWrapMode::Overflow;
        command.text.verticalOverflow = text::VerticalWrapMode::Overflow;
    } else {
        command.kind = UiCommand::Kind::Quad;
        command.texture = item.texture;
        command.fillAmount = item.filled ? item.fillAmount : 1.0f;
    }
    return command;
}

class Measurer final : public ui::ITextMeasurer {
public:
    ui::TextMeasureResult Measure(const ui::TextMeasureRequest& request) override {
        text::TextSettings settings;
        settings.text = std::string(request.text);
        settings.fontSize = static_cast<float>(request.fontSize);
        settings.family = std::string(request.font);
        settings.lineSpacing = request.lineSpacing;
        // A width of zero or less means no limit, so the text breaks at its own line ends.
        const bool wraps = request.wrapWidth > 0;
        settings.horizontalOverflow =
            wraps ? text::HorizontalWrapMode::Wrap : text::HorizontalWrapMode::Overflow;
        settings.verticalOverflow = text::VerticalWrapMode::Overflow;
        // A million units stands in for unbounded. The height is open in both cases, so the result
        // is the text's natural height.
        settings.rectSize = Vector2(wraps ? request.wrapWidth : 1e6f, 1e6f);
        const text::TextLayoutResult laid = text::TextEngine::Shared().Layout(settings);
        return {laid.size, laid.lines};
    }
};

}  // namespace

UiSource ToolkitUiSource() {
    return [](std::vector<UiCommand>& out) {
        // Must come before the loop, which reads the draw lists this call brings up to date.
        ui::CanvasUpdate::Prepare();
        for (const ui::Canvas* layer : ui::CanvasUpdate::Layers()) {
            for (const ui::UIDrawItem& item : layer->drawList().items) out.push_back(Command(item));
        }
    };
}

std::shared_ptr<ui::ITextMeasurer> TextEngineMeasurer() {
    return std::make_shared<Measurer>();
}

}  // namespace engine::render
