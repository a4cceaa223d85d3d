#pragma once
// A player, the real cloud emulator on loopback and the cloud clients pointed at it (signed in as a
// guest, with their own transport), for the cloud data reader and writer. The emulator's request log
// tells the tests what was sent (method and path, never a query).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/Application.h"
#include "engine/tasks/MainThread.h"
#include "engine/tasks/Task.h"
#include "engine/web/HttpTransport.h"
#include "sdk/cloud/client/CloudServices.h"
#include "sdk/cloud/emulator/CloudEmulator.h"
#include "tests/support/EngineFixture.h"

namespace cloud_data_test {

// Pass-through faults only count a hit: they let the link request by before a fault for the download.
inline sdk::cloud::Fault PassOnce(std::string pathPattern) {
    sdk::cloud::Fault fault;
    fault.method = "GET";
    fault.pathPattern = std::move(pathPattern);
    fault.times = 1;
    return fault;
}
inline sdk::cloud::Fault AnswerOnce(std::string pathPattern, int status, std::string method = "GET") {
    sdk::cloud::Fault fault = sdk::cloud::Fault::Answer(std::move(pathPattern), status);
    fault.method = std::move(method);
    fault.times = 1;
    return fault;
}

class CloudDataTest : public testing_support::EngineTest {
protected:
    // seedDir: a cloud data folder (storage tree, database.json) the emulator starts from.
    explicit CloudDataTest(std::optional<std::filesystem::path> seedDir = std::nullopt) {
        sdk::cloud::EmulatorOptions options;
        options.dataDir = cloudDir_.path();
        options.seedDir = std::move(seedDir);
        options.logRequests = true;
        options.log = [this](std::string_view line) {
            std::lock_guard lock(mutex_);
            requests_.emplace_back(line);
        };
        std::string error;
        emulator_ = sdk::cloud::CloudEmulator::Start(std::move(options), &error);
        if (!emulator_) {
            ADD_FAILURE() << error;
            return;
        }
        sdk::cloud::CloudServicesOptions services;
        services.transport = &transport_;
        cloud_ = std::make_unique<sdk::cloud::CloudServices>(
            sdk::cloud::CloudConfig::ForEmulator(emulator_->baseUrl()), dataDir(), services);
        sdk::cloud::CloudServices::SetDefault(cloud_.get());
        player().application().forcedReachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
        SignIn();
    }
    ~CloudDataTest() override {
        sdk::cloud::CloudServices::SetDefault(nullptr);
        if (emulator_) emulator_->Stop();  // cuts injected delays short
        transport_.Shutdown();
        cloud_.reset();
        emulator_.reset();
        engine::MainThread::DiscardPending();  // nothing of this test may resume in the next one
    }

    sdk::cloud::CloudEmulator& emulator() { return *emulator_; }
    sdk::cloud::CloudServices& cloud() { return *cloud_; }

    // Ticks simulated frames while the loopback answers arrive in real time, until done() holds or the
    // frame cap is reached. The short pause per frame only hands the processor to the workers.
    bool TickUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        player().RunUntil(
            [&] {
                if (done()) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return false;
            },
            maxFrames * engine::Player::kDefaultStep);
        return done();
    }
    template <typename T>
    bool Settle(const engine::Task<T>& task) {
        const bool done = TickUntil([&] { return task.IsCompleted(); });
        EXPECT_TRUE(done) << "the task did not complete";
        return done;
    }

    // Request lines the emulator logged ("GET /v0/b/.../o/... 200", "fault on GET /..."), optionally only
    // those containing part.
    std::vector<std::string> Requests(const std::string& part = {}) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& line : requests_) {
            if (line.find(part) != std::string::npos) out.push_back(line);
        }
        return out;
    }

    void Seed(const std::string& objectPath, const std::string& bytes) {
        std::string error;
        ASSERT_TRUE(emulator().PutObject(objectPath, bytes, {}, &error)) << error;
    }
    void SeedNode(const std::string& nodePath, const nlohmann::json& value) {
        std::string error;
        ASSERT_TRUE(emulator().PutDatabase(nodePath, value, &error)) << error;
    }

private:
    void SignIn() {
        std::promise<bool> signedIn;
        cloud().auth().SignInAnonymously(
            [&](sdk::cloud::AuthResult result) { signedIn.set_value(result.ok()); });
        auto future = signedIn.get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        ASSERT_TRUE(future.get()) << "guest sign-in failed";
    }

    testing_support::TempDir cloudDir_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    engine::HttpTransport transport_;
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator_;
    std::unique_ptr<sdk::cloud::CloudServices> cloud_;

protected:
    engine::HttpTransport& transport() { return transport_; }
};

}  // namespace cloud_data_test
