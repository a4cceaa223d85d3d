// Every committed fuzz input (seeds, and each input a fuzzer once crashed on) replayed through its entry:
// a parser fault that was found once stays found in every build, with or without libFuzzer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace fuzzing {
// Test listings name the entry, not its bytes.
inline void PrintTo(const FuzzEntry& entry, std::ostream* out) {
    *out << entry.name;
}
}  // namespace fuzzing

namespace {

namespace fs = std::filesystem;

fs::path CorpusDir(const char* entry) {
    return fs::path(VELLORA_SOURCE_DIR) / "fuzz" / "corpus" / entry;
}

std::vector<fs::path> Inputs(const char* entry) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& item : fs::recursive_directory_iterator(CorpusDir(entry), ec)) {
        if (item.is_regular_file()) files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzCorpusTest : public ::testing::TestWithParam<fuzzing::FuzzEntry> {};

TEST_P(FuzzCorpusTest, EveryCommittedInputRunsThroughItsParser) {
    const fuzzing::FuzzEntry entry = GetParam();
    const std::vector<fs::path> inputs = Inputs(entry.name);
    ASSERT_FALSE(inputs.empty()) << "no seeds in " << CorpusDir(entry.name);
    for (const fs::path& file : inputs) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entry.run(bytes);  // a crash or a broken property aborts the test binary
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, FuzzCorpusTest,
                         ::testing::ValuesIn(fuzzing::AllEntries().begin(), fuzzing::AllEntries().end()),
                         [](const ::testing::TestParamInfo<fuzzing::FuzzEntry>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
