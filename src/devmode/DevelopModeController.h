#pragma once
// DevelopModeController: the staff's placement editor. The AR controller hands it the current bundle's
// placement record (SetTargetObject); staff pick an object in the hierarchy view, move it live with the
// sliders of the chosen mode, record it (Apply: the record's version rises), put it back (Reset, All
// Reset) and upload the bundle's document for Android or both platforms through the cloud data writer.
// Each upload's outcome comes back as a toast: success only once the cloud stored it, else the reason.
// Threads: main thread only. Ownership: a component of the main scene; the record belongs to the
// content controller (shared), the scene objects to the scene.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"
#include "engine/services/Event.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace engine::ui {
class Dropdown;
class Slider;
}  // namespace engine::ui

namespace vellora {

class BundleTransformData;
class DevelopToastMsg;
class RuntimeHierarchy;

class DevelopModeController : public engine::MonoBehaviour {
public:
    // An image target's pose as the editor's sliders see it; no stored document uses it.
    struct TransformData {
        std::string ID;
        engine::Vector3 Position;
        engine::Vector3 Rotation;  // Euler angles in degrees
        float Scale = 0.0f;        // uniform
        std::string AssetBundleName;
    };
    // Which vector the sliders change; also the option index of the mode list.
    enum class TransformMode : std::int32_t { POSITION = 0, ROTATION = 1, SCALE = 2 };

    static inline DevelopModeController* instance = nullptr;  // set on the first frame

    static constexpr float Position_Range = 1.0f;
    static constexpr float Scale_Range = 3.0f;

    engine::Ref<engine::ui::Slider> positionXSlider, positionYSlider, positionZSlider;
    engine::Ref<engine::ui::Slider> rotationXSlider, rotationYSlider, rotationZSlider;
    engine::Ref<engine::ui::Slider> scaleXSlider, scaleYSlider, scaleZSlider;
    engine::Ref<engine::ui::Dropdown> transformModeDropdown;
    engine::Ref<engine::GameObject> developPanel;
    engine::Ref<engine::GameObject> PasswordPanel;
    engine::Ref<engine::GameObject> runtimeInspectorWindow;  // optional
    engine::Ref<RuntimeHierarchy> runtimeHierarchy;          // optional
    engine::Ref<DevelopToastMsg> toast;  // the staff toast, given by the scene; none: no toasts

    engine::Transform* targetTransform() const { return targetTransform_.get(); }
    const std::string& targetAssetName() const { return targetAssetName_; }
    const std::shared_ptr<BundleTransformData>& targetBundleTransformData() const {
        return targetBundleTransformData_;
    }

    void ActivePasswordPanel();
    void ActiveDevelopPanel();
    void DeactiveDevelopPanel();
    void EnableInspector(bool enable);
    void ToggleShowInspector();

    void SetTargetObject(const std::string& assetName,
                         std::shared_ptr<BundleTransformData> targetBundleTransformData);
    void SelectHierarchy(const std::vector<engine::Transform*>& selection);
    void OnChangeTransformMode();
    void OnChangedSliderValue(TransformMode mode);

    void ApplyButton();
    void ResetButton();
    void AllResetButton();
    void UpdateTransformDataForTargetOS();  // Android
    void UploadBundleTransformFile();       // both platforms

    void UndoChange() {}
    void RedoChange() {}
    void ResetChange() {}

    // Uploads started and not yet reported back (for the screen and tests).
    int pendingUploads() const { return pendingUploads_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::array<engine::ui::Slider*, 3> Sliders(TransformMode mode) const;
    void ResetSliderPanel();
    void SetSliderValues();
    void Upload(int targetOS, const char* targetName);
    engine::GameObject* LiveRoot() const;
    std::string RootName() const;

    engine::Ref<engine::Transform> targetTransform_;
    std::string targetAssetName_;
    std::shared_ptr<BundleTransformData> targetBundleTransformData_;
    std::vector<std::pair<engine::Ref<engine::ui::Slider>, engine::Event<float>::Token>> sliderTokens_;
    engine::Event<std::vector<engine::Transform*>>::Token selectionToken_ = 0;
    int pendingUploads_ = 0;
};

}  // namespace vellora
