#pragma once
// What entries share across inputs: one player over a scratch data folder, made on first use and kept for
// the process (fuzzers run millions of inputs; a player per input would measure the player, not the parser).

#include <filesystem>
#include <string_view>

namespace engine {
class Player;
}

namespace fuzzing {

engine::Player& World();
const std::filesystem::path& ScratchDir();
// Writes bytes to ScratchDir()/name, replacing the last input's file, and returns its path.
std::filesystem::path WriteScratchFile(std::string_view name, std::string_view bytes);

}  // namespace fuzzing
