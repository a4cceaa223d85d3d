#pragma once
// Registers every scene of the app with the player, as builder functions.

namespace engine {
class Player;
}

namespace vellora::scenes {

void RegisterAppScenes(engine::Player& player);

}  // namespace vellora::scenes
