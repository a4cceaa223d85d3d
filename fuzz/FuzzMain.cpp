// libFuzzer's entry: one binary per parser, named at build time (VELLORA_FUZZ_ENTRY).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzEntries.h"

// Passes each libFuzzer input to the one entry this binary is built for. The lookup runs on the
// first call and is kept in a static; an unknown name aborts at once.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzing::FuzzEntry* entry = [] {
        const fuzzing::FuzzEntry* found = fuzzing::FindEntry(VELLORA_FUZZ_ENTRY);
        if (!found) {
            std::fprintf(stderr, "no fuzz entry named %s\n", VELLORA_FUZZ_ENTRY);
            std::abort();
        }
        return found;
    }();
    entry->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
