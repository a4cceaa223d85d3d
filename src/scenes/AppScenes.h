#pragma once
// Registers every scene of the app with the player, as builder functions, and wires what the scenes'
// objects reach across folders (the registry's guest sign-in).

namespace engine {
class Player;
}

namespace vellora::scenes {

void RegisterAppScenes(engine::Player& player);
// The registry's guest sign-in: FirebaseAuthService's RequestAuth, guest kind, no callback.
void RequestGuestSignIn();

}  // namespace vellora::scenes
