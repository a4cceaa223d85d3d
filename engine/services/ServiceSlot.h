#pragma once
// ServiceSlot<T>: where a static service facade (Application, Input, PlayerPrefs, the routine scheduler)
// finds the state of the running player, without knowing the player. The player owns each state and
// installs it for its lifetime; the services below it never include the player.
//
// One state is current at a time: the last installed. Uninstalling restores the one before it.
// Thread safety: main thread only.

#include <cassert>

namespace engine {

template <typename T>
class ServiceSlot {
public:
    static T& Get() {
        assert(current_ && "no engine::Player exists");
        return *current_;
    }
    static T* TryGet() { return current_; }

    // Makes `state` current while the Install lives.
    class Install {
    public:
        explicit Install(T& state) : state_(&state), previous_(current_) { current_ = state_; }
        ~Install() {
            if (current_ == state_) current_ = previous_;
        }
        Install(const Install&) = delete;
        Install& operator=(const Install&) = delete;

    private:
        T* state_;
        T* previous_;
    };

private:
    static inline T* current_ = nullptr;
};

}  // namespace engine
