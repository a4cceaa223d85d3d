#include "core/Museum.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vellora {

namespace {

using Tap = TapHandler;
using Behaviour = ExhibitException;

constexpr const char* kCloudCodes[] = {"bs", "hd", "jj", "kc", "mx", "pk", "sg", "gy"};

// "m-jj10" is printed without its second hyphen and matches only that exact text.
constexpr MuseumMarker kMarkers[] = {
    {"m-bs-03", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-04", 12, true, false, Tap::None, Behaviour::ByBranch},
    {"m-bs-05", 8, false, false, Tap::None, Behaviour::ByBranch},
    {"m-bs-08", 13, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-09", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-10", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-11", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-14", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-17", 50, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-18", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-bs-19", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-20", 20, true, true, Tap::None, Behaviour::ByBranch},
    {"m-bs-21", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-bs-25", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-hd-81", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-hd-82", 1, false, false, Tap::None, Behaviour::ByBranch},
    {"m-hd-85", 1, false, false, Tap::None, Behaviour::ByBranch},
    {"m-hd-87", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-hd-88", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-hd-90", 1, false, true, Tap::None, Behaviour::ByBranch},
    {"m-hd-94", 1, false, false, Tap::None, Behaviour::ByBranch},
    {"m-hd-95", 1, false, false, Tap::None, Behaviour::ByBranch},
    {"m-hd-96", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-hd-99", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-hd-102", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-hd-103", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-hd-109", 20, false, false, Tap::Default, Behaviour::Never},
    {"m-jj-00", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-01", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-02", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-04", 15, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-06", 14, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-08", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-09", 14, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj10", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-12", 8, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-14", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-15", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-16", 16, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-19", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-20", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-21", 16, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-26", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-29", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-30", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-35", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-36", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-46", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-47", 30, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-49", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-50", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-53", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-54", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-55", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-57", 12, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-58", 8, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-59", 12, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-60", 15, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-61", 11, false, false, Tap::None, Behaviour::ByBranch},
    {"m-jj-63", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-66", 15, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-71", 12, false, true, Tap::None, Behaviour::ByBranch},
    {"m-jj-72", 14, false, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-00", 20, false, true, Tap::None, Behaviour::Always},
    {"m-kc-12", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-13", 20, false, true, Tap::None, Behaviour::Always},
    {"m-kc-14", 10, false, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-15", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-17", 8, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-18", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-19", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-20", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-21", 20, false, true, Tap::None, Behaviour::Always},
    {"m-kc-22", 1, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-24", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-kc-25", 20, false, true, Tap::None, Behaviour::Always},
    {"m-kc-26", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-27", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-28", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-29", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-30", 11, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-31", 8, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-32", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-33", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-34", 11, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-35", 8, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-36", 10, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-37", 10, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-38", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-39", 3, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-40", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-41", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-kc-42", 20, true, false, Tap::None, Behaviour::ByBranch},
    {"m-pk-02", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-pk-06", 13, false, false, Tap::None, Behaviour::ByBranch},
    {"m-pk-12", 16, false, false, Tap::None, Behaviour::ByBranch},
    {"m-pk-14", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-pk-19", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-pk-20", 40, false, true, Tap::None, Behaviour::ByBranch},
    {"m-pk-22", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-pk-23", 15, false, false, Tap::None, Behaviour::ByBranch},
    {"m-pk-24", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-pk-25", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-pk-32", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-06", 8, false, false, Tap::None, Behaviour::ByBranch},
    {"m-sg-57", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-58", 1, false, true, Tap::Turtle, Behaviour::ByBranch},
    {"m-sg-59", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-60", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-61", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-62", 20, false, false, Tap::Butterfly, Behaviour::ByBranch},
    {"m-sg-64", 20, false, false, Tap::Screen, Behaviour::ByBranch},
    {"m-sg-65", 20, false, true, Tap::Dragon, Behaviour::ByBranch},
    {"m-sg-66", 20, false, true, Tap::Balloons, Behaviour::ByBranch},
    {"m-sg-67", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-68", 8, false, true, Tap::Coins, Behaviour::ByBranch},
    {"m-sg-72", 20, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-73", 1, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-74", 8, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-75", 10, false, true, Tap::None, Behaviour::ByBranch},
    {"m-sg-76", 10, false, true, Tap::None, Behaviour::ByBranch},
};

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string WithoutEvery(std::string_view text, std::string_view what) {
    std::string out(text);
    for (std::size_t at = out.find(what); at != std::string::npos; at = out.find(what, at))
        out.erase(at, what.size());
    return out;
}

bool NumberedRule(const MuseumBranch& branch, std::string_view assetName) {
    const std::string rest = WithoutEvery(assetName, branch.markerCode);
    if (!rest.empty() && rest.front() == '+') return false;  // not a decimal integer to the parser either
    int n = 0;
    const char* last = rest.data() + rest.size();
    auto [end, error] = std::from_chars(rest.data(), last, n);
    if (error != std::errc() || end != last) return false;
    return n < branch.below ||
           std::find(branch.numbers.begin(), branch.numbers.end(), n) != branch.numbers.end();
}

}  // namespace

std::span<const MuseumBranch> Museum::Branches() {
    return kMuseumBranches;
}

const MuseumBranch* Museum::Branch(int index) {
    return index >= 0 && index < BranchCount() ? &kMuseumBranches[index] : nullptr;
}

std::span<const char* const> Museum::CloudCodes() {
    return kCloudCodes;
}

std::string Museum::StorageFolderOf(std::string_view cloudCode) {
    for (const MuseumBranch& branch : kMuseumBranches) {
        if (cloudCode == branch.cloudCode) return branch.storageFolder;
    }
    std::string folder(cloudCode);
    for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return folder;
}

std::span<const MuseumMarker> Museum::Markers() {
    return kMarkers;
}

const MuseumMarker* Museum::Marker(std::string_view name) {
    for (const MuseumMarker& marker : kMarkers) {
        if (name == marker.name) return &marker;
    }
    return nullptr;
}

int Museum::BranchOf(std::string_view markerName) {
    if (const MuseumMarker* marker = Marker(markerName); marker && marker->common) return -1;
    for (int i = 0; i < BranchCount(); ++i) {
        if (Contains(markerName, kMuseumBranches[i].markerCode)) return i;
    }
    return -1;
}

int Museum::PrintedScale(std::string_view markerName) {
    const MuseumMarker* marker = Marker(markerName);
    return marker ? marker->printedScale : kDefaultScale;
}

TapHandler Museum::TapHandlerOf(std::string_view markerName) {
    const MuseumMarker* marker = Marker(markerName);
    return marker ? marker->tap : TapHandler::None;
}

bool Museum::IsTappable(std::string_view markerName) {
    for (const MuseumBranch& branch : kMuseumBranches) {
        if (branch.everyMarkerTappable && Contains(markerName, branch.markerCode)) return true;
    }
    return TapHandlerOf(markerName) != TapHandler::None;
}

bool Museum::HasExhibitBehaviour(std::string_view assetName) {
    // Exceptions are matched by containment, like the branch codes.
    for (const MuseumMarker& marker : kMarkers) {
        if (marker.exhibit == ExhibitException::Always && Contains(assetName, marker.name)) return true;
    }
    for (const MuseumMarker& marker : kMarkers) {
        if (marker.exhibit == ExhibitException::Never && Contains(assetName, marker.name)) return false;
    }
    // A numbered branch's code decides over a branch without behaviours.
    bool none = false;
    for (const MuseumBranch& branch : kMuseumBranches) {
        if (!Contains(assetName, branch.cloudCode)) continue;
        if (branch.exhibitRule == ExhibitRule::Numbered) return NumberedRule(branch, assetName);
        if (branch.exhibitRule == ExhibitRule::None) none = true;
    }
    return !none;
}

}  // namespace vellora
