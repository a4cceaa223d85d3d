#pragma once
// The main scene on the cloud emulator's sample data with a virtual camera walking past printed markers,
// tracked in lockstep; the tests drive the AR controller themselves (the screen is switched off), so
// they see spawning without the branch menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "ar/EasyARController.h"
#include "core/SceneNames.h"
#include "engine/core/GameObject.h"
#include "scenes/AppScenes.h"
#include "scenes/MainScene.h"
#include "scenes/ScenarioCamera.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTracker.h"
#include "tests/src/cloud/CloudDataFixture.h"
#include "ui/UIoperationConnect.h"

namespace vellora::ar_test {

class VirtualWalkTest : public cloud_data_test::CloudDataTest {
protected:
    VirtualWalkTest() : CloudDataTest(std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "cloud") {
        player().application().streamingAssetsPath = packaged_;
    }
    void TearDown() override { scenes::SetMainSceneOptions({}); }

    // The main scene filming the walk, its marker images loaded, the branch's markers tracked: the
    // controller (null, with a failure, when any of it did not happen).
    EasyARController* StartWalk(const scenes::Scenario& walk, int branch) {
        std::string error;
        camera_ = scenes::MakeScenarioCamera(walk, packaged_, &error);
        if (!camera_) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        scenes::MainSceneOptions options;
        options.camera = [camera = camera_] { return camera; };
        options.lockstepTracking = true;
        scenes::SetMainSceneOptions(options);
        scenes::RegisterAppScenes(player());
        player().LoadSceneNow(scenes::kMain);
        auto* controller = player().FindObjectOfType<EasyARController>();
        if (!controller) {
            ADD_FAILURE() << "no AR controller in the main scene";
            return nullptr;
        }
        player().FindObjectOfType<UIoperationConnect>()->gameObject()->SetActive(false);
        controller->SetEnabled(true);
        // Targets load from the packaged images and the refreshed ones before the walk starts.
        if (!TickUntil([&] { return log_.Contains("[AssetBundleMarker] Start UpdateMarkerData"); }) ||
            !TickUntil([&] { return controller->Session->imageTracker()->pendingLoads() == 0; })) {
            ADD_FAILURE() << "the marker images did not load";
            return nullptr;
        }
        player().RunFrames(1);
        controller->SetRegionIndex(branch);
        controller->SetIsAROn(true);
        return controller;
    }
    const sdk::ar::VirtualCamera& camera() const { return *camera_; }

    const std::filesystem::path packaged_ = std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "packaged";

private:
    std::shared_ptr<sdk::ar::VirtualCamera> camera_;
};

}  // namespace vellora::ar_test
