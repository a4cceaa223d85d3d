// The guide's documents from the cloud and the data folder: transform data, the image target list, the
// marker list, the visitor's settings, the localization table, scenario files and cloud config files.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "cloud/BundleTransformData.h"
#include "cloud/TargetTransformDataFormat.h"
#include "content/MarkerList.h"
#include "core/LocalizationEventSetting.h"
#include "core/LocalizationFileSettings.h"
#include "core/UserSettingController.h"
#include "engine/json/Json.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzWorld.h"
#include "scenes/Scenario.h"
#include "sdk/cloud/client/CloudConfig.h"

namespace fuzzing {

namespace {

// Rotations go through radians and a quaternion each way, so a round trip may move an angle by rounding
// (or across 0/360); every other value must come back exactly.
bool SamePlacement(const engine::Json& a, const engine::Json& b, const std::string& key = {}) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        if (!key.starts_with("rotation_")) return x == y;
        const double apart = std::fmod(std::fabs(x - y), 360.0);
        return std::min(apart, 360.0 - apart) < 1e-3;
    }
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (!b.contains(it.key()) || !SamePlacement(it.value(), b.at(it.key()), it.key())) return false;
        }
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (!SamePlacement(a[i], b[i], key)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace

// What the guide writes back (developer mode uploads this very text) must read back as the same record.
void TransformData(std::string_view input) {
    auto record = vellora::BundleTransformData::DeserializeObject(input);
    if (!record) return;
    const std::string written = record->ToJson();
    auto again = vellora::BundleTransformData::DeserializeObject(written);
    if (!again) PropertyBroken("transform_data", "a written transform document does not read back");
    const auto first = engine::ParseJson(written), second = engine::ParseJson(again->ToJson());
    if (!first || !second || !SamePlacement(*first, *second)) {
        PropertyBroken("transform_data", "a transform document changes on a round trip");
    }
}

void ImageTargetList(std::string_view input) {
    auto list = vellora::TargetTransformDataFormat::DeserializeObject(input);
    if (!list) return;
    const std::string written = list->ToJson();
    auto again = vellora::TargetTransformDataFormat::DeserializeObject(written);
    if (!again) PropertyBroken("image_target_list", "a written image target list does not read back");
    if (again->ToJson() != written)
        PropertyBroken("image_target_list", "an image target list changes on a round trip");
}

void MarkerList(std::string_view input) {
    std::string error;
    if (auto list = vellora::Definition::MarkerList::FromJsonText(input, &error)) {
        if (!vellora::Definition::MarkerList::FromJsonText(list->ToJsonText())) {
            PropertyBroken("marker_list", "a written marker list does not read back");
        }
    }
}

void Settings(std::string_view input) {
    auto settings = vellora::UserSettingController::Deserialize(std::string(input));
    if (!settings) return;
    const std::string written = vellora::UserSettingController::Serialize(*settings);
    auto again = vellora::UserSettingController::Deserialize(written);
    if (!again || vellora::UserSettingController::Serialize(*again) != written) {
        PropertyBroken("settings", "written settings do not read back the same");
    }
}

void LocalizationCsv(std::string_view input) {
    vellora::LocalizationFileSettings::Table table;
    vellora::LocalizationEventSetting::ParseInto(input, table);
}

void ScenarioFile(std::string_view input) {
    std::string error;
    (void)vellora::scenes::ParseScenario(input, "fuzz", &error);
}

void CloudConfigFile(std::string_view input) {
    std::string error;
    (void)sdk::cloud::CloudConfig::LoadFile(WriteScratchFile("cloud.json", input), &error);
}

}  // namespace fuzzing
