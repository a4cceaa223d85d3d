#pragma once
// The main scene on the sample museum with the cloud emulator: content comes down the spawn road (found
// event, bundle download, placement, interaction, exhibit behaviour, sound) exactly as in the app.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ar/EasyARController.h"
#include "content/AssetBundleCont.h"
#include "content/IAssetShaderSet.h"
#include "core/DataManager.h"
#include "core/SceneNames.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/services/Application.h"
#include "exhibits/BaseArContent.h"
#include "exhibits/ExhibitRegistry.h"
#include "scenes/AppScenes.h"
#include "scenes/MainScene.h"
#include "sdk/ar/session/ImageTargetController.h"
#include "tests/src/cloud/CloudDataFixture.h"

namespace exhibit_test {

class ExhibitSceneTest : public cloud_data_test::CloudDataTest {
protected:
    ExhibitSceneTest() : CloudDataTest(std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "cloud") {}

    void SetUp() override {
        player().application().streamingAssetsPath =
            std::filesystem::path(VELLORA_SAMPLE_DATA_DIR) / "packaged";
        vellora::scenes::MainSceneOptions options;
        options.lockstepTracking = true;
        vellora::scenes::SetMainSceneOptions(options);
        vellora::scenes::RegisterAppScenes(player());
        player().LoadSceneNow(vellora::scenes::kMain);
        controller_ = player().FindObjectOfType<vellora::EasyARController>();
        ASSERT_NE(controller_, nullptr);
        ASSERT_TRUE(TickUntil([&] { return log_.Contains("[AssetBundleMarker] Start UpdateMarkerData"); }))
            << "the marker list and the marker update did not finish";
        controller_->SetIsAROn(true);  // no camera: the tests raise found events themselves
    }
    void TearDown() override { vellora::scenes::SetMainSceneOptions({}); }

    void UseIos(bool ios) {
        player().application().platform =
            ios ? engine::RuntimePlatform::IPhonePlayer : engine::RuntimePlatform::Android;
    }

    engine::GameObject* NodeOf(const std::string& name) {
        auto* data = vellora::DataManager::Instance();
        const int group = vellora::EasyARController::RegionGroupOf(name);
        engine::GameObject* parent =
            group < 0 ? data->commonObjects.get() : data->toggleableObjects[std::size_t(group)].get();
        engine::Transform* node = parent->transform()->Find(name);
        return node ? node->gameObject() : nullptr;
    }

    // Found, downloaded, placed and set up; the content root (null on failure). Content the spawn rule
    // leaves without a behaviour gets it through the content controller's dispatch when `dispatch`.
    engine::GameObject* Spawn(const std::string& name, bool dispatch = false) {
        const int group = vellora::EasyARController::RegionGroupOf(name);
        if (group >= 0) {
            controller_->SetRegionIndex(group);
        } else {
            vellora::DataManager::Instance()->commonObjects->SetActive(true);
        }
        engine::GameObject* node = NodeOf(name);
        if (!node) {
            ADD_FAILURE() << "no target node for " << name;
            return nullptr;
        }
        node->SetActive(true);
        node->GetComponent<sdk::ar::ImageTargetController>()->TargetFound.Invoke();
        if (!TickUntil([&] { return !controller_->IsProgressARObjectSpawn(); }) ||
            node->transform()->childCount() == 0) {
            ADD_FAILURE() << "no content spawned for " << name;
            return nullptr;
        }
        // A target whose image the marker update swapped meanwhile may have been hidden: it is in view.
        node->SetActive(true);
        engine::GameObject* content = node->transform()->GetChild(0)->gameObject();
        if (dispatch && !content->GetComponent<vellora::BaseArContent>()) {
            UtilModule::AssetBundle::IAssetShaderSet& shaders =
                *player().FindObjectOfType<vellora::AssetBundleCont>();
            shaders.ForceShader(name, content);
        }
        return content;
    }

    // The tracker losing and finding the marker again: its node hides and shows.
    void Lose(const std::string& name) { NodeOf(name)->SetActive(false); }
    void Refind(const std::string& name) { NodeOf(name)->SetActive(true); }

    vellora::EasyARController* controller_ = nullptr;
};

// The first object of that name in the tree (inactive ones included), depth-first.
inline engine::GameObject* Named(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (int i = 0; i < root->transform()->childCount(); ++i) {
        if (auto* found = Named(root->transform()->GetChild(i)->gameObject(), name)) return found;
    }
    return nullptr;
}

}  // namespace exhibit_test
