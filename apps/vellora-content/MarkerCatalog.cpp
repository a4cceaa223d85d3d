#include "MarkerCatalog.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "SeededRandom.h"

namespace vellora::content {

namespace {

constexpr std::array<std::string_view, 3> kPngOnly = {"m-hd-109", "m-gy-02", "m-mx-01"};
constexpr std::array<std::string_view, 2> kFineMesh = {"m-sg-58", "m-jj-00"};

bool Contains(const auto& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

const std::vector<std::string>& AllMarkerNames() {
    static const std::vector<std::string> names = {
        // Exhibits.
        "m-bs-03", "m-bs-08", "m-bs-09", "m-bs-10", "m-bs-11", "m-bs-14", "m-bs-17", "m-bs-19", "m-bs-20",
        "m-hd-81", "m-hd-87", "m-hd-90", "m-hd-96", "m-hd-102", "m-hd-103", "m-jj-00", "m-jj-12", "m-jj-19",
        "m-jj-35", "m-jj-46", "m-jj-55", "m-jj-57", "m-jj-58", "m-jj-63", "m-jj-66", "m-jj-71", "m-kc-00",
        "m-kc-12", "m-kc-13", "m-kc-15", "m-kc-17", "m-kc-18", "m-kc-19", "m-kc-20", "m-kc-21", "m-kc-22",
        "m-kc-24", "m-kc-25", "m-pk-02", "m-pk-14", "m-pk-19", "m-pk-20", "m-pk-22", "m-pk-24", "m-pk-25",
        "m-pk-32", "m-sg-57", "m-sg-58", "m-sg-59", "m-sg-60", "m-sg-61", "m-sg-65", "m-sg-66", "m-sg-67",
        "m-sg-68", "m-sg-72", "m-sg-73", "m-sg-74", "m-sg-75", "m-sg-76",
        // One or more per region beyond the exhibits, including those the seed database already lists.
        "m-bs-01", "m-hd-109", "m-jj-01", "m-kc-01", "m-pk-01", "m-sg-01", "m-gy-01", "m-gy-02", "m-gy-03",
        "m-mx-01", "m-mx-02",
        // The markers every branch shows.
        "m-bs-04", "m-bs-18", "m-kc-26", "m-kc-27", "m-kc-28", "m-kc-29", "m-kc-30", "m-kc-31", "m-kc-32",
        "m-kc-33", "m-kc-34", "m-kc-35", "m-kc-36", "m-kc-37", "m-kc-38", "m-kc-39", "m-kc-40", "m-kc-41",
        "m-kc-42",
        // Those printed at a size of their own (the tracker's scale table), not yet named above.
        "m-hd-82", "m-hd-85", "m-hd-94", "m-hd-95", "m-bs-05", "m-sg-06", "m-hd-88", "m-hd-99", "m-jj-02",
        "m-jj-15", "m-jj-26", "m-jj-36", "m-jj-49", "m-jj-50", "m-jj10", "m-kc-14", "m-jj-61", "m-bs-21",
        "m-bs-25", "m-jj-08", "m-jj-14", "m-jj-20", "m-jj-29", "m-jj-30", "m-jj-53", "m-jj-54", "m-jj-59",
        "m-pk-06", "m-jj-06", "m-jj-09", "m-jj-72", "m-jj-04", "m-jj-60", "m-pk-23", "m-jj-16", "m-jj-21",
        "m-pk-12", "m-jj-47",
        // Interactive exhibits without a set-up of their own.
        "m-sg-62", "m-sg-64"};
    return names;
}

std::vector<MarkerSpec> BuildCatalog(std::uint32_t seed, std::size_t count) {
    const auto& names = AllMarkerNames();
    if (count == 0 || count > names.size()) count = names.size();
    std::vector<MarkerSpec> specs;
    specs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        MarkerSpec spec;
        spec.name = names[i];
        spec.seed = SeedFor(spec.name, seed);
        SeededRandom random(spec.seed);
        spec.version = random.Range(1, 3);
        spec.pngOnly = Contains(kPngOnly, spec.name);
        spec.fineMesh = Contains(kFineMesh, spec.name);
        const bool showcase = spec.name == "m-sg-58";
        spec.transformData = showcase || i % 7 == 0;
        spec.defaultBundleName = i % 3 == 0;
        spec.animated = showcase || i % 5 == 1;
        spec.particles = showcase || i % 4 == 2;
        specs.push_back(std::move(spec));
    }
    return specs;
}

}  // namespace vellora::content
