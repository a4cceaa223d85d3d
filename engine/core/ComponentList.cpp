/*
 * Keeps per-kind lists whose items and entries point at each other, so leaving needs no search and
 * leaves a hole for Compact to close.
 */
#include "engine/core/ComponentList.h"

#include <atomic>

#include "engine/core/Player.h"

namespace engine {

// Entries that outlive the list must not reach freed items in a later Leave.
ComponentList::~ComponentList() {
    for (Item& item : items_) {
        if (item.entry) item.entry->list_ = nullptr;
    }
}

void ComponentList::Compact() {
    if (holes_ == 0) return;
    std::size_t out = 0;
    for (Item& item : items_) {
        if (!item.component) continue;
        // Order is kept: from A, hole, C, C moves to slot 1 and its entry follows.
        item.entry->slot_ = out;
        items_[out++] = item;
    }
    items_.resize(out);
    holes_ = 0;
}

void ListEntry::Set(Component& self, std::size_t kind, bool member) {
    if (!member) {
        Leave();
        return;
    }
    if (list_) return;
    Player* player = Player::TryCurrent();
    if (!player) return;
    ComponentList& list = player->Components(kind);
    slot_ = list.items_.size();
    list.items_.push_back({&self, this});
    list_ = &list;
}

void ListEntry::Leave() {
    if (!list_) return;
    ComponentList::Item& item = list_->items_[slot_];
    // Erasing here would shift later items away from their recorded slots.
    item.component = nullptr;
    item.entry = nullptr;
    ++list_->holes_;
    list_ = nullptr;
}

std::size_t NewComponentListKind() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

}  // namespace engine
