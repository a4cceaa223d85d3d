/*
 * Maps asset names to cloud folders and turns cloud errors into text and exceptions.
 * FindCloudRegion screens the name before it searches the table, and RequireCloudRegion wraps it
 * for callers that prefer an exception.
 */
#include "cloud/CloudDataSupport.h"

#include <array>
#include <utility>

namespace vellora {

namespace {

// Test order matters: a name holding two codes takes the first listed.
constexpr std::array<CloudRegion, 8> kRegions = {{
    {"bs", "BS/2020_1_17/android/", "BS/", "/BS/"},
    {"hd", "HD/2020_1_17/android/", "HD/", "/HD/"},
    {"jj", "JJ/2020_1_17/android/", "JJ/", "/JJ/"},
    {"kc", "KC/2020_1_17/android/", "KC/", "/KC/"},
    {"mx", "MX/2020_1_17/android/", "MX/", "/MX/"},
    {"pk", "PK/2020_1_17/android/", "PK/", "/PK/"},
    {"sg", "SP/2020_1_17/android/", "SP/", "/SP/"},
    {"gy", "GY/2020_1_17/android/", "GY/", "/GY/"},
}};

bool IsControl(char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and pass for a control
    // character; the cast keeps it at 195.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

const CloudRegion* FindCloudRegion(std::string_view assetName, std::string* problem) {
    for (char c : assetName) {
        if (IsControl(c)) {
            if (problem) *problem = "asset name holds a control character";  // not echoed into the log
            return nullptr;
        }
    }
    // Control characters are already ruled out here, so the messages below can quote the name.
    if (assetName.find('/') != std::string_view::npos || assetName.find('\\') != std::string_view::npos ||
        assetName.find("..") != std::string_view::npos) {
        if (problem) *problem = "asset name '" + std::string(assetName) + "' is not a plain file name";
        return nullptr;
    }
    // The match is case-sensitive and may fall anywhere: "hd_bs01" yields the "bs" row, which is
    // listed first, and "HD_01" yields none.
    for (const CloudRegion& region : kRegions) {
        if (assetName.find(region.code) != std::string_view::npos) return &region;
    }
    if (problem) *problem = "asset name '" + std::string(assetName) + "' has no region code";
    return nullptr;
}

const CloudRegion& RequireCloudRegion(std::string_view assetName) {
    std::string problem;
    const CloudRegion* region = FindCloudRegion(assetName, &problem);
    if (!region) throw std::invalid_argument(problem);
    // The reference points into the constant table and stays valid for the life of the program.
    return *region;
}

std::string WithExtension(std::string_view name, std::string_view extension) {
    std::string out(name);
    // With ".mp4", "clip" becomes "clip.mp4", while "clip.mp4.bak" is left alone.
    if (name.find(extension) == std::string_view::npos) out += extension;
    return out;
}

// The base is initialised before the member, so Describe reads error before it is moved from.
CloudDataException::CloudDataException(sdk::cloud::CloudError error)
    : std::runtime_error(Describe(error)), error_(std::move(error)) {}

std::string Describe(const sdk::cloud::CloudError& error) {
    std::string text = sdk::cloud::ToString(error.kind);
    if (error.status != 0) text += " (" + std::to_string(error.status) + ")";
    if (!error.message.empty()) text += ": " + error.message;
    return text;
}

}  // namespace vellora
