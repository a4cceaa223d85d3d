// The staff's placement workflow on the real main scene and the cloud emulator: the filmed marker's
// content becomes the editor's bundle, a child picked in the hierarchy view moves live with the
// position sliders, Apply records it (its version rises by one), the document uploaded for both
// platforms holds the new pose, Reset and All Reset restore the recorded poses, and a refused upload
// is reported as a failure.

#include <regex>

#include "cloud/BundleTransformData.h"
#include "cloud/TargetTransformElementData.h"
#include "core/DataManager.h"
#include "core/SceneNames.h"
#include "devmode/RuntimeHierarchy.h"
#include "devmode/RuntimeInspector.h"
#include "engine/core/Transform.h"
#include "engine/json/Json.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Slider.h"
#include "tests/src/devmode/DevelopModeFixture.h"

namespace {

using testing_support::DevelopModeTest;
using vellora::BundleTransformData;
using vellora::TargetTransformElementData;

constexpr int kSingapore = 2;
constexpr const char* kSingaporeSettings = R"({"localization":1,"country":1,"region":0})";

std::shared_ptr<TargetTransformElementData> Record(const BundleTransformData& data, const std::string& name) {
    for (const auto& r : data.ChildTransformDatas) {
        if (r->Name() == name) return r;
    }
    return nullptr;
}

engine::Json Element(const engine::Json& document, const std::string& name) {
    for (const auto& e : document["ChildTransformDatas"]) {
        if (e["name"] == name) return e;
    }
    return nullptr;
}

class DevelopEditTest : public DevelopModeTest {
protected:
    // Starts the app filming m-sg-58 until its content is placed; returns the placed root.
    engine::Transform* StartWithContent() {
        FilmMarker("m-sg-58", kSingapore);
        WriteSettings(kSingaporeSettings);
        if (!StartApp()) return nullptr;
        return WaitForContent();
    }
    engine::Transform* WaitForContent() {
        engine::Transform* group =
            vellora::DataManager::Instance()->toggleableObjects[kSingapore]->transform();
        RunUntil([&] { return group->Find("m-sg-58") != nullptr; }, 20);
        engine::Transform* node = group->Find("m-sg-58");
        if (!node) return nullptr;
        RunUntil([&] { return node->childCount() > 0 && Editor()->targetBundleTransformData() != nullptr; },
                 60);
        return node->childCount() > 0 ? node->GetChild(0) : nullptr;
    }
    int RowOf(engine::Transform* object) {
        const auto& rows = Editor()->runtimeHierarchy->shownRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == object) return static_cast<int>(i);
        }
        return -1;
    }
    void TapRow(engine::Transform* object, const char* part = "Name") {
        const int row = RowOf(object);
        ASSERT_GE(row, 0) << object->gameObject()->name() << " is not shown in the hierarchy view";
        Tap(std::string(kPanel) + "HierarchyWindow/Rows/Row" + std::to_string(row) + "/" + part);
    }
};

TEST_F(DevelopEditTest, ANudgedChildMovesLiveApplyRaisesItsVersionAndBothPlatformsGetTheNewPose) {
    engine::Transform* root = StartWithContent();
    ASSERT_NE(root, nullptr) << "m-sg-58 was never placed";
    EXPECT_EQ(root->gameObject()->name(), "m-sg-58(Clone)");
    vellora::DevelopModeController* editor = Editor();
    EXPECT_EQ(editor->targetAssetName(), "m-sg-58");
    EXPECT_EQ(editor->targetTransform(), root) << "the placed bundle's root is the first target";
    const std::shared_ptr<BundleTransformData> data = editor->targetBundleTransformData();

    EnterDeveloperMode("9071");
    ASSERT_NE(Find("DevelopCanvas/DevelopPanel"), nullptr);
    RunSeconds(0.5);

    // Pick BG through the hierarchy view: the root shows (selected), its expand button shows BG.
    engine::Transform* bg = root->Find("BG");
    ASSERT_NE(bg, nullptr);
    ASSERT_EQ(RowOf(bg), -1);
    TapRow(root, "Expand");
    TapRow(bg);
    ASSERT_EQ(editor->targetTransform(), bg);
    EXPECT_TRUE(log_.Contains("zmt -- SelectHierarchy Transform targetTransformName: BG"));

    // The inspector lists BG's components and fields.
    Tap(std::string(kControls) + "InspectorButton");
    auto* inspector =
        Find(std::string(kPanel) + "InspectorWindow")->GetComponent<vellora::RuntimeInspector>();
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->inspected(), bg->gameObject());
    EXPECT_NE(inspector->body->text.find("Transform"), std::string::npos) << inspector->body->text;

    const std::shared_ptr<TargetTransformElementData> record = Record(*data, "BG");
    ASSERT_NE(record, nullptr);
    const int version = record->Version();
    const engine::Vector3 start = bg->localPosition();
    ASSERT_NEAR(editor->positionXSlider->minValue(), start.x - 1, 1e-5f);
    ASSERT_NEAR(editor->positionXSlider->maxValue(), start.x + 1, 1e-5f);
    EXPECT_EQ(editor->positionXSlider->value(), start.x);

    // The sliders move BG at once; nothing is recorded yet.
    editor->positionXSlider->SetValue(start.x + 0.75f);
    editor->positionZSlider->SetValue(start.z - 0.25f);
    RunSeconds(0.1);
    EXPECT_FLOAT_EQ(bg->localPosition().x, start.x + 0.75f);
    EXPECT_FLOAT_EQ(bg->localPosition().z, start.z - 0.25f);
    EXPECT_EQ(record->Version(), version);
    RunSeconds(0.3);
    EXPECT_NE(inspector->body->text.find("localPosition: " + bg->localPosition().ToString(3)),
              std::string::npos)
        << "the inspector follows the live pose:\n"
        << inspector->body->text;

    Tap(std::string(kControls) + "Buttons/ApplyButton");
    EXPECT_EQ(record->Version(), version + 1);
    EXPECT_FLOAT_EQ(record->Position().x, start.x + 0.75f);
    EXPECT_EQ(ToastText(), "선택한 BG의 Transform를 Json 정보에 적용합니다.");
    // The ranges now centre on the new pose; a second Apply without a move records nothing.
    EXPECT_NEAR(editor->positionXSlider->minValue(), start.x - 0.25f, 1e-5f);
    Tap(std::string(kControls) + "Buttons/ApplyButton");
    EXPECT_EQ(record->Version(), version + 1);

    // Upload for both platforms through the popup.
    Tap(std::string(kControls) + "Buttons/UploadButton");
    EXPECT_EQ(Find(std::string(kPanel) + "UploadPopup/Box/Description/Label")
                  ->GetComponent<engine::ui::Text>()
                  ->text,
              "m-sg-58의 BundleTransformData.json 파일을\n업로드 하시겠습니까?");
    EXPECT_EQ(
        Find(std::string(kPanel) + "UploadPopup/Box/AOSButton/Label")->GetComponent<engine::ui::Text>()->text,
        "AOS Platform 업로드");
    Tap(std::string(kPanel) + "UploadPopup/Box/BothButton");
    EXPECT_EQ(Find(std::string(kPanel) + "UploadPopup"), nullptr);
    ASSERT_TRUE(RunUntil([&] { return editor->pendingUploads() == 0; }, 20));
    EXPECT_EQ(ToastText(), "m-sg-58의 TransformData를 업로드 완료했습니다.\nTarget: BOTH");
    EXPECT_EQ(log_.Count("업로드 성공하였습니다."), 2u);

    const std::string android = StoredObject("TransformData/android/SP/m-sg-58.json");
    const std::string ios = StoredObject("TransformData/iOS/SP/m-sg-58.json");
    EXPECT_EQ(android, data->ToJson());
    EXPECT_EQ(ios, android);
    const engine::Json document = engine::Json::parse(android);
    const engine::Json stored = Element(document, "BG");
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["version"].get<int>(), version + 1);
    EXPECT_FLOAT_EQ(stored["position_x"].get<float>(), start.x + 0.75f);
    EXPECT_FLOAT_EQ(stored["position_z"].get<float>(), start.z - 0.25f);
    // The element's keys in their order, compact, floats always with a point or an exponent.
    const std::regex element(
        R"re(\{"name":"BG","parentName":"m-sg-58","siblingIndex":\d+,"position_x":-?[0-9.eE+-]+,"position_y":-?[0-9.eE+-]+,"position_z":-?[0-9.eE+-]+,"rotation_x":[0-9.eE+-]+,"rotation_y":[0-9.eE+-]+,"rotation_z":[0-9.eE+-]+,"scale_x":[0-9.eE+-]+,"scale_y":[0-9.eE+-]+,"scale_z":[0-9.eE+-]+,"version":)re" +
        std::to_string(version + 1) + R"(\})");
    EXPECT_TRUE(std::regex_search(android, element)) << android;
    EXPECT_EQ(android.find(": "), std::string::npos);
    EXPECT_EQ(android.rfind(R"({"RootData":{"name":"m-sg-58","filePath":"m-sg-58.jpg",)", 0), 0u) << android;

    // Reset: a further nudge goes back to the recorded (applied) pose.
    editor->positionYSlider->SetValue(editor->positionYSlider->value() + 0.5f);
    ASSERT_NE(bg->localPosition().y, record->Position().y);
    Tap(std::string(kControls) + "Buttons/ResetButton");
    EXPECT_EQ(bg->localPosition(), record->Position());
    EXPECT_EQ(ToastText(), "선택한 BG의 Transform를 Json 정보 기준으로 초기화 합니다.");

    // All Reset: the root and BG both moved, both come back.
    const engine::Vector3 rootPose = root->localPosition();
    editor->positionXSlider->SetValue(editor->positionXSlider->value() - 0.5f);
    TapRow(root);
    ASSERT_EQ(editor->targetTransform(), root);
    editor->transformModeDropdown->SetValue(2);  // SCALE
    EXPECT_FALSE(editor->positionXSlider->gameObject()->activeSelf());
    EXPECT_TRUE(editor->scaleXSlider->gameObject()->activeSelf());
    editor->scaleYSlider->SetValue(root->localScale().y + 1.5f);
    ASSERT_NE(root->localScale(), engine::Vector3::one());
    Tap(std::string(kControls) + "Buttons/AllResetButton");
    EXPECT_EQ(ToastText(), "m-sg-58의 전체 Transform를 Json 정보 기준으로 초기화 합니다.");
    EXPECT_EQ(root->localPosition(), rootPose);
    EXPECT_EQ(root->localScale(), data->RootData->Scale());
    EXPECT_EQ(bg->localPosition(), record->Position());

    // Another start of the main scene (nothing of the placement is kept on the device) finds the
    // marker again and places BG where the staff put it.
    const engine::Vector3 uploaded(stored["position_x"].get<float>(), stored["position_y"].get<float>(),
                                   stored["position_z"].get<float>());
    player().LoadSceneNow(vellora::scenes::kMain);
    engine::Transform* again = WaitForContent();
    ASSERT_NE(again, nullptr) << "m-sg-58 was not placed on the second start";
    ASSERT_NE(again, root);
    engine::Transform* placedBg = again->Find("BG");
    ASSERT_NE(placedBg, nullptr);
    EXPECT_FLOAT_EQ(placedBg->localPosition().x, uploaded.x);
    EXPECT_FLOAT_EQ(placedBg->localPosition().z, uploaded.z);
    EXPECT_TRUE(log_.Contains("zmt -- Update :: BG, Version: " + std::to_string(version + 1) + " -- "));
}

TEST_F(DevelopEditTest, SliderPanelRulesOnTheLiveEditor) {
    WriteSettings(kSingaporeSettings);
    ASSERT_NE(StartApp(), nullptr);
    vellora::DevelopModeController* editor = Editor();
    EnterDeveloperMode("9071");
    RunSeconds(0.3);

    // Without a current bundle a selection changes nothing, and the buttons do nothing.
    engine::Transform* camera = Find("AR Origin/AR Camera")->transform();
    editor->runtimeHierarchy->Select(camera);
    EXPECT_EQ(editor->targetTransform(), nullptr);
    editor->ApplyButton();
    editor->AllResetButton();
    EXPECT_EQ(ToastText(), "");

    // A bundle of our own under the Singapore node, as the AR controller would hand it over.
    auto* bundle = engine::GameObject::Create("m-sg-99(Clone)");
    auto* part = engine::GameObject::Create("Part", bundle->transform());
    part->transform()->SetLocalPosition(engine::Vector3(2.5f, 0, 0));
    part->transform()->SetLocalEulerAngles(engine::Vector3(270, 0, 0));
    auto data = std::make_shared<BundleTransformData>(bundle->transform(), "m-sg-99.jpg");
    editor->SetTargetObject("m-sg-99", data);
    EXPECT_EQ(editor->targetTransform(), bundle->transform());
    ASSERT_TRUE(editor->runtimeHierarchy->SelectPath("m-sg-99(Clone)/Part"));
    ASSERT_EQ(editor->targetTransform(), part->transform());

    EXPECT_NEAR(editor->rotationXSlider->value(), -90, 1e-3f) << "270 degrees shows as -90";
    EXPECT_FLOAT_EQ(editor->positionXSlider->minValue(), 1.5f);
    EXPECT_FLOAT_EQ(editor->positionXSlider->maxValue(), 3.5f);
    EXPECT_FLOAT_EQ(editor->scaleXSlider->minValue(), -2.0f);
    EXPECT_FLOAT_EQ(editor->scaleXSlider->maxValue(), 4.0f);
    // Resetting the panel moved nothing.
    EXPECT_EQ(part->transform()->localPosition(), engine::Vector3(2.5f, 0, 0));

    editor->positionXSlider->SetValue(10);  // clamped to the range
    EXPECT_FLOAT_EQ(part->transform()->localPosition().x, 3.5f);
    editor->ApplyButton();
    EXPECT_EQ(data->ChildTransformDatas[0]->Version(), 1);
    EXPECT_FLOAT_EQ(editor->positionXSlider->minValue(), 2.5f);
    EXPECT_FLOAT_EQ(editor->positionXSlider->maxValue(), 4.5f);
    editor->ApplyButton();
    EXPECT_EQ(data->ChildTransformDatas[0]->Version(), 1) << "nothing moved: no second step";

    // The hierarchy view expands and collapses.
    auto* h = editor->runtimeHierarchy.get();
    EXPECT_TRUE(h->IsExpanded(bundle->transform()));
    h->SetExpanded(bundle->transform(), false);
    EXPECT_EQ(RowOf(part->transform()), -1);
    h->SetExpanded(bundle->transform(), true);
    EXPECT_GE(RowOf(part->transform()), 0);

    // A name without a region code cannot be uploaded: the toast says so, nothing claims success.
    editor->SetTargetObject("nowhere", data);
    editor->UpdateTransformDataForTargetOS();
    EXPECT_NE(ToastText().find("업로드에 실패했습니다."), std::string::npos) << ToastText();

    // A second toast during the first one's hold replaces the text and fades in from 0.
    auto* toast = vellora::DevelopToastMsg::Instance();
    toast->ShowMsg("one");
    RunSeconds(1.0);
    ASSERT_EQ(toast->Visiable->alpha, 1.0f);
    toast->ShowMsg("two");
    EXPECT_LE(toast->Visiable->alpha, 0.05f) << "the first frame of a new fade-in";
    EXPECT_EQ(ToastText(), "two");
    RunSeconds(0.25);
    EXPECT_GT(toast->Visiable->alpha, 0.0f);
    EXPECT_LT(toast->Visiable->alpha, 1.0f);
    RunSeconds(4.0);
    EXPECT_FALSE(toast->Visiable->gameObject()->activeSelf());
}

TEST_F(DevelopEditTest, AStaffOnlyCloudRefusesAGuestsUploadAndTheEditorReportsTheFailure) {
    engine::Transform* root = StartWithContent();
    ASSERT_NE(root, nullptr);
    LimitStorageWritesTo({"a-staff-member"});
    const std::string before = StoredObject("TransformData/android/SP/m-sg-58.json");
    EnterDeveloperMode("9071");
    Tap(std::string(kControls) + "Buttons/UploadButton");
    Tap(std::string(kPanel) + "UploadPopup/Box/AOSButton");
    ASSERT_TRUE(RunUntil([&] { return Editor()->pendingUploads() == 0; }, 20));
    EXPECT_EQ(ToastText().rfind("m-sg-58의 TransformData 업로드에 실패했습니다.\nTarget: AOS\n", 0), 0u)
        << ToastText();
    EXPECT_EQ(log_.Count("업로드 성공하였습니다."), 0u);
    EXPECT_TRUE(log_.ContainsSubstring(
        "[DevelopModeController] upload failed: TransformData/android/SP/m-sg-58.json"));
    EXPECT_EQ(StoredObject("TransformData/android/SP/m-sg-58.json"), before);
}

}  // namespace
