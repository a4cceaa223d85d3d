/*
 * Builds the state that inputs share: a uniquely named scratch folder, a player whose persistent
 * data lives under it, and a helper that puts an input into a file. World calls ScratchDir while
 * it is being built, so the folder's static is finished first and, at normal exit, removed only
 * after the player is destroyed.
 */
#include "fuzz/FuzzWorld.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Player.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"

namespace fuzzing {

const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vellora-fuzz-XXXXXX").string();
        // mkdtemp creates the folder and overwrites the X's in place, so the path can be taken
        // from the string only afterwards.
        if (!::mkdtemp(pattern.data())) std::abort();
        std::filesystem::path made(pattern);
        // The folder goes with the process, whichever way the fuzzer ends it.
        static struct Remover {
            std::filesystem::path path;
            ~Remover() {
                std::error_code ec;
                std::filesystem::remove_all(path, ec);
            }
        } remover{made};
        return made;
    }();
    return dir;
}

engine::Player& World() {
    static const std::unique_ptr<engine::Player> player = [] {
        engine::Debug::SetStderrEnabled(false);  // parsers log every refusal: millions of lines otherwise
        auto made = std::make_unique<engine::Player>();
        made->application().persistentDataPath = ScratchDir() / "data";
        made->application().launchUrls = false;
        std::filesystem::create_directories(made->application().persistentDataPath);
        return made;
    }();
    return *player;
}

std::filesystem::path WriteScratchFile(std::string_view name, std::string_view bytes) {
    const std::filesystem::path path = ScratchDir() / std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is closed on return, so the bytes are flushed before the caller opens the path.
    return path;
}

}  // namespace fuzzing
