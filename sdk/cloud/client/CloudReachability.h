#pragma once
// CloudReachability: whether the configured cloud answers, as the desktop's stand-in for the phone's
// network reachability. Any HTTP answer from the storage host counts as reachable; a refused, dropped or
// timed-out connection as not.
//
// Probes are sent in the background when the state is read and the last answer is older than
// probeInterval, so reading never blocks a frame; ProbeNow blocks (for the app's first look).
// Ownership: the app owns it; it must outlive every reader. Thread safety: all members are thread-safe.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace engine {
class HttpTransport;
}

namespace sdk::cloud {

struct CloudConfig;

struct CloudReachabilityOptions {
    std::chrono::milliseconds probeInterval{500};
    double probeTimeoutSeconds = 2.0;
    engine::HttpTransport* transport = nullptr;  // null: the shared one
};

class CloudReachability {
public:
    explicit CloudReachability(const CloudConfig& config, CloudReachabilityOptions options = {});
    ~CloudReachability();

    // The last known answer; starts a fresh probe when it is due.
    bool IsReachable();
    // Probes and waits for the answer.
    bool ProbeNow();

private:
    void StartProbe();

    struct State;
    std::shared_ptr<State> state_;
    std::string probeUrl_;
    CloudReachabilityOptions options_;
};

}  // namespace sdk::cloud
