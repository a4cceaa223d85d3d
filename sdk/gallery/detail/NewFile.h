#pragma once
// Files that appear whole under a name nobody holds yet. The bytes are written and synced under a hidden
// temporary name first, then linked to the first free name ("name.ext", "name (1).ext", ...): link()
// refuses a taken name atomically, so two writers never pick the same one and a crash leaves at most a
// hidden temporary file, never a torn one under a real name.
// Thread safety: any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sdk::gallery::detail {

// The path written, or nullopt with a readable reason.
std::optional<std::filesystem::path> WriteNewFile(const std::filesystem::path& dir, const std::string& name,
                                                  std::string_view bytes, std::string* error);
// Moves source to a new name in dir (renaming when on the same disk, copying otherwise).
std::optional<std::filesystem::path> MoveToNewFile(const std::filesystem::path& source,
                                                   const std::filesystem::path& dir, const std::string& name,
                                                   std::string* error);
// A bare file name: no folder parts, not "." or "..", no NUL.
bool IsPlainFileName(std::string_view name);

}  // namespace sdk::gallery::detail
