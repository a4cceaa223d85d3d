#pragma once
// TextCache: layouts kept per owner (a Text component), re-made only when the text or its settings change.
// Ownership: owned by the renderer; owners are opaque keys, dropped when not asked for in a frame.
// Thread safety: main thread only.

#include <map>

#include "engine/text/TextLayout.h"

namespace engine::text {

class TextCache {
public:
    // The layout for owner; shapes again only when settings differ from last time (or always, when set).
    const TextLayoutResult& Get(const void* owner, const TextSettings& settings, int* shaped = nullptr);
    // Forgets owners not asked for since the last call.
    void EndFrame();
    void SetReshapeEveryTime(bool always) { always_ = always; }

private:
    struct Entry {
        TextSettings settings;
        TextLayoutResult layout;
        bool used = false;
    };
    std::map<const void*, Entry> entries_;
    bool always_ = false;
};

}  // namespace engine::text
