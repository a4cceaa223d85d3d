#pragma once
// A player with a host behaviour for routines, a loopback HTTP server and a transport of the test's own
// (destroyed first, so that no kept-alive connection holds the server's stop). Register routes on
// `server.server` in the derived constructor, then call server.Start().

#include <chrono>
#include <functional>
#include <thread>

#include "engine/Engine.h"
#include "engine/web/HttpTransport.h"
#include "tests/engine/web/LoopbackPeers.h"
#include "tests/support/EngineFixture.h"

namespace engine::testing {

class WebRequestFixture : public testing_support::EngineTest {
protected:
    // Steps frames until the condition holds; bounded by wall time, since a frame here takes
    // microseconds and the transfer runs on the transport's thread at its own pace.
    bool Frames(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            player().Tick(1.0 / 60);
            std::this_thread::yield();
        }
        return done();
    }

    struct Host : engine::MonoBehaviour {};
    Host* host = engine::GameObject::Create("host")->AddComponent<Host>();
    LoopbackHttpServer server;
    engine::HttpTransport transport;
};

}  // namespace engine::testing
