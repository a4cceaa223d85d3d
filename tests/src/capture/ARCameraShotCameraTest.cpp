// The capture object's hold on the AR camera: reopening the session's camera, and the front/back switch
// through the device's cameras, on the real session filming virtual cameras.

#include <gtest/gtest.h>

#include "capture/ARCameraShot.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "sdk/ar/camera/CameraRig.h"
#include "sdk/ar/camera/VirtualCamera.h"
#include "sdk/ar/session/ARSession.h"
#include "sdk/ar/session/ImageTracker.h"
#include "support/EngineFixture.h"

namespace {

using sdk::ar::CameraFacing;

// Runs the capture object's camera calls against a real session that takes its frames from a rig
// of two virtual cameras. SetUp joins session, tracker, rig and capture object but leaves the
// session disabled, so a test has to call CameraOpen before any camera runs. The tests then
// compare the session's frame source and running state with the open state of each camera.
class ARCameraShotCameraTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        auto* sessionObject = engine::GameObject::Create("AR Session");
        session_ = sessionObject->AddComponent<sdk::ar::ARSession>();
        // Disabled before any frame runs, so the session does not open a camera by itself and the
        // first test can show CameraOpen doing it.
        session_->SetEnabled(false);
        session_->lockstep = true;
        engine::GameObject::Create("ImageTracker", sessionObject->transform())
            ->AddComponent<sdk::ar::ImageTracker>();
        // Both cameras are kept as members so that tests can compare them with the session's
        // source and see which one is open.
        back_ = Camera("back", CameraFacing::Back);
        front_ = Camera("front", CameraFacing::Front);
        rig_ = std::make_shared<sdk::ar::CameraRig>();
        rig_->Add(back_, CameraFacing::Back);
        rig_->Add(front_, CameraFacing::Front);
        shot_ = engine::GameObject::Create("ARCameraShot")->AddComponent<vellora::ARCameraShot>();
        shot_->cameraDevice = engine::Ref(session_);
        shot_->cameraRig = rig_;
    }

    // Scene, path and effects are empty and the picture is small, because these tests look at
    // which camera is open and not at what it films.
    static std::shared_ptr<sdk::ar::VirtualCamera> Camera(const std::string& name, CameraFacing facing) {
        sdk::ar::VirtualCameraOptions options;
        options.name = name;
        options.facing = facing;
        options.width = 64;
        options.height = 48;
        options.rgb = false;
        return std::make_shared<sdk::ar::VirtualCamera>(sdk::ar::VirtualScene{}, sdk::ar::CameraPath{},
                                                        sdk::ar::EffectSchedule{}, options);
    }

    sdk::ar::ARSession* session_ = nullptr;
    std::shared_ptr<sdk::ar::VirtualCamera> back_, front_;
    std::shared_ptr<sdk::ar::CameraRig> rig_;
    vellora::ARCameraShot* shot_ = nullptr;
};

TEST_F(ARCameraShotCameraTest, CameraOpenPicksACameraAndReopensIt) {
    shot_->CameraOpen();
    EXPECT_TRUE(log_.Contains("Camera Open Method --> Camera Source Stop"));
    EXPECT_TRUE(log_.Contains("Camera Open Method --> Camera Source Start"));
    // With both facings in the rig and no source chosen yet, the back camera is the one picked.
    EXPECT_EQ(session_->frameSource(), back_);
    EXPECT_TRUE(session_->isRunning());
    EXPECT_TRUE(back_->IsOpen());
    // A second call on a running session stops and starts it again, and must leave it running.
    shot_->CameraOpen();
    EXPECT_TRUE(session_->isRunning());
}

TEST_F(ARCameraShotCameraTest, ChangeCameraTogglesFrontAndBackOnlyWhileACameraIsOpen) {
    shot_->ChangeCamera();
    EXPECT_EQ(session_->frameSource(), nullptr) << "no camera open: nothing to switch";
    shot_->CameraOpen();
    ASSERT_TRUE(session_->isRunning());
    shot_->ChangeCamera();
    EXPECT_EQ(session_->frameSource(), front_);
    EXPECT_TRUE(session_->isRunning());
    EXPECT_TRUE(front_->IsOpen());
    // The switch must release the camera it leaves, so only one of the two is open after each
    // change.
    EXPECT_FALSE(back_->IsOpen());
    shot_->ChangeCamera();
    EXPECT_EQ(session_->frameSource(), back_);
    EXPECT_TRUE(back_->IsOpen());
    EXPECT_FALSE(front_->IsOpen());
}

TEST_F(ARCameraShotCameraTest, ADeviceWithNoCamerasClosesTheSource) {
    shot_->CameraOpen();
    ASSERT_TRUE(session_->isRunning());
    // The rig is swapped for an empty one while the back camera is filming, so the switch finds no
    // camera to move to and has to close the old one.
    shot_->cameraRig = std::make_shared<sdk::ar::CameraRig>();
    shot_->ChangeCamera();
    EXPECT_FALSE(session_->isRunning());
    EXPECT_FALSE(back_->IsOpen());
}

}  // namespace
