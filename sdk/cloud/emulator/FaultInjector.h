#pragma once
// Faults the cloud emulator injects into its own answers, for tests of how clients cope with a bad cloud:
// a given status (and body), a delay, or a connection closed without an answer.
//
// Ownership: owned by its CloudEmulator; faults() hands out a reference valid for the emulator's life.
// Thread safety: every method is thread-safe (server worker threads match while a test adds and clears).

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::cloud {

struct Fault {
    std::string method;       // "GET", "POST"...; empty: any method
    std::string pathPattern;  // glob on the decoded request path, query excluded: '*' any run, '?' one char
    std::chrono::milliseconds delay{0};  // waited before answering (or dropping); Stop() cuts it short
    std::optional<int> status;           // answer with this status and body instead of serving the request
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    bool drop = false;         // close the connection without writing an answer
    std::optional<int> times;  // how many requests it hits; empty: until removed

    // Builders: Fault::Answer("/v0/b/*", 503).OnMethod("GET").Times(1), Fault::Drop("*"),
    // Fault::Delay("/Museum*", 2s), Fault::Answer("*", 500).After(200ms).
    static Fault Answer(std::string pathPattern, int status, std::string body = {});
    static Fault Drop(std::string pathPattern);
    static Fault Delay(std::string pathPattern, std::chrono::milliseconds delay);
    Fault& OnMethod(std::string name);
    Fault& Times(int count);
    Fault& After(std::chrono::milliseconds wait);

    // From the admin endpoint's JSON: {"method","path","status","body","contentType","delayMs","drop",
    // "times"}; nullopt with a reason on a malformed description.
    static std::optional<Fault> FromJson(const nlohmann::json& description, std::string* error);
    nlohmann::json ToJson() const;
};

class FaultInjector {
public:
    using Id = uint64_t;

    Id Add(Fault fault);
    bool Remove(Id id);
    void Clear();
    std::vector<std::pair<Id, Fault>> List() const;

    // The first fault, in the order added, that matches; counts the hit against its `times`.
    std::optional<Fault> Take(std::string_view method, std::string_view path);
    // Any fault set; read without the lock, to decide where a request is answered.
    bool Armed() const { return armed_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> armed_{false};
    mutable std::mutex mutex_;
    Id nextId_ = 1;
    std::vector<std::pair<Id, Fault>> faults_;
};

}  // namespace sdk::cloud
