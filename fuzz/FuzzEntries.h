#pragma once
// Entry points for every parser of outside input, shared by the libFuzzer targets (one binary per entry,
// see CMakeLists.txt) and by the regression test that replays the committed corpus in every build.
//
// An entry feeds one input to a parser the way the guide or the cloud emulator meets it (bytes from the
// network or a file) and checks what must hold for any input: no crash, no hang, no leak, and, where the
// parser also writes the format, that what it wrote reads back. A broken property aborts, so the fuzzer
// keeps the input. Thread safety: one input at a time, from one thread.

#include <span>
#include <string_view>

namespace fuzzing {

struct FuzzEntry {
    const char* name;  // the target's name: fuzz/corpus/<name>/ holds its seeds and regressions
    void (*run)(std::string_view input);
};

std::span<const FuzzEntry> AllEntries();
const FuzzEntry* FindEntry(std::string_view name);

// Aborts with a message naming the entry when a property of the parser does not hold.
[[noreturn]] void PropertyBroken(const char* entry, const char* what);

}  // namespace fuzzing
