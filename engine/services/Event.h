#pragma once
// Event<Args...>: a multicast callback list, the engine's form of a C# event.
//
// Thread safety: Add, Remove and Invoke may be called from any thread. Invoke calls a snapshot of the
// handlers outside the lock, so a handler may add or remove handlers (the change applies to the next
// Invoke). Ownership: the event owns copies of its handlers. Copying an event gives an empty one:
// subscriptions belong to the original object, not to its clone.

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Event() = default;
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) { return *this; }

    Token Add(Handler handler) {
        std::lock_guard lock(mutex_);
        Token token = ++lastToken_;
        handlers_.emplace_back(token, std::move(handler));
        return token;
    }
    Token operator+=(Handler handler) { return Add(std::move(handler)); }

    bool Remove(Token token) {
        std::lock_guard lock(mutex_);
        return std::erase_if(handlers_, [token](const auto& h) { return h.first == token; }) > 0;
    }
    bool operator-=(Token token) { return Remove(token); }

    void Clear() {
        std::lock_guard lock(mutex_);
        handlers_.clear();
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return handlers_.empty();
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }

    void Invoke(Args... args) const {
        std::vector<std::pair<Token, Handler>> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = handlers_;
        }
        for (auto& [token, handler] : snapshot) handler(args...);
    }
    void operator()(Args... args) const { Invoke(std::forward<Args>(args)...); }

private:
    mutable std::mutex mutex_;
    Token lastToken_ = 0;
    std::vector<std::pair<Token, Handler>> handlers_;
};

}  // namespace engine
