/*
 * Keeps the table that ties each target name to the parser entry it runs, looks entries up in it
 * by name, and ends the process when an entry reports a broken property.
 */
#include "fuzz/FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

// Defined in other source files; a signature that differs from its definition here declares
// another overload, and the table below then fails to link.
void TransformData(std::string_view input);
void ImageTargetList(std::string_view input);
void MarkerList(std::string_view input);
void Settings(std::string_view input);
void LocalizationCsv(std::string_view input);
void ScenarioFile(std::string_view input);
void CloudConfigFile(std::string_view input);
void ContentBundle(std::string_view input);
void Model(std::string_view input);
void Image(std::string_view input);
void PlayerPrefsFile(std::string_view input);
void EmulatorRequest(std::string_view input);
void EmulatorMultipart(std::string_view input);
void EmulatorHttpParser(std::string_view input);
void EmulatorRange(std::string_view input);

namespace {

// Static storage, so spans and entry pointers handed out stay valid for the whole run.
constexpr FuzzEntry kEntries[] = {
    {"transform_data", TransformData},
    {"image_target_list", ImageTargetList},
    {"marker_list", MarkerList},
    {"settings", Settings},
    {"localization_csv", LocalizationCsv},
    {"scenario", ScenarioFile},
    {"cloud_config", CloudConfigFile},
    {"bundle", ContentBundle},
    {"model", Model},
    {"image", Image},
    {"player_prefs", PlayerPrefsFile},
    {"emulator_request", EmulatorRequest},
    {"emulator_multipart", EmulatorMultipart},
    {"emulator_http_parser", EmulatorHttpParser},
    {"emulator_range", EmulatorRange},
};

}  // namespace

std::span<const FuzzEntry> AllEntries() {
    return kEntries;
}

// Exact, case-sensitive match: "scenario" finds ScenarioFile, while "Scenario" or an empty name
// gives null.
const FuzzEntry* FindEntry(std::string_view name) {
    for (const FuzzEntry& entry : kEntries) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

void PropertyBroken(const char* entry, const char* what) {
    // stderr is not fully buffered, so the message gets out although abort() need not flush
    // streams.
    std::fprintf(stderr, "fuzz entry %s: %s\n", entry, what);
    std::abort();
}

}  // namespace fuzzing
