#pragma once
// ComponentList: the live, enabled components of one kind in one player (renderers, cameras, lights,
// colliders), so that a per-frame pass reads its list instead of searching the scenes.
//
// A component holds a ListEntry and sets it when its object becomes live or stops being live
// (Component::OnLiveChanged) and when its enabled flag changes; the player owns one list per kind
// (Player::Components<T>()). Order: the order the components joined. A component that leaves during a
// frame leaves a null slot that ForEach skips; the player closes the holes at the end of the frame, so
// walking a list while its members join or leave is safe (newcomers take part from the next walk).
//
// Ownership: the player owns the lists; a list borrows its components, which leave it before they die.
// Thread safety: main thread only.

#include <cstddef>
#include <vector>

namespace engine {

class Component;
class ListEntry;

class ComponentList {
public:
    ComponentList() = default;
    ~ComponentList();
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;

    std::size_t size() const { return items_.size() - holes_; }
    bool empty() const { return size() == 0; }

    // Every member present when the walk began and still a member, in order; T is the list's kind.
    template <typename T, typename F>
    void ForEach(F&& f) const {
        const std::size_t count = items_.size();
        for (std::size_t i = 0; i < count && i < items_.size(); ++i) {
            if (Component* c = items_[i].component) f(*static_cast<T*>(c));
        }
    }
    template <typename T>
    std::vector<T*> Snapshot() const {
        std::vector<T*> out;
        out.reserve(size());
        ForEach<T>([&](T& t) { out.push_back(&t); });
        return out;
    }

    // Closes the holes left by members that left (the player, at the end of a frame).
    void Compact();

private:
    friend class ListEntry;
    struct Item {
        Component* component;
        ListEntry* entry;
    };
    std::vector<Item> items_;
    std::size_t holes_ = 0;
};

// A component's membership of one list. A copy (a cloned component) is in no list.
class ListEntry {
public:
    ListEntry() = default;
    ListEntry(const ListEntry&) {}
    ListEntry& operator=(const ListEntry&) { return *this; }
    ~ListEntry() { Leave(); }

    // Joins the current player's list `kind` (ComponentListKind<T>()) when `member`, else leaves it.
    void Set(Component& self, std::size_t kind, bool member);
    void Leave();
    bool member() const { return list_ != nullptr; }

private:
    friend class ComponentList;
    ComponentList* list_ = nullptr;
    std::size_t slot_ = 0;
};

std::size_t NewComponentListKind();
// One number per listed kind, the index of its list in every player.
template <typename T>
std::size_t ComponentListKind() {
    static const std::size_t kind = NewComponentListKind();
    return kind;
}

}  // namespace engine
