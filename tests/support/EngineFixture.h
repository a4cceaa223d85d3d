#pragma once
// A fresh player over a temporary data folder for every test, with the log captured.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "engine/core/Player.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"

namespace testing_support {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("vellora-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Keeps stderr quiet for the whole life of a test, teardown included.
struct QuietStderr {
    QuietStderr() { engine::Debug::SetStderrEnabled(false); }
    ~QuietStderr() { engine::Debug::SetStderrEnabled(true); }
};

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        engine::Debug::SetLogEnabled(true);
        player_.application().persistentDataPath = dataDir_.path();
        player_.application().launchUrls = false;
    }

    engine::Player& player() { return player_; }
    // Frames of simulated time until done() holds, while real workers (loaders, trackers) get up to
    // wallSeconds of real time to finish.
    bool TickUntilReal(const std::function<bool()>& done, double wallSeconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            player_.Tick(engine::Player::kDefaultStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    const std::filesystem::path& dataDir() const { return dataDir_.path(); }

    QuietStderr quiet_;
    TempDir dataDir_;
    engine::LogCapture log_;
    engine::Player player_;
};

}  // namespace testing_support
