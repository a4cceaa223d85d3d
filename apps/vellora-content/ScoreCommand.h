#pragma once
// `vellora-content score IMAGE...`: how well each image will work as a marker (0-100, with advice), from
// the tracker's own features. Folders are scored image by image (PNG and JPEG, in name order).

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace vellora::content {

// Adds the subcommand to app; it fills images when parsed.
CLI::App* AddScoreCommand(CLI::App& app, std::vector<std::string>& images);
// Prints one line per image and a summary; 1 when an image cannot be read (the rest are still scored).
int RunScore(const std::vector<std::string>& images);

}  // namespace vellora::content
