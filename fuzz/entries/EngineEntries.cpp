// What the engine reads from outside: content bundles (downloaded), images (downloaded markers and
// textures inside bundles) and the preferences file in the data folder.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/AssetBundle.h"
#include "engine/content/ModelPack.h"
#include "engine/core/GameObject.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Object.h"
#include "engine/core/Player.h"
#include "engine/rendering/Texture2D.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzWorld.h"

namespace fuzzing {

// A bundle the spawn road would take: opened, every scene loaded and copied inactive, then dropped.
void ContentBundle(std::string_view input) {
    World();
    std::string error;
    std::shared_ptr<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(input, &error);
    if (!bundle) return;
    for (const std::string& name : bundle->GetAllAssetNames()) {
        engine::GameObject* content = bundle->LoadAsset(name);
        if (!content) PropertyBroken("bundle", "a listed asset does not load");
        engine::GameObject* copy = engine::Instantiate(content, nullptr, {.inactive = true});
        if (copy) engine::Object::DestroyImmediate(copy);
    }
    bundle->Unload(true);
}

// A model as staff bring it (.gltf text or .glb, no files beside it): packed, packed again (the same
// bytes: a packed model is already self-contained), then opened as the bundle it became.
void Model(std::string_view input) {
    World();
    std::string error;
    const std::optional<std::string> packed = engine::PackModel(input, {}, &error);
    if (!packed) return;
    const std::optional<std::string> again = engine::PackModel(*packed, {}, &error);
    if (!again || *again != *packed) PropertyBroken("model", "a packed model packs differently again");
    ContentBundle(*packed);
}

void Image(std::string_view input) {
    engine::Texture2D texture(2, 2);
    if (!texture.LoadImage(input)) return;
    if (texture.width() <= 0 || texture.height() <= 0)
        PropertyBroken("image", "a decoded image has no pixels");
}

// The preferences file as found at start-up, then the first write (which serialises what was read).
void PlayerPrefsFile(std::string_view input) {
    // A player per input: preferences are loaded once per player.
    engine::Player player;
    player.application().persistentDataPath = ScratchDir() / "prefs";
    std::filesystem::create_directories(player.application().persistentDataPath);
    {
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::directory_iterator(player.application().persistentDataPath, ec)) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
    WriteScratchFile("prefs/" + engine::PlayerPrefs::storagePath().filename().string(), input);
    (void)engine::PlayerPrefs::GetInt("DebugLog", 1);
    (void)engine::PlayerPrefs::GetString("Language");
    engine::PlayerPrefs::SetInt("DebugLog", 0);
    if (engine::PlayerPrefs::GetInt("DebugLog", 1) != 0)
        PropertyBroken("player_prefs", "a written preference is lost");
}

}  // namespace fuzzing
