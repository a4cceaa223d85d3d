/*
 * Lets staff move, turn and scale parts of a placed bundle with sliders, keep or undo the result,
 * and upload it. SetTargetObject supplies the bundle data and its root; a selection in the
 * hierarchy then narrows the edit to one transform. Slider moves go straight to that transform,
 * whereas the bundle data is handed it only by the apply button. Uploads work from the bundle data
 * and report back through a callback that may run after the call has returned.
 */
#include "devmode/DevelopModeController.h"

#include <stdexcept>

#include "cloud/BundleTransformData.h"
#include "cloud/GoogleFirebaseDataSet.h"
#include "devmode/DevelopToastMsg.h"
#include "devmode/RuntimeHierarchy.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/services/Debug.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"

namespace vellora {

namespace {

using engine::Debug;
using TargetOS = GoogleFirebaseDataSet::TargetOS;

void Toast(DevelopToastMsg* toast, const std::string& msg) {
    if (toast) toast->ShowMsg(msg);
}

// Euler angles as the sliders show them: (-180, 180].
float SignedAngle(float degrees) {
    // 350 becomes -10 while 180 stays 180. One turn at most is taken off, so the input must lie
    // above -180 and not beyond 540.
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

}  // namespace

void DevelopModeController::Awake() {
    if (instance && instance != this) engine::Object::Destroy(this);
}

void DevelopModeController::Start() {
    instance = this;
    if (transformModeDropdown) {
        transformModeDropdown->options = {{"POSITION", nullptr}, {"ROTATION", nullptr}, {"SCALE", nullptr}};
        transformModeDropdown->RefreshShownValue();
        engine::Ref<DevelopModeController> self(this);
        transformModeDropdown->onValueChanged += [self](int) {
            if (self) self->OnChangeTransformMode();
        };
    }
}

void DevelopModeController::OnDestroy() {
    // A duplicate that goes away must not unregister the controller in use.
    if (instance == this) instance = nullptr;
}

void DevelopModeController::ActivePasswordPanel() {
    if (PasswordPanel) PasswordPanel->SetActive(true);
}

void DevelopModeController::ActiveDevelopPanel() {
    if (developPanel) developPanel->SetActive(true);
    // Token 0 means not subscribed, so opening an open panel does not add a second listener.
    if (runtimeHierarchy && selectionToken_ == 0) {
        engine::Ref<DevelopModeController> self(this);
        selectionToken_ = runtimeHierarchy->OnSelectionChanged +=
            [self](std::vector<engine::Transform*> selection) {
                if (self) self->SelectHierarchy(selection);
            };
    }
}

void DevelopModeController::DeactiveDevelopPanel() {
    EnableInspector(false);
    if (developPanel) developPanel->SetActive(false);
    if (runtimeHierarchy && selectionToken_ != 0) runtimeHierarchy->OnSelectionChanged -= selectionToken_;
    // Cleared even when the hierarchy is gone, so that the next opening can subscribe again.
    selectionToken_ = 0;
}

void DevelopModeController::EnableInspector(bool enable) {
    if (runtimeInspectorWindow) runtimeInspectorWindow->SetActive(enable);
}

void DevelopModeController::ToggleShowInspector() {
    if (runtimeInspectorWindow) runtimeInspectorWindow->SetActive(!runtimeInspectorWindow->activeSelf());
}

// Gate for the whole-bundle actions: null when no data has been set or its root transform is
// missing.
engine::GameObject* DevelopModeController::LiveRoot() const {
    if (!targetBundleTransformData_) return nullptr;
    engine::Transform* root = targetBundleTransformData_->bundleTransform();
    return root ? root->gameObject() : nullptr;
}

std::string DevelopModeController::RootName() const {
    if (!targetBundleTransformData_ || !targetBundleTransformData_->RootData) return {};
    return targetBundleTransformData_->RootData->Name().value_or(std::string());
}

void DevelopModeController::SetTargetObject(const std::string& assetName,
                                            std::shared_ptr<BundleTransformData> targetBundleTransformData) {
    // Null data changes nothing; the previous target stays in place.
    if (!targetBundleTransformData) return;
    targetAssetName_ = assetName;
    targetBundleTransformData_ = std::move(targetBundleTransformData);
    engine::Transform* root = targetBundleTransformData_->bundleTransform();
    // The new data is already stored here, so if selecting raises OnSelectionChanged,
    // SelectHierarchy works with the new bundle and not the previous one.
    if (runtimeHierarchy) runtimeHierarchy->Select(root);
    targetTransform_ = engine::Ref<engine::Transform>(root);
    // Fills in values and picks the visible sliders; ranges and listeners are the work of
    // ResetSliderPanel.
    SetSliderValues();
    OnChangeTransformMode();
}

void DevelopModeController::SelectHierarchy(const std::vector<engine::Transform*>& selection) {
    // An empty selection keeps the current target, and of several selected objects the first is
    // the one edited.
    if (!targetBundleTransformData_ || selection.empty() || !selection.front()) return;
    targetTransform_ = engine::Ref<engine::Transform>(selection.front());
    Debug::Log("zmt -- SelectHierarchy Transform targetTransformName: " +
               targetTransform_->gameObject()->name());
    ResetSliderPanel();
}

// Returned in x, y, z order, so the index matches the vector's axis. A slot is null when the scene
// gives no slider for it, which callers have to test.
std::array<engine::ui::Slider*, 3> DevelopModeController::Sliders(TransformMode mode) const {
    switch (mode) {
        case TransformMode::POSITION:
            return {positionXSlider.get(), positionYSlider.get(), positionZSlider.get()};
        case TransformMode::ROTATION:
            return {rotationXSlider.get(), rotationYSlider.get(), rotationZSlider.get()};
        case TransformMode::SCALE:
            return {scaleXSlider.get(), scaleYSlider.get(), scaleZSlider.get()};
    }
    // Reached only by a value cast from outside the enumerators.
    throw std::logic_error("DevelopModeController: a slider mode outside POSITION, ROTATION and SCALE");
}

// Rebuilds the sliders around the transform as it stands now. The order matters: detach listeners,
// set ranges, set values, then attach listeners again. With no target the panel is left without
// listeners.
void DevelopModeController::ResetSliderPanel() {
    // Listeners go first, so that setting ranges and values moves nothing.
    for (auto& [slider, token] : sliderTokens_) {
        if (slider) slider->onValueChanged -= token;
    }
    sliderTokens_.clear();
    if (!targetTransform_) return;
    const engine::Vector3 position = targetTransform_->localPosition();
    const engine::Vector3 scale = targetTransform_->localScale();
    const auto positions = Sliders(TransformMode::POSITION);
    const auto rotations = Sliders(TransformMode::ROTATION);
    const auto scales = Sliders(TransformMode::SCALE);
    for (int axis = 0; axis < 3; ++axis) {
        if (engine::ui::Slider* s = positions[std::size_t(axis)]) {
            // The range is centred on the present position: at x = 5 with a Position_Range of 2,
            // the slider would run from 3 to 7. Scale works the same way, while rotation has a
            // fixed full turn.
            s->SetMinValue(position[axis] - Position_Range);
            s->SetMaxValue(position[axis] + Position_Range);
        }
        if (engine::ui::Slider* s = rotations[std::size_t(axis)]) {
            s->SetMinValue(-180.0f);
            s->SetMaxValue(180.0f);
        }
        if (engine::ui::Slider* s = scales[std::size_t(axis)]) {
            s->SetMinValue(scale[axis] - Scale_Range);
            s->SetMaxValue(scale[axis] + Scale_Range);
        }
    }
    SetSliderValues();
    OnChangeTransformMode();
    engine::Ref<DevelopModeController> self(this);
    for (TransformMode mode : {TransformMode::POSITION, TransformMode::ROTATION, TransformMode::SCALE}) {
        for (engine::ui::Slider* s : Sliders(mode)) {
            if (!s) continue;
            // The token is kept with its slider so that the next reset can remove exactly this
            // listener; otherwise listeners would pile up with each selection.
            const auto token = s->onValueChanged += [self, mode](float) {
                if (self) self->OnChangedSliderValue(mode);
            };
            sliderTokens_.emplace_back(engine::Ref<engine::ui::Slider>(s), token);
        }
    }
}

void DevelopModeController::SetSliderValues() {
    if (!targetTransform_) return;
    const engine::Vector3 values[3] = {targetTransform_->localPosition(),
                                       targetTransform_->localEulerAngles(), targetTransform_->localScale()};
    int group = 0;
    for (TransformMode mode : {TransformMode::POSITION, TransformMode::ROTATION, TransformMode::SCALE}) {
        const auto sliders = Sliders(mode);
        for (int axis = 0; axis < 3; ++axis) {
            float v = values[group][axis];
            if (mode == TransformMode::ROTATION) v = SignedAngle(v);
            // Set without notifying, because SetTargetObject gets here with listeners still
            // attached. A notification after the first axis would make OnChangedSliderValue write
            // the old values of the other two into the new target.
            if (engine::ui::Slider* s = sliders[std::size_t(axis)]) s->SetValueWithoutNotify(v);
        }
        ++group;
    }
}

void DevelopModeController::OnChangeTransformMode() {
    if (!targetTransform_) return;
    for (TransformMode mode : {TransformMode::POSITION, TransformMode::ROTATION, TransformMode::SCALE}) {
        for (engine::ui::Slider* s : Sliders(mode)) {
            if (s) s->gameObject()->SetActive(false);
        }
    }
    // The index is cast to TransformMode below, so the options filled in by Start must keep the
    // order of the enumerators. Without a dropdown, index 0 is used.
    const int chosen = transformModeDropdown ? transformModeDropdown->value() : 0;
    if (chosen < 0 || chosen > 2) return;
    for (engine::ui::Slider* s : Sliders(static_cast<TransformMode>(chosen))) {
        if (s) s->gameObject()->SetActive(true);
    }
}

void DevelopModeController::OnChangedSliderValue(TransformMode mode) {
    if (!targetTransform_) return;
    const auto s = Sliders(mode);
    auto value = [](engine::ui::Slider* slider) { return slider ? slider->value() : 0.0f; };
    // Moving one slider rewrites all three axes from the sliders, so they must already hold the
    // transform's values, and a slider that is absent counts as 0.
    const engine::Vector3 v(value(s[0]), value(s[1]), value(s[2]));
    switch (mode) {
        case TransformMode::POSITION:
            targetTransform_->SetLocalPosition(v);
            break;
        case TransformMode::ROTATION:
            targetTransform_->SetLocalEulerAngles(v);
            break;
        case TransformMode::SCALE:
            targetTransform_->SetLocalScale(v);
            break;
    }
}

void DevelopModeController::ApplyButton() {
    if (!targetTransform_) return;
    Toast(toast.get(),
          "선택한 " + targetTransform_->gameObject()->name() + "의 Transform를 Json 정보에 적용합니다.");
    if (targetBundleTransformData_) targetBundleTransformData_->EditTransformData(targetTransform_.get());
    // Centres the ranges on the applied pose, which allows a move longer than one range: with a
    // range of 2, x goes from 5 to 7, and after applying it can reach 9.
    ResetSliderPanel();
}

void DevelopModeController::ResetButton() {
    if (!targetTransform_) return;
    Toast(toast.get(), "선택한 " + targetTransform_->gameObject()->name() +
                           "의 Transform를 Json 정보 기준으로 초기화 합니다.");
    if (targetBundleTransformData_) targetBundleTransformData_->ResetTransformData(targetTransform_.get());
    // Has to follow the reset, since it reads the transform to place the sliders.
    ResetSliderPanel();
}

void DevelopModeController::AllResetButton() {
    if (!LiveRoot()) return;
    Toast(toast.get(), RootName() + "의 전체 Transform를 Json 정보 기준으로 초기화 합니다.");
    targetBundleTransformData_->AllResetTransformData();
    ResetSliderPanel();
}

void DevelopModeController::UpdateTransformDataForTargetOS() {
    Upload(static_cast<int>(TargetOS::AOS), "AOS");
}

void DevelopModeController::UploadBundleTransformFile() {
    Upload(static_cast<int>(TargetOS::BOTH), "BOTH");
}

// Starts the upload and returns; the result is shown later by onReport, or at once when the upload
// is refused at the start.
void DevelopModeController::Upload(int targetOS, const char* targetName) {
    if (!LiveRoot()) return;
    const std::string name = RootName();
    const std::string target = targetName;
    const TargetOS os = static_cast<TargetOS>(targetOS);
    // Success is announced only once every platform's object is stored; a refusal names its reason.
    struct Outcome {
        int left;
        std::string failures;
    };
    // Shared because reports can outlive this call. BOTH expects two reports, a single platform
    // one.
    auto outcome = std::make_shared<Outcome>(Outcome{os == TargetOS::BOTH ? 2 : 1, {}});
    engine::Ref<DevelopModeController> self(this);
    // Held apart from the controller, so the result can still be shown after the controller is
    // gone.
    engine::Ref<DevelopToastMsg> shown = toast;
    auto onReport = [self, shown, outcome, name, target](const GoogleFirebaseDataSet::UploadReport& report) {
        if (!report.stored) {
            outcome->failures += (outcome->failures.empty() ? "" : "\n") + report.objectPath + ": " +
                                 report.stored.error.message;
        }
        if (self) --self->pendingUploads_;
        // Only the last report speaks. For BOTH, a failed first report leaves 1 and returns; a
        // stored second one reaches 0, finds the recorded failure and announces a failed upload.
        if (--outcome->left > 0) return;
        if (outcome->failures.empty()) {
            Toast(shown.get(), name + "의 TransformData를 업로드 완료했습니다.\nTarget: " + target);
            return;
        }
        Debug::LogError("[DevelopModeController] upload failed: " + outcome->failures);
        Toast(shown.get(),
              name + "의 TransformData 업로드에 실패했습니다.\nTarget: " + target + "\n" + outcome->failures);
    };
    Toast(toast.get(), name + "의 TransformData를 업로드하는 중입니다.\nTarget: " + target);
    // Counted before the call, because a report may arrive before it returns and would otherwise
    // lower a count not yet raised.
    pendingUploads_ += outcome->left;
    const engine::Result<void> started = GoogleFirebaseDataSet::PutBundleTransformData(
        targetAssetName_, *targetBundleTransformData_, os, onReport);
    if (!started) {
        // Takes back only the reports still outstanding. Of two, one that already came in has
        // lowered both counts to 1, so subtracting 1 brings this upload's share to 0.
        pendingUploads_ -= outcome->left;
        Debug::LogError("[DevelopModeController] upload failed: " + started.error.message);
        Toast(toast.get(), name + "의 TransformData 업로드에 실패했습니다.\nTarget: " + target + "\n" +
                               started.error.message);
    }
}

}  // namespace vellora
