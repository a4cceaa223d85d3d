#pragma once
// Small file helpers. Files the system must not lose are replaced atomically: the bytes go to a
// temporary file in the same folder, are flushed to disk, then renamed over the old file, so a crash
// leaves either the old or the new content, never a torn one.
// Thread safety: any thread; concurrent writers of one path must be serialised by the caller.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Writes bytes to path atomically, creating parent folders; the new file gets the permission bits mode
// (0600 for secrets). On failure the old file is intact and error (if given) holds a readable reason.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr, unsigned mode = 0644);

// Moves a file that no longer parses out of the way, as "<name>.corrupt-YYYYMMDD-HHMMSS" (a "-N" suffix
// when that exists), so every bad copy is kept and the next write cannot overwrite one. Returns the new
// path, or nullopt with the reason in error.
std::optional<std::filesystem::path> KeepCorruptCopy(const std::filesystem::path& path,
                                                     std::string* error = nullptr);

// The whole file, or nullopt if it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

}  // namespace engine
