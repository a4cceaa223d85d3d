/*
 * Builds a small packaged folder in a temporary directory, with one file beside it, and checks
 * that lookups accept paths with or without a leading slash but never leave the root.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "sdk/packaged/PackagedFiles.h"
#include "support/EngineFixture.h"

namespace sdk::packaged {
namespace {

TEST(PackagedFilesTest, ListsPackagedPathsAndNamesNothingOutsideTheRoot) {
    testing_support::TempDir dir;
    const auto root = dir.path() / "packaged";
    std::filesystem::create_directories(root / "TargetImage" / "nested");
    std::ofstream(root / "TargetImage" / "m-bs-02.jpg") << "b";
    // Written after 02 but expected first, so the listing has to be sorted; the nested folder is
    // not listed.
    std::ofstream(root / "TargetImage" / "m-bs-01.jpg") << "a";
    std::ofstream(dir.path() / "secret.txt") << "s";
    PackagedFiles files(root);

    EXPECT_TRUE(files.DirectoryExists("/TargetImage"));
    EXPECT_TRUE(files.DirectoryExists("TargetImage"));
    EXPECT_EQ(files.ListFiles("/TargetImage"),
              (std::vector<std::string>{"TargetImage/m-bs-01.jpg", "TargetImage/m-bs-02.jpg"}));
    EXPECT_FALSE(files.DirectoryExists("/Missing"));
    EXPECT_TRUE(files.ListFiles("/Missing").empty());
    // The file exists one level above the root, so a refusal cannot come from it merely being
    // absent.
    for (const char* escape : {"../secret.txt", "/../secret.txt", "TargetImage/../../secret.txt"}) {
        EXPECT_FALSE(files.Resolve(escape)) << escape;
        EXPECT_FALSE(files.FileExists(escape)) << escape;
    }
    // A ".." is fine while the path stays inside the root.
    EXPECT_TRUE(files.FileExists("TargetImage/nested/../m-bs-01.jpg"));
    EXPECT_FALSE(PackagedFiles().DirectoryExists("/TargetImage")) << "not initialised";
}

}  // namespace
}  // namespace sdk::packaged
