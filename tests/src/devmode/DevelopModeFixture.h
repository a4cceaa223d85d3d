#pragma once
// The real app on a real emulator, as the visitor's screen tests run it, with the staff's screen on
// top: the access gesture and code, the editor's controls tapped through Input, in simulated time.

#include <memory>
#include <string>
#include <vector>

#include "devmode/DevelopModeController.h"
#include "devmode/DevelopToastMsg.h"
#include "engine/core/GameObject.h"
#include "engine/services/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "scenes/DevelopScreen.h"
#include "scenes/MainScene.h"
#include "scenes/ScenarioCamera.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "tests/src/ui/MainScreenFixture.h"

namespace testing_support {

class DevelopModeTest : public MainScreenTest {
protected:
    static constexpr const char* kMenuButton = "Canvas/MainMenu/TopBar/MenuButton";
    static constexpr const char* kPanel = "DevelopCanvas/DevelopPanel/";
    static constexpr const char* kControls = "DevelopCanvas/DevelopPanel/Controls/";
    static constexpr const char* kPassword = "DevelopCanvas/PasswordPanel/Box/";

    ~DevelopModeTest() override { vellora::scenes::SetMainSceneOptions({}); }

    // From now on only these users may write to storage.
    void LimitStorageWritesTo(std::vector<std::string> staff) {
        sdk::cloud::AccessRules rules = emulator_->rules();
        rules.staffUserIds = std::move(staff);
        rules.storageWritesOnlyByStaff = true;
        emulator_->SetRules(std::move(rules));
    }

    // The virtual camera dwells long on one marker of the branch the settings restore.
    void FilmMarker(const std::string& marker, int branch) {
        vellora::scenes::Scenario walk;
        walk.secondsPerTarget = 40;
        walk.walk = {{branch, {marker}}};
        std::string error;
        auto camera = vellora::scenes::MakeScenarioCamera(
            walk, std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "packaged", &error);
        ASSERT_NE(camera, nullptr) << error;
        vellora::scenes::MainSceneOptions options;
        options.camera = [camera] { return camera; };
        options.lockstepTracking = true;
        vellora::scenes::SetMainSceneOptions(options);
    }

    static vellora::DevelopModeController* Editor() { return vellora::DevelopModeController::instance; }
    static engine::GameObject* Find(const std::string& path) { return engine::GameObject::Find(path); }

    // The branch menu, five taps on its hidden button, the code typed and confirmed.
    void EnterDeveloperMode(const std::string& code) {
        if (!Find(vellora::scenes::kDevelopModeButtonPath) ||
            !Shown(vellora::scenes::ScreenDriver::Controller()->optionMenu)) {
            Tap(kMenuButton);
            RunSeconds(0.8);
        }
        for (int i = 0; i < 5; ++i) Tap(vellora::scenes::kDevelopModeButtonPath);
        RunSeconds(0.2);
        ASSERT_NE(Find("DevelopCanvas/PasswordPanel"), nullptr) << "five taps did not open the code panel";
        TypeCode(code);
    }
    void TypeCode(const std::string& code) {
        Tap(std::string(kPassword) + "PasswordInput");
        engine::Input::FeedText(code);
        RunSeconds(0.1);
        Tap(std::string(kPassword) + "ConfirmButton");
    }
    static std::string ToastText() {
        auto* text = engine::Player::Current().FindObjectOfType<vellora::DevelopToastMsg>(true);
        return text && text->MsgText ? text->MsgText->text : std::string();
    }
    std::string StoredObject(const std::string& path) {
        std::ifstream in(cloudDir_.path() / "storage" / config_.bucket / path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace testing_support
