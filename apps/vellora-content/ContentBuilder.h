#pragma once
// ContentBuilder: writes a whole content set for the guide: an emulator data folder (out/cloud: the
// seed folder's storage tree, bundles, marker images, transform documents, the image target list and
// database.json with the marker versions) and the files packed with the app (out/packaged: the target
// images and a copy of the list). The same options give the same bytes.
//
// Ownership: plain values. Thread safety: one build at a time per output folder.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vellora::content {

struct BuildOptions {
    std::filesystem::path out;
    std::filesystem::path seedDir;  // a cloud data folder merged in (storage/, database.json); may be empty
    std::size_t markers = 0;        // 0: every known marker
    std::uint32_t seed = 20200117;
    std::string bucket = "vellora-demo.appspot.com";
    bool check = false;  // reopen every bundle and transform document after writing it
};

struct BuildSummary {
    std::size_t markers = 0;
    std::size_t bundles = 0;
    std::size_t images = 0;  // marker images in storage
    std::size_t transformDocuments = 0;
    std::size_t checked = 0;    // bundles and documents reopened
    std::size_t seedFiles = 0;  // files copied from the seed folder
    std::size_t files = 0;      // every file written
    std::uintmax_t bytes = 0;
    std::uintmax_t largestBundle = 0;
    std::string largestBundleName;
};

// False, with the reason in error, when a file cannot be written or a piece cannot be built.
bool BuildContent(const BuildOptions& options, BuildSummary& summary, std::string* error);

}  // namespace vellora::content
