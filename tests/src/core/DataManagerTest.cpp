// The scene registry: one per run, kept across scene changes, asking for the guest sign-in only once; and
// the defaults of the visitor's settings record.

#include <gtest/gtest.h>

#include <string>

#include "core/DataManager.h"
#include "core/LanguageType.h"
#include "core/VelloraCommonSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "scenes/AppScenes.h"
#include "sdk/cloud/client/CloudServices.h"
#include "support/EngineFixture.h"

namespace {

using vellora::DataManager;

// Without cloud services the sign-in service logs its start and answers at once, so every request shows
// in the log without a network.
constexpr const char* kSignInRequested = "FirebaseAuthService :: RequestAuth :: Start";

// Builds on the engine fixture, which supplies the player and the captured log. A registry comes
// either from Instance() or from a scene's set-up, and the tests then count live registries and
// log lines to see which one survived.
class DataManagerTest : public testing_support::EngineTest {
protected:
    // Runs before each test body, so the sign-in function is set and the default cloud services
    // are cleared before a test can make its first registry.
    DataManagerTest() {
        sdk::cloud::CloudServices::SetDefault(nullptr);
        DataManager::SetGuestSignIn(vellora::scenes::RequestGuestSignIn);  // as the app wires it
    }

    // A scene whose set-up places a registry on an object of the given name.
    void RegisterSceneWithRegistry(const std::string& scene, const std::string& registryName,
                                   engine::Ref<DataManager>* placed) {
        // The set-up runs when the scene loads, not here. The name is therefore captured by copy,
        // while placed stays a plain pointer: the caller's Ref must still be alive at load time.
        player().RegisterScene(scene, [registryName, placed](engine::Scene&) {
            *placed = engine::GameObject::Create(registryName)->AddComponent<DataManager>();
        });
    }
};

TEST_F(DataManagerTest, InstanceWithoutARegistryCreatesOneNamedDataManagerAndThenReturnsIt) {
    // Without this check, Instance() could be returning a registry that was already there.
    ASSERT_EQ(engine::FindObjectOfType<DataManager>(), nullptr);

    DataManager* first = DataManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "DataManager");
    EXPECT_EQ(first->gameObject()->scene(), player().dontDestroyOnLoadScene());

    player().RunFrames(2);
    EXPECT_EQ(DataManager::Instance(), first);
    EXPECT_EQ(engine::FindObjectsOfType<DataManager>().size(), 1u);
    EXPECT_EQ(log_.Count(kSignInRequested), 1u);
}

TEST_F(DataManagerTest, InstanceReturnsTheRegistryTheSceneHolds) {
    engine::Ref<DataManager> placed;
    RegisterSceneWithRegistry("StartUp", "Registry", &placed);
    player().LoadSceneNow("StartUp");
    ASSERT_TRUE(placed);

    EXPECT_EQ(DataManager::Instance(), placed.get());
    EXPECT_EQ(engine::FindObjectsOfType<DataManager>().size(), 1u);
    // The placed object is called "Registry", so an object named "DataManager" could only come
    // from Instance() making its own.
    EXPECT_EQ(engine::GameObject::Find("DataManager"), nullptr) << "no second registry was made";
}

TEST_F(DataManagerTest, ARegistryThatComesWithALaterSceneRemovesItselfAndTheFirstLivesOn) {
    engine::Ref<DataManager> first;
    engine::Ref<DataManager> newcomer;
    RegisterSceneWithRegistry("StartUp", "DataManager", &first);
    RegisterSceneWithRegistry("Main", "DataManager", &newcomer);
    player().LoadSceneNow("StartUp");
    ASSERT_TRUE(first);
    // A null bundle is enough, because the later check asks only whether the key is still present.
    first->BundleData()["m-bs-18"] = nullptr;
    EXPECT_EQ(log_.Count(kSignInRequested), 1u);
    // Zero here means that the single "Disabled" counted at the end was logged after the second
    // scene was requested.
    EXPECT_EQ(log_.Count("Disabled"), 0u);

    engine::SceneManager::LoadSceneAsync("Main");
    player().RunFrames(2);

    ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), "Main");
    EXPECT_FALSE(newcomer) << "the newcomer destroyed itself";
    EXPECT_EQ(engine::FindObjectsOfType<DataManager>(true).size(), 1u);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gameObject()->scene(), player().dontDestroyOnLoadScene());
    EXPECT_EQ(DataManager::Instance(), first.get());
    EXPECT_TRUE(first->BundleData().contains("m-bs-18")) << "loaded bundles stay for the whole run";

    EXPECT_EQ(log_.Count("Disabled"), 1u);
    EXPECT_EQ(log_.Count(kSignInRequested), 1u) << "guest sign-in is requested once per run";
}

TEST(VelloraCommonSettingsTest, ANewRecordHasEnglishAndNoBranch) {
    const vellora::VelloraCommonSettings settings;
    EXPECT_EQ(settings.localization, vellora::LanguageType::English);
    // The number matters too: the localization tests use it as an index into a row's texts, so 1
    // picks "Yes" from "YES_BUTTON,예,Yes".
    EXPECT_EQ(static_cast<int>(settings.localization), 1);
    // Branch indices start at 0, so -1 can't be mistaken for a branch.
    EXPECT_EQ(settings.country, -1);
    EXPECT_EQ(settings.region, -1);
}

}  // namespace
