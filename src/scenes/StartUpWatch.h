#pragma once
// StartUpWatch: bounds how long a scripted run (a scenario, or a run of fixed length) may stay in the
// start-up scene. The start-up itself waits for the cloud as long as it takes, which is right for a
// visitor holding the phone; a scripted run instead reports one line with the reason and quits with a
// non-zero code once the limit has passed both in the player's time and on the wall clock (a run in
// simulated time races ahead of the cloud's real-time answers, so its simulated seconds alone prove
// nothing).
// Threads: main thread only. Ownership: the caller keeps the watch as long as the player runs.

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class Player;
}

namespace vellora::scenes {

class StartUpWatch {
public:
    static constexpr double kDefaultLimitSeconds = 60;
    static constexpr int kExitCode = 3;

    // report receives the line; exitCode goes to Application::Quit; wallClock gives seconds (tests pass
    // the player's time; null: the steady clock).
    StartUpWatch(engine::Player& player, double limitSeconds, std::function<void(const std::string&)> report,
                 int exitCode = kExitCode, std::function<double()> wallClock = {});
    ~StartUpWatch();
    StartUpWatch(const StartUpWatch&) = delete;
    StartUpWatch& operator=(const StartUpWatch&) = delete;

    bool tripped() const { return tripped_; }
    // What holds the start-up, in one line: the cloud unreachable, or why the table did not load.
    static std::string Reason();

private:
    void Check();

    engine::Player& player_;
    double limitSeconds_;
    std::function<void(const std::string&)> report_;
    int exitCode_;
    std::function<double()> wallClock_;
    double wallStart_ = 0;
    std::uint64_t hook_ = 0;
    bool tripped_ = false;
    bool done_ = false;
};

}  // namespace vellora::scenes
