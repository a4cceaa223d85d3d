/*
 * Keeps one layout per owner pointer, laying out again when the settings differ or reshaping is
 * forced, and evicts owners not requested between two EndFrame calls. A returned reference dies
 * with its entry, so don't keep it across EndFrame.
 */
#include "engine/text/TextCache.h"

namespace engine::text {

const TextLayoutResult& TextCache::Get(const void* owner, const TextSettings& settings, int* shaped) {
    auto [it, added] = entries_.try_emplace(owner);
    Entry& e = it->second;
    if (added || always_ || !(e.settings == settings)) {
        e.settings = settings;
        e.layout = TextEngine::Shared().Layout(settings);
        if (shaped) ++*shaped;
    }
    e.used = true;
    return e.layout;
}

void TextCache::EndFrame() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.used) {
            it->second.used = false;
            ++it;
        } else {
            it = entries_.erase(it);
        }
    }
}

}  // namespace engine::text
