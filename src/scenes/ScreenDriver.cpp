#include "scenes/ScreenDriver.h"

#include <algorithm>
#include <functional>

#include "ar/EasyARController.h"
#include "capture/ARCameraShot.h"
#include "core/Museum.h"
#include "core/SceneNames.h"
#include "core/UserSettingController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/services/Input.h"
#include "engine/services/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasUpdate.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "sdk/gallery/NativeGallery.h"
#include "ui/UIoperationConnect.h"

namespace vellora::scenes {

namespace {

constexpr double kSettle = 1.0;  // longer than any panel transition
constexpr double kGiveUp = 10.0;
constexpr int kShutterAttempts = 3;

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Started, and no loading overlay over the screen (it takes every touch while it is up).
bool Ready(const UIoperationConnect& ui) {
    return ui.started() && engine::SceneManager::GetSceneByName(kLoadUIAdditive) == nullptr;
}

bool TapObject(const engine::GameObject* object, std::string* error) {
    auto point = ScreenDriver::ScreenPointOf(object);
    if (!point) return Fail(error, object->name() + " has no rectangle on the screen");
    // A visitor cannot reach what has slid out of view, and neither may a scenario.
    if (point->x < 0 || point->y < 0 || point->x >= float(engine::Screen::width()) ||
        point->y >= float(engine::Screen::height()))
        return Fail(error, object->name() + " is off the screen");
    // Nor what is not drawn, what lets touches through, or a control that is switched off.
    const engine::Transform* at = object->transform();
    if (engine::ui::CanvasGroup::AlphaAt(at) <= 0) return Fail(error, object->name() + " is not visible");
    if (!engine::ui::CanvasGroup::BlocksRaycastsAt(at))
        return Fail(error, object->name() + " takes no touches");
    if (const auto* control = object->GetComponent<engine::ui::Selectable>();
        (control && !control->IsInteractable()) || !engine::ui::CanvasGroup::InteractableAt(at))
        return Fail(error, object->name() + " is not interactable");
    ScreenDriver::TapPoint(*point);
    return true;
}

// Waits (at most kGiveUp) until the screen has finished its start-up and `also` holds; the failure
// `why` goes to *error when it does not.
engine::Routine AwaitScreen(engine::Ref<UIoperationConnect> self,
                            std::function<bool(UIoperationConnect&)> also, const char* why,
                            std::string* error) {
    const double deadline = engine::Player::Current().time().unscaledTime + kGiveUp;
    auto ok = [self, also] { return self && Ready(*self) && (!also || also(*self)); };
    // Named, not a temporary of the co_await: GCC 12 may destroy such temporaries twice.
    engine::WaitUntil ready{[self, ok, deadline] {
        return !self || ok() || engine::Player::Current().time().unscaledTime > deadline;
    }};
    co_await ready;
    if (!ok()) Fail(error, why);
}

// The shutter pressed in that mode, once the screen shows the camera controls and no content is being
// placed (the mode switched first when it shows the other one). Failure reasons go to *error.
engine::Routine PressShutter(UIoperationConnect::CameraMode mode, std::string* error) {
    UIoperationConnect* ui = ScreenDriver::Controller();
    if (!ui || !ui->cameraButton || !ui->cameramodeButton) {
        Fail(error, "no camera controls on the screen");
        co_return;
    }
    engine::Ref<UIoperationConnect> self(ui);
    std::string why;
    // The camera refuses while a content is being placed; a visitor waits for it to appear.
    engine::Routine shown = AwaitScreen(
        self,
        [](UIoperationConnect& c) {
            return ScreenDriver::IsShown(c.mainMenu.get()) &&
                   !(c.easyARController && c.easyARController->IsProgressARObjectSpawn());
        },
        "the camera controls are not on the screen, or a content is still being placed", &why);
    co_await std::move(shown);
    if (!why.empty() || !self) {
        Fail(error, why.empty() ? "the screen has gone" : why);
        co_return;
    }
    if (self->_cameraMode != mode) {
        // The label of the wanted side: the switch's middle is the slider's own knob track.
        const engine::ui::Text* side =
            self->cameraModeLabel[mode == UIoperationConnect::CameraMode::Record].get();
        if (!TapObject(side ? side->gameObject() : self->cameramodeButton->gameObject(), error)) co_return;
        co_await engine::WaitForSeconds{0.2};
        if (!self) co_return;
        if (self->_cameraMode != mode) {
            Fail(error, "the mode switch did not change the camera mode");
            co_return;
        }
    }
    TapObject(self->cameraButton->gameObject(), error);
}

}  // namespace

UIoperationConnect* ScreenDriver::Controller() {
    return engine::Player::Current().FindObjectOfType<UIoperationConnect>();
}

std::optional<engine::Vector2> ScreenDriver::ScreenPointOf(const engine::GameObject* object) {
    if (!object || !object->activeInHierarchy()) return std::nullopt;
    const auto* rect = object->GetComponent<engine::ui::RectTransform>();
    if (!rect) return std::nullopt;
    engine::ui::CanvasUpdate::Layout();
    return rect->screenRect().center();
}

bool ScreenDriver::TapPath(const std::string& path, std::string* error) {
    engine::GameObject* object = engine::GameObject::Find(path);
    if (!object) return Fail(error, "no active object at " + path);
    return TapObject(object, error);
}

void ScreenDriver::TapPoint(engine::Vector2 screenPoint) {
    engine::Input::FeedTap(screenPoint);
}

void ScreenDriver::Back() {
    engine::Input::FeedKeyPress(engine::KeyCode::Escape);
}

bool ScreenDriver::IsShown(const engine::ui::CanvasGroup* group) {
    return group && group->gameObject()->activeInHierarchy() && group->alpha >= 1.0f &&
           group->blocksRaycasts && group->interactable;
}

std::vector<std::string> ScreenDriver::VisibleLabels() {
    std::vector<std::string> out;
    for (engine::ui::Text* text : engine::Player::Current().FindObjectsOfType<engine::ui::Text>()) {
        if (text->IsVisible() && !text->text.empty()) out.push_back(text->text);
    }
    return out;
}

bool ScreenDriver::IsLabelVisible(const std::string& part) {
    for (const std::string& label : VisibleLabels()) {
        if (label.find(part) != std::string::npos) return true;
    }
    return false;
}

engine::Routine ScreenDriver::ChooseBranch(int branch, std::string* error) {
    using engine::WaitForSeconds;
    UIoperationConnect* ui = Controller();
    if (!ui || !Museum::Branch(branch) || !ui->selectMuseumButtons[std::size_t(branch)]) {
        Fail(error, "no branch toggle " + std::to_string(branch) + " on the screen");
        co_return;
    }
    engine::Ref<UIoperationConnect> self(ui);
    std::string why;
    // The menu button is tapped once the main screen has come in, as a visitor would.
    engine::Routine started = AwaitScreen(
        self, [](UIoperationConnect& c) { return IsShown(c.optionMenu.get()) || IsShown(c.mainMenu.get()); },
        "the screen did not finish its start-up", &why);
    co_await std::move(started);
    if (!why.empty() || !self) {
        Fail(error, why.empty() ? "the screen has gone" : why);
        co_return;
    }
    if (!IsShown(self->optionMenu.get())) {
        if (!TapObject(self->mainButtons[0]->gameObject(), error)) co_return;
        co_await WaitForSeconds{kSettle};
        if (!self) co_return;
    }
    engine::ui::Toggle* toggle = self->selectMuseumButtons[std::size_t(branch)].get();
    // The current branch's toggle is on: a first tap turns it off, the second asks.
    if (toggle->isOn()) {
        if (!TapObject(toggle->gameObject(), error)) co_return;
        co_await WaitForSeconds{0.1};
        if (!self) co_return;
    }
    if (!TapObject(toggle->gameObject(), error)) co_return;
    co_await WaitForSeconds{kSettle};
    if (!self) co_return;
    if (!IsShown(self->selectCompletionMenu.get())) {
        Fail(error, "the confirmation popup did not open for branch " + std::to_string(branch));
        co_return;
    }
    if (!TapObject(self->selectCompletionButtons[0]->gameObject(), error)) co_return;
    co_await WaitForSeconds{kSettle};
}

engine::Routine ScreenDriver::ChooseLanguage(int index, std::string* error) {
    using engine::WaitForSeconds;
    UIoperationConnect* ui = Controller();
    if (!ui || !ui->selectLanguage || index < 0 ||
        index >= static_cast<int>(ui->selectLanguage->options.size())) {
        Fail(error, "no language " + std::to_string(index) + " in the drop-down");
        co_return;
    }
    engine::Ref<UIoperationConnect> self(ui);
    std::string why;
    // The menu button is tapped once the main screen has come in, as a visitor would.
    engine::Routine started = AwaitScreen(
        self, [](UIoperationConnect& c) { return IsShown(c.optionMenu.get()) || IsShown(c.mainMenu.get()); },
        "the screen did not finish its start-up", &why);
    co_await std::move(started);
    if (!why.empty() || !self) {
        Fail(error, why.empty() ? "the screen has gone" : why);
        co_return;
    }
    const bool opened = !IsShown(self->optionMenu.get());
    if (opened) {
        if (!TapObject(self->mainButtons[0]->gameObject(), error)) co_return;
        co_await WaitForSeconds{kSettle};
        if (!self) co_return;
    }
    engine::ui::Dropdown* dropdown = self->selectLanguage.get();
    if (!TapObject(dropdown->gameObject(), error)) co_return;
    co_await WaitForSeconds{0.2};
    if (!self) co_return;
    const auto items = dropdown->items();
    if (static_cast<int>(items.size()) <= index) {
        Fail(error, "the language list did not open");
        co_return;
    }
    if (!TapObject(items[std::size_t(index)], error)) co_return;
    co_await WaitForSeconds{0.2};
    if (!self) co_return;
    // Close the menu again when a branch is stored (on a first run it stays for the branch choice).
    engine::ui::Button* close = self->optionCommonButtons[0].get();
    if (close && close->IsInteractable() && UserSettingController::Instance()->Museum().first >= 0) {
        if (!TapObject(close->gameObject(), error)) co_return;
        co_await WaitForSeconds{kSettle};
    }
}

engine::Routine ScreenDriver::TakePhoto(std::string* error) {
    using sdk::gallery::NativeGallery;
    // The camera refuses while a content is being placed, and a press can reach it just as a found marker
    // starts one: as a visitor would, press again once it is placed.
    for (int attempt = 0; attempt < kShutterAttempts; ++attempt) {
        const std::size_t before = NativeGallery::Files(ARCameraShot::kImagesAlbum).size();
        std::string why;
        engine::Routine press = PressShutter(UIoperationConnect::CameraMode::Capture, &why);
        co_await std::move(press);
        engine::Ref<UIoperationConnect> self(Controller());
        if (!self || !why.empty()) {
            Fail(error, why.empty() ? "the screen has gone" : why);
            co_return;
        }
        // The screen hides for the picture and comes back once it is saved.
        const double deadline = engine::Player::Current().time().unscaledTime + kGiveUp;
        co_await engine::WaitForSeconds{0.2};
        engine::WaitUntil back{[self, deadline] {
            return !self || IsShown(self->mainMenu.get()) ||
                   engine::Player::Current().time().unscaledTime > deadline;
        }};
        co_await back;
        if (self && !IsShown(self->mainMenu.get())) {
            Fail(error, "the screen did not come back after the photo");
            co_return;
        }
        if (NativeGallery::Files(ARCameraShot::kImagesAlbum).size() > before) co_return;
    }
    Fail(error, "the shutter took no photo");
}

engine::Routine ScreenDriver::RecordVideo(double seconds, std::string* error) {
    engine::Ref<UIoperationConnect> self;
    for (int attempt = 0; attempt < kShutterAttempts; ++attempt) {
        std::string why;
        engine::Routine press = PressShutter(UIoperationConnect::CameraMode::Record, &why);
        co_await std::move(press);
        self = engine::Ref<UIoperationConnect>(Controller());
        if (!self || !why.empty()) {
            Fail(error, why.empty() ? "the screen has gone" : why);
            co_return;
        }
        co_await engine::WaitForSeconds{0.2};
        const auto* shot = engine::Player::Current().FindObjectOfType<ARCameraShot>();
        if (shot && shot->IsRecording()) break;
        if (attempt + 1 == kShutterAttempts) {
            Fail(error, "the shutter started no recording");
            co_return;
        }
    }
    co_await engine::WaitForSeconds{std::max(0.0, seconds - 0.2)};
    if (!self) co_return;
    // Gone already when the recording reached its length limit and stopped on its own.
    engine::ui::Button* stop = self->recordStopButton.get();
    if (!stop || !stop->gameObject()->activeInHierarchy()) co_return;
    if (!TapObject(stop->gameObject(), error)) co_return;
    co_await engine::WaitForSeconds{0.2};
}

}  // namespace vellora::scenes
