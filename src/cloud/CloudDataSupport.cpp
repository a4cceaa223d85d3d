/*
 * Turns an asset name into a row of a constant region table, and a cloud failure into text or an
 * engine error. The rows are built on first use from the codes and folders Museum supplies.
 * FindCloudRegion does the checking and matching; RequireCloudRegion and CloudRegionOf wrap it for
 * callers that want an exception or a Result, so a rule changed there reaches all three. ToError
 * picks a code and takes its message from Describe.
 */
#include "cloud/CloudDataSupport.h"

#include <string>
#include <utility>
#include <vector>

#include "core/Constants.h"
#include "core/Museum.h"

namespace vellora {

namespace {

// The museum's cloud codes in their test order (a name holding two codes takes the first listed), with
// the folders of their storage.
const std::vector<CloudRegion>& Regions() {
    struct Folders {
        std::string bundle, transform, database;
    };
    // Owns the strings that the const char* fields of regions point into. It must be complete
    // before regions is built and stay unchanged afterwards, since growing the vector could move
    // the strings and leave those pointers dangling.
    static const std::vector<Folders> folders = [] {
        std::vector<Folders> out;
        for (const char* code : Museum::CloudCodes()) {
            const std::string folder = Museum::StorageFolderOf(code);
            out.push_back(
                {folder + Constants::GFirebase::storage_Baseasset_And, folder + "/", "/" + folder + "/"});
        }
        return out;
    }();
    static const std::vector<CloudRegion> regions = [] {
        std::vector<CloudRegion> out;
        const auto codes = Museum::CloudCodes();
        for (std::size_t i = 0; i < codes.size(); ++i) {
            // Index i pairs a code with its folders because both loops walk CloudCodes() in the
            // same order.
            out.push_back({codes[i], folders[i].bundle.c_str(), folders[i].transform.c_str(),
                           folders[i].database.c_str()});
        }
        return out;
    }();
    return regions;
}

bool IsControl(char c) {
    // Where char is signed, a UTF-8 byte such as 0xEC is negative and would pass the < 0x20 test;
    // the cast keeps non-ASCII names from being refused as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

const CloudRegion* FindCloudRegion(std::string_view assetName, std::string* problem) {
    // Runs first because the later messages quote the name.
    for (char c : assetName) {
        if (IsControl(c)) {
            if (problem) *problem = "asset name holds a control character";  // not echoed into the log
            return nullptr;
        }
    }
    if (assetName.find('/') != std::string_view::npos || assetName.find('\\') != std::string_view::npos ||
        assetName.find("..") != std::string_view::npos) {
        if (problem) *problem = "asset name '" + std::string(assetName) + "' is not a plain file name";
        return nullptr;
    }
    // The returned pointer refers to a static row, so callers may keep it and must not delete it.
    // An empty name passes the checks above and ends in the no-code refusal.
    for (const CloudRegion& region : Regions()) {
        if (assetName.find(region.code) != std::string_view::npos) return &region;
    }
    if (problem) *problem = "asset name '" + std::string(assetName) + "' has no region code";
    return nullptr;
}

const CloudRegion& RequireCloudRegion(std::string_view assetName) {
    std::string problem;
    const CloudRegion* region = FindCloudRegion(assetName, &problem);
    if (!region) throw std::invalid_argument(problem);
    return *region;
}

std::string WithExtension(std::string_view name, std::string_view extension) {
    std::string out(name);
    if (name.find(extension) == std::string_view::npos) out += extension;
    return out;
}

engine::Error ToError(const sdk::cloud::CloudError& error) {
    using sdk::cloud::CloudErrorKind;
    // Stays Failed for None and for a kind the switch does not list.
    engine::ErrorCode code = engine::ErrorCode::Failed;
    switch (error.kind) {
        case CloudErrorKind::NotFound:
            code = engine::ErrorCode::NotFound;
            break;
        // Both kinds become Refused; the difference survives in the message text, which starts
        // with the kind.
        case CloudErrorKind::PermissionDenied:
        case CloudErrorKind::ServerError:
            code = engine::ErrorCode::Refused;
            break;
        case CloudErrorKind::Network:
            code = engine::ErrorCode::Network;
            break;
        case CloudErrorKind::Timeout:
            code = engine::ErrorCode::Timeout;
            break;
        case CloudErrorKind::BadAnswer:
            code = engine::ErrorCode::BadData;
            break;
        case CloudErrorKind::InvalidArgument:
            code = engine::ErrorCode::BadInput;
            break;
        case CloudErrorKind::Cancelled:
            code = engine::ErrorCode::Canceled;
            break;
        case CloudErrorKind::None:
            break;
    }
    return {code, Describe(error)};
}

engine::Result<const CloudRegion*> CloudRegionOf(std::string_view assetName) {
    std::string problem;
    const CloudRegion* region = FindCloudRegion(assetName, &problem);
    if (!region) return engine::Result<const CloudRegion*>::Fail(problem, engine::ErrorCode::BadInput);
    return engine::Result<const CloudRegion*>::Ok(region);
}

std::string Describe(const sdk::cloud::CloudError& error) {
    std::string text = sdk::cloud::ToString(error.kind);
    if (error.status != 0) text += " (" + std::to_string(error.status) + ")";
    if (!error.message.empty()) text += ": " + error.message;
    return text;
}

}  // namespace vellora
