/*
 * Registers the sheet subcommand and draws its contact sheet. Parsing fills SheetOptions, which
 * RunSheet then reads; it loads every picture before drawing, so an unreadable one ends the run
 * with no output written.
 */
#include "SheetCommand.h"

#include <algorithm>
#include <iostream>

#include "engine/io/Files.h"
#include "engine/rendering/Texture2D.h"

namespace vellora::content {

CLI::App* AddSheetCommand(CLI::App& app, SheetOptions& options) {
    CLI::App* sheet = app.add_subcommand("sheet", "Put pictures (PNG or JPEG) side by side into one PNG");
    // Positionals fill in the order they are added, so the output path must come before the
    // pictures.
    sheet->add_option("out", options.out, "The PNG to write")->required();
    sheet->add_option("images", options.images, "The pictures, row by row")->required();
    // The check keeps columns at 1 or more, since RunSheet divides by it.
    sheet->add_option("--columns", options.columns, "Pictures in a row")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    return sheet;
}

int RunSheet(const SheetOptions& options) {
    std::vector<engine::Texture2D> pictures;
    for (const std::string& path : options.images) {
        auto bytes = engine::ReadFileBytes(path);
        engine::Texture2D picture(1, 1);
        if (!bytes || !picture.LoadImage(*bytes)) {
            std::cerr << "vellora-content sheet: cannot read the picture " << path << "\n";
            return 1;
        }
        pictures.push_back(std::move(picture));
    }
    // Needs at least one picture, which the required option ensures.
    const int cellW = pictures.front().width(), cellH = pictures.front().height();
    // Three pictures with four columns make a sheet three cells wide, without an empty cell.
    const int columns = std::min<int>(options.columns, int(pictures.size()));
    // Rounds up: 5 pictures in 4 columns need (5 + 3) / 4 = 2 rows.
    const int rows = (int(pictures.size()) + columns - 1) / columns;
    constexpr int kGap = 8;
    engine::Texture2D sheet(columns * cellW + (columns + 1) * kGap, rows * cellH + (rows + 1) * kGap);
    std::vector<engine::Color32> fill(std::size_t(sheet.width()) * sheet.height(),
                                      engine::Color32(24, 24, 28, 255));
    sheet.SetPixels32(fill);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const engine::Texture2D& p = pictures[i];
        // With 4 columns and cells 100 wide, picture 5 lands in column 1, row 1, at ox = 8 + 108 =
        // 116.
        const int ox = kGap + int(i) % columns * (cellW + kGap),
                  oy = kGap + int(i) / columns * (cellH + kGap);
        for (int y = 0; y < cellH; ++y) {
            for (int x = 0; x < cellW; ++x) {
                // Takes the nearest source pixel and stretches each axis on its own, so
                // proportions may change. As x stays below cellW, the source index stays below the
                // picture's width.
                sheet.SetPixel(ox + x, oy + y, p.GetPixel(x * p.width() / cellW, y * p.height() / cellH));
            }
        }
    }
    std::string error;
    if (!engine::WriteFileAtomically(options.out, sheet.EncodeToPNG(), &error)) {
        std::cerr << "vellora-content sheet: " << error << "\n";
        return 1;
    }
    std::cout << "vellora-content: " << pictures.size() << " pictures -> " << options.out << "\n";
    return 0;
}

}  // namespace vellora::content
