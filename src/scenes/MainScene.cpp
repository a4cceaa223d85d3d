#include "scenes/MainScene.h"

#include <chrono>

#include "ar/EasyARController.h"
#include "capture/ARCameraShot.h"
#include "cloud/GoogleFirebaseDataGet.h"
#include "content/AssetBundleCont.h"
#include "content/AssetBundleMarker.h"
#include "core/DataManager.h"
#include "core/LocalizationEventSetting.h"
#include "core/Museum.h"
#include "devmode/DevelopModeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Light.h"
#include "scenes/DevelopScreen.h"
#include "scenes/MainScreen.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTracker.h"
#include "ui/AndroidTools.h"
#include "ui/UIoperationConnect.h"

namespace vellora::scenes {

namespace {
// The static is created on first use, so options can be set at any point of start-up, and a scene
// built without a set call gets the struct's defaults.
MainSceneOptions& Options() {
    static MainSceneOptions options;
    return options;
}
}  // namespace

// Replaces the whole set, so fields the caller leaves out return to their defaults. The values are
// read while a scene is built; a scene that already stands keeps what it was given.
void SetMainSceneOptions(MainSceneOptions options) {
    Options() = std::move(options);
}

const MainSceneOptions& mainSceneOptions() {
    return Options();
}

void BuildMainScene(engine::Scene&) {
    using engine::GameObject;
    const MainSceneOptions& options = Options();

    auto* origin = GameObject::Create(kAROriginName);
    auto* sessionObject = GameObject::Create(kARSessionName, origin->transform());
    auto* session = sessionObject->AddComponent<sdk::ar::ARSession>();
    auto* tracker =
        GameObject::Create("ImageTracker", sessionObject->transform())->AddComponent<sdk::ar::ImageTracker>();
    auto* cameraObject = GameObject::Create(kARCameraName, origin->transform());
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>();
    session->cameraTransform = engine::Ref(cameraObject->transform());
    // The key light comes from over the visitor's shoulder, so what faces the phone is lit whichever wall
    // its marker hangs on; the renderer scales it and the ambient light to the camera picture's brightness.
    auto* key = GameObject::Create("Key Light", cameraObject->transform())->AddComponent<engine::Light>();
    key->type = engine::LightType::Directional;
    key->intensity = 0.8f;
    key->shadows = engine::LightShadows::Soft;
    key->shadowStrength = 0.6f;
    key->transform()->SetLocalRotation(engine::Quaternion::Euler(35, -25, 0));
    session->lockstep = options.lockstepTracking;
    if (options.camera) session->SetFrameSource(options.camera());
    session->SetEnabled(options.startWithAROn);
    origin->SetActive(options.startWithAROn);
    // The one capture object: photos and videos through the AR camera, sound from the app's mix.
    auto* capture = GameObject::Create("ARCameraShot")->AddComponent<ARCameraShot>();
    capture->screenshotCam = engine::Ref(cameraObject->GetComponent<engine::Camera>());
    capture->cameraDevice = engine::Ref(session);
    capture->audioListener = options.sound;
    if (options.simulatedTime) {
        capture->keepEveryFrame = true;
        const auto origin = std::chrono::system_clock::now();
        const double startedAt = engine::Player::Current().time().unscaledTime;
        capture->now = [origin, startedAt] {
            const double since = engine::Player::Current().time().unscaledTime - startedAt;
            return origin + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::duration<double>(since));
        };
    }
    capture->openNativeGallery = [](std::function<void(bool)> onAnswer) {
        AndroidTools::OpenNativeGalleryTask(std::move(onAnswer));
    };

    // The registry lives on from the start-up scene; a main scene loaded on its own makes one.
    DataManager* registry = DataManager::Instance();
    registry->arOrigin = engine::Ref(origin);
    registry->toggleableObjects.clear();
    for (const MuseumBranch& branch : Museum::Branches()) {
        auto* group = GameObject::Create(branch.groupName, origin->transform());
        group->SetActive(false);
        registry->toggleableObjects.emplace_back(group);
    }
    registry->commonObjects = engine::Ref(GameObject::Create(kCommonGroupName, origin->transform()));

    // Each component gets its collaborators here, as the scene's data; none searches for them.
    auto* reader = GameObject::Create("GoogleFirebaseDataGet")->AddComponent<GoogleFirebaseDataGet>();
    auto* contents = GameObject::Create("AssetBundleCont")->AddComponent<AssetBundleCont>();
    contents->_googleFirebaseDataGet = engine::Ref(reader);
    contents->registry = engine::Ref(registry);
    auto* markers = GameObject::Create("AssetBundleMarker")->AddComponent<AssetBundleMarker>();
    auto* localization =
        GameObject::Create("LocalizationEventSetting")->AddComponent<LocalizationEventSetting>();
    // Set up before it wakes: its waking reads what it was given.
    auto* controllerObject = GameObject::Create("EasyARController");
    controllerObject->SetActive(false);
    auto* controller = controllerObject->AddComponent<EasyARController>();
    controller->Session = engine::Ref(session);
    controller->imageTracker = engine::Ref(tracker);
    controller->dataLink = reader;
    controller->assetbundleOperator = contents;
    controller->assetBundleMarker = engine::Ref(markers);
    controller->registry = engine::Ref(registry);
    // Tracking starts when the UI has chosen the branch (the end of its start-up).
    controller->SetEnabled(false);
    controllerObject->SetActive(true);
    capture->easyARController = engine::Ref(controller);

    engine::GameObject* offlineNotice = nullptr;
    UIoperationConnect* screen = BuildMainScreen(controller, &offlineNotice, session);
    if (screen) screen->SetCollaborators(capture, localization, reader, contents);
    if (screen)
        controller->developModeController =
            engine::Ref(BuildDevelopScreen(*screen, options.developerAccessCode));
    // Offline, link requests complete empty behind the notice instead of failing on the network.
    reader->objInternetLost = engine::Ref(offlineNotice);
}

}  // namespace vellora::scenes
