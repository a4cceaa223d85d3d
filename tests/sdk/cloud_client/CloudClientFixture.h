#pragma once
// A real cloud emulator on loopback over a temporary folder, the cloud clients pointed at it with their
// own transport and data folder, and helpers that wait for worker completions and main-thread tasks.
// The emulator's request log tells the tests what was sent (method and path, never a query).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/Debug.h"
#include "engine/tasks/MainThread.h"
#include "engine/tasks/Task.h"
#include "engine/web/HttpTransport.h"
#include "sdk/cloud/client/CloudServices.h"
#include "sdk/cloud/emulator/CloudEmulator.h"

namespace cloud_client_test {

class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("vellora-cloud-client-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Simulated wall clock shared by the emulator (token issue and checks) and the client (refresh rule).
class SharedClock {
public:
    std::chrono::system_clock::time_point Now() const {
        return start_ + std::chrono::seconds(offset_.load());
    }
    void Advance(std::chrono::seconds by) { offset_ += by.count(); }

private:
    std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
    std::atomic<long long> offset_{0};
};

// The emulator logs "METHOD /path STATUS" per request, "fault on ..." per injected fault, and a few
// lines of its own.
inline bool IsRequestLine(std::string_view line) {
    for (std::string_view start : {"GET ", "POST ", "PUT ", "PATCH ", "DELETE ", "HEAD ", "fault on "}) {
        if (line.starts_with(start)) return true;
    }
    return false;
}

// Faults, built field by field (designated initializers would have to name every field).
inline sdk::cloud::Fault AnswerWith(int status, std::string body = {},
                                    std::string contentType = "application/json; charset=utf-8") {
    sdk::cloud::Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    fault.contentType = std::move(contentType);
    return fault;
}
inline sdk::cloud::Fault Delayed(std::chrono::milliseconds delay) {
    sdk::cloud::Fault fault = AnswerWith(500);
    fault.delay = delay;
    return fault;
}
inline sdk::cloud::Fault Dropped() {
    sdk::cloud::Fault fault;
    fault.drop = true;
    return fault;
}
inline sdk::cloud::Fault On(std::string method, std::string pathPattern, sdk::cloud::Fault fault) {
    fault.method = std::move(method);
    fault.pathPattern = std::move(pathPattern);
    return fault;
}

class CloudClientTest : public ::testing::Test {
protected:
    static constexpr const char* kApiKey = "test-api-key-must-never-show";

    CloudClientTest() {
        engine::MainThread::BindToCurrentThread();
        engine::Debug::SetStderrEnabled(false);
        engine::Debug::SetLogEnabled(true);
    }
    ~CloudClientTest() override {
        services_.reset();
        transport_.Shutdown();
        emulator_.reset();
        engine::MainThread::DiscardPending();
        engine::Debug::SetStderrEnabled(true);
    }

    void SetUp() override { StartCloud(); }

    // Starts the emulator (options tweaked by the test) and fresh client services over dataDir_.
    void StartCloud(const std::function<void(sdk::cloud::EmulatorOptions&)>& tweak = {}) {
        services_.reset();
        emulator_.reset();
        sdk::cloud::EmulatorOptions options;
        options.dataDir = cloudDir_.path();
        options.logRequests = true;
        options.clock = [this] { return clock_.Now(); };
        options.log = [this](std::string_view line) {
            if (!IsRequestLine(line)) return;
            std::lock_guard lock(linesMutex_);
            lines_.emplace_back(line);
        };
        if (tweak) tweak(options);
        std::string error;
        emulator_ = sdk::cloud::CloudEmulator::Start(std::move(options), &error);
        ASSERT_TRUE(emulator_) << error;
        config_ = sdk::cloud::CloudConfig::ForEmulator(emulator_->baseUrl());
        config_.apiKey = kApiKey;
        Relaunch();
    }

    // New client services over the same data folder, as a second launch of the app makes.
    void Relaunch(bool signInWhenNeeded = false) {
        services_.reset();
        sdk::cloud::CloudServicesOptions options;
        options.transport = &transport_;
        options.auth.clock = [this] { return clock_.Now(); };
        options.auth.signInWhenNeeded = signInWhenNeeded;
        services_ = std::make_unique<sdk::cloud::CloudServices>(config_, dataDir_.path(), std::move(options));
    }

    sdk::cloud::CloudServices& cloud() { return *services_; }
    sdk::cloud::CloudEmulator& emulator() { return *emulator_; }

    // Steps the main-thread queue until the task completes (the transfer runs on the worker).
    template <typename T>
    T Await(const engine::Task<T>& task) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < limit) {
            engine::MainThread::RunPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.IsCompleted()) << "the task did not complete";
        if (!task.IsCompleted()) return T{};
        return task.Result();
    }

    // Waits for a callback that runs on some thread; records which one.
    template <typename Result>
    struct Completion {
        std::promise<std::pair<Result, std::thread::id>> promise;
        std::future<std::pair<Result, std::thread::id>> future = promise.get_future();
        std::function<void(Result)> Callback() {
            return [this](Result result) {
                promise.set_value({std::move(result), std::this_thread::get_id()});
            };
        }
        std::pair<Result, std::thread::id> Wait() {
            if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                ADD_FAILURE() << "the completion did not run";
                return {};
            }
            return future.get();
        }
    };

    sdk::cloud::AuthResult SignIn() {
        Completion<sdk::cloud::AuthResult> done;
        cloud().auth().SignInAnonymously(done.Callback());
        auto result = done.Wait().first;
        EXPECT_TRUE(result.ok()) << result.error.message;
        return result;
    }

    // Request lines the emulator logged ("POST /identitytoolkit.googleapis.com/v1/accounts:signUp 200",
    // "fault on GET /..."), optionally only those containing `part`.
    std::vector<std::string> Requests(const std::string& part = {}) const {
        std::lock_guard lock(linesMutex_);
        std::vector<std::string> out;
        for (const auto& line : lines_) {
            if (line.find(part) != std::string::npos) out.push_back(line);
        }
        return out;
    }
    // Files under the emulator's storage folder, relative to it.
    std::vector<std::string> StoredFiles() const {
        std::vector<std::string> out;
        const auto root = cloudDir_.path() / "storage";
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file()) out.push_back(std::filesystem::relative(it->path(), root).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    ScratchDir cloudDir_;
    ScratchDir dataDir_;
    SharedClock clock_;
    engine::LogCapture log_;
    mutable std::mutex linesMutex_;
    std::vector<std::string> lines_;
    engine::HttpTransport transport_;
    std::unique_ptr<sdk::cloud::CloudEmulator> emulator_;
    sdk::cloud::CloudConfig config_;
    std::unique_ptr<sdk::cloud::CloudServices> services_;
};

}  // namespace cloud_client_test
