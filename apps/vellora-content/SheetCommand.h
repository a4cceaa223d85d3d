#pragma once
// vellora-content sheet OUT.png IMAGE...: the pictures side by side in a grid (a contact sheet), each cell
// the size of the first picture, the others scaled to fit it; --columns sets the row length.
//
// Thread safety: main thread (a command).

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace vellora::content {

struct SheetOptions {
    std::string out;
    std::vector<std::string> images;
    int columns = 4;
};

CLI::App* AddSheetCommand(CLI::App& app, SheetOptions& options);
// 0 when written; 1 with the reason on stderr.
int RunSheet(const SheetOptions& options);

}  // namespace vellora::content
