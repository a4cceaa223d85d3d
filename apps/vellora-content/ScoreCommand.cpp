/*
 * Scores image files as markers and reports on them in the terminal. AddScoreCommand ties the
 * command line arguments to a list of paths, and RunScore, called after parsing, expands folders
 * in that list, then loads, assesses and prints one file at a time. Results go to stdout and
 * failures to stderr, so the two can be redirected separately.
 */
#include "ScoreCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/io/Files.h"
#include "engine/rendering/Texture2D.h"
#include "sdk/ar/MarkerQuality.h"

namespace vellora::content {
namespace {

namespace fs = std::filesystem;

bool IsImage(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// The files to score: each argument, or the images in it when it is a folder.
std::vector<fs::path> Expand(const std::vector<std::string>& args) {
    std::vector<fs::path> out;
    for (const auto& a : args) {
        std::error_code ec;
        // The error code form returns false instead of throwing for a path that does not exist.
        // Such a path is kept as a file, and RunScore then reports it as unreadable. A file named
        // directly also skips the extension test.
        if (fs::is_directory(a, ec)) {
            std::vector<fs::path> inside;
            for (const auto& e : fs::directory_iterator(a, ec))
                if (e.is_regular_file(ec) && IsImage(e.path())) inside.push_back(e.path());
            // Directory iteration has no set order, so sorting keeps the output the same from run
            // to run. Subfolders are not entered.
            std::sort(inside.begin(), inside.end());
            out.insert(out.end(), inside.begin(), inside.end());
        } else {
            out.emplace_back(a);
        }
    }
    return out;
}

}  // namespace

CLI::App* AddScoreCommand(CLI::App& app, std::vector<std::string>& images) {
    CLI::App* score = app.add_subcommand(
        "score", "Score images as markers (0-100) with advice, from the tracker's features");
    // The parser keeps a reference to images, so the vector has to outlive parsing.
    score->add_option("images", images, "Image files (PNG, JPEG) or folders of them")->required();
    return score;
}

int RunScore(const std::vector<std::string>& images) {
    const auto files = Expand(images);
    // lowest starts above the top score of 100, so the first image scored replaces it, even a
    // perfect one.
    int failed = 0, scored = 0, sum = 0, lowest = 101;
    std::string lowestName;
    for (const auto& file : files) {
        const auto bytes = engine::ReadFileBytes(file);
        engine::Texture2D texture(0, 0);
        if (!bytes || !texture.LoadImage(*bytes)) {
            std::fprintf(stderr, "vellora-content: cannot read %s as a PNG or JPEG image\n",
                         file.string().c_str());
            ++failed;
            continue;
        }
        const sdk::ar::MarkerQuality q = sdk::ar::AssessMarker(sdk::ar::GrayImage::FromTexture(texture));
        std::printf("%3d/100  %s  (%d features, spread %.0f%%, distinct %.0f%%, textured %.0f%%, %dx%d)",
                    q.score, file.filename().string().c_str(), q.features, q.spread * 100, q.distinct * 100,
                    q.textured * 100, q.width, q.height);
        for (std::size_t i = 0; i < q.advice.size(); ++i)
            std::printf("%s%s", i == 0 ? ": " : "; ", q.advice[i].c_str());
        std::printf("\n");
        ++scored;
        sum += q.score;
        if (q.score < lowest) lowest = q.score, lowestName = file.filename().string();
    }
    // Unreadable files stay out of the mean, and the guard avoids dividing by zero. Scores of 80
    // and 60 beside one broken file print a mean of 70, and the exit code is still 1.
    if (scored > 0)
        std::printf("vellora-content: %d markers scored, mean %.0f, lowest %d (%s)\n", scored,
                    double(sum) / scored, lowest, lowestName.c_str());
    if (files.empty()) std::fprintf(stderr, "vellora-content: no images to score\n");
    return failed > 0 || files.empty() ? 1 : 0;
}

}  // namespace vellora::content
