/*
 * Fills the label whenever the component is enabled, picking one of six built-in texts by language
 * number, so neither table nor network is needed.
 */
#include "ui/OfflineNotice.h"

#include <array>

#include "core/UserSettingController.h"
#include "engine/ui/Text.h"

namespace vellora {

std::string OfflineNotice::TextFor(int language) {
    static const std::array<const char*, 6> texts = {
        "인터넷에 연결되어 있지 않습니다", "No internet connection",  "没有网络连接",
        "ไม่มีการเชื่อมต่ออินเทอร์เน็ต",           "Sin conexión a internet", "インターネットに接続されていません"};
    if (language < 0 || language >= int(texts.size())) return texts[1];
    return texts[std::size_t(language)];
}

void OfflineNotice::OnEnable() {
    if (!label) return;
    const UserSettingController* settings = UserSettingController::Instance();
    // Without a settings object, index 1 picks the English text.
    label->text = TextFor(settings ? static_cast<int>(settings->Language()) : 1);
}

}  // namespace vellora
