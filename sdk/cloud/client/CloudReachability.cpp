/*
 * Tells whether the storage host answers by sending small GET probes and remembering the last
 * outcome. IsReachable returns the remembered value and may start a probe, while ProbeNow waits
 * for one to finish. Both meet the transport's completion handler in a shared State, whose mutex
 * guards its fields and whose inFlight flag keeps probes from overlapping.
 */
#include "sdk/cloud/client/CloudReachability.h"

#include <condition_variable>

#include "engine/web/HttpTransport.h"
#include "sdk/cloud/client/CloudConfig.h"

namespace sdk::cloud {

struct CloudReachability::State {
    std::mutex mutex;
    std::condition_variable answered;
    bool reachable = false;
    bool inFlight = false;
    // Counts finished probes, so a waiter can tell a new answer from an old one even when
    // reachable did not change.
    std::uint64_t answers = 0;
    std::chrono::steady_clock::time_point lastAnswer{};
};

CloudReachability::CloudReachability(const CloudConfig& config, CloudReachabilityOptions options)
    : state_(std::make_shared<State>()), probeUrl_(config.storageBase + "/"), options_(options) {}

CloudReachability::~CloudReachability() = default;

void CloudReachability::StartProbe() {
    engine::HttpRequest request;
    request.method = "GET";
    request.url = probeUrl_;
    request.timeoutSeconds = options_.probeTimeoutSeconds;
    request.connectTimeoutSeconds = options_.probeTimeoutSeconds;
    engine::HttpTransport& transport =
        options_.transport ? *options_.transport : engine::HttpTransport::Shared();
    // The state outlives this object if a probe is still out when it goes.
    transport.Send(std::move(request), [state = state_](engine::HttpResponse response) {
        std::lock_guard lock(state->mutex);
        // A 404 or 500 still proves that the host answered, so the status need only be positive.
        state->reachable = response.error == engine::HttpErrorKind::None && response.status > 0;
        state->inFlight = false;
        state->answers += 1;
        state->lastAnswer = std::chrono::steady_clock::now();
        state->answered.notify_all();
    });
}

bool CloudReachability::IsReachable() {
    bool reachable = false;
    bool start = false;
    {
        std::lock_guard lock(state_->mutex);
        reachable = state_->reachable;
        const auto now = std::chrono::steady_clock::now();
        if (!state_->inFlight && now - state_->lastAnswer >= options_.probeInterval) {
            state_->inFlight = true;
            start = true;
        }
    }
    // Sent after the lock is released, because the completion handler takes the same non-recursive
    // mutex.
    if (start) StartProbe();
    return reachable;
}

bool CloudReachability::ProbeNow() {
    std::unique_lock lock(state_->mutex);
    // Taken before unlocking, so an answer that arrives before the wait begins still counts. If a
    // probe is already out, this call waits for that one instead of sending a second.
    const std::uint64_t before = state_->answers;
    if (!state_->inFlight) {
        state_->inFlight = true;
        lock.unlock();
        StartProbe();
        lock.lock();
    }
    state_->answered.wait(lock, [&] { return state_->answers > before; });
    return state_->reachable;
}

}  // namespace sdk::cloud
