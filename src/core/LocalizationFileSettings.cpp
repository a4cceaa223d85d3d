/*
 * Hands out one shared asset per player run: a changed player serial replaces the cached asset
 * with an empty one, while holders of the old one keep it.
 */
#include "core/LocalizationFileSettings.h"

#include <cstdint>

#include "engine/core/Player.h"

namespace vellora {

std::shared_ptr<LocalizationFileSettings> LocalizationFileSettings::ForThisRun() {
    static std::shared_ptr<LocalizationFileSettings> asset;
    static std::uint64_t runSerial = 0;
    engine::Player* player = engine::Player::TryCurrent();
    if (!player) return nullptr;
    if (!asset || runSerial != player->serial()) {
        asset = std::make_shared<LocalizationFileSettings>();
        runSerial = player->serial();
    }
    return asset;
}

}  // namespace vellora
