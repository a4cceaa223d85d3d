#include "MarkerCatalog.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "SeededRandom.h"
#include "ar/EasyARController.h"
#include "exhibits/ExhibitRegistry.h"

namespace vellora::content {

namespace {

constexpr std::array<std::string_view, 3> kPngOnly = {"m-hd-109", "m-gy-02", "m-mx-01"};
constexpr std::array<std::string_view, 2> kFineMesh = {"m-sg-58", "m-jj-00"};

bool Contains(const auto& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

const std::vector<std::string>& AllMarkerNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        const auto add = [&out](const std::string& name) {
            if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
        };
        // The exhibits, as the guide dispatches them.
        for (const std::string& name : vellora::ExhibitRegistry::ExhibitMarkerNames()) add(name);
        // One or more per region beyond the exhibits, including those the seed database already lists.
        for (const char* name : {"m-bs-01", "m-hd-109", "m-jj-01", "m-kc-01", "m-pk-01", "m-sg-01", "m-gy-01",
                                 "m-gy-02", "m-gy-03", "m-mx-01", "m-mx-02"})
            add(name);
        // The markers every branch shows, then those printed at a size of their own (the tracker's scale
        // table), each from the guide's own tables.
        for (const std::string& name : vellora::EasyARController::CommonMarkerNames()) add(name);
        for (const auto& row : vellora::EasyARController::TargetScaleTable()) {
            for (const std::string& name : row.names) add(name);
        }
        // Interactive exhibits without a set-up of their own.
        for (const char* name : {"m-sg-62", "m-sg-64"}) add(name);
        return out;
    }();
    return names;
}

std::vector<MarkerEntry> BuildCatalog(std::uint32_t seed, std::size_t count) {
    const auto& names = AllMarkerNames();
    if (count == 0 || count > names.size()) count = names.size();
    std::vector<MarkerEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MarkerEntry entry;
        entry.name = names[i];
        entry.seed = SeedFor(entry.name, seed);
        SeededRandom random(entry.seed);
        entry.version = random.Range(1, 3);
        entry.pngOnly = Contains(kPngOnly, entry.name);
        entry.fineMesh = Contains(kFineMesh, entry.name);
        const bool showcase = entry.name == "m-sg-58";
        entry.transformData = showcase || i % 7 == 0;
        entry.defaultBundleName = i % 3 == 0;
        entry.animated = showcase || i % 5 == 1;
        entry.particles = showcase || i % 4 == 2;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace vellora::content
