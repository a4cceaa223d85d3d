// vellora-content: builds a deterministic content set for the guide.
//
//   vellora-content build --out DIR [--markers N] [--seed S] [--cloud-seed DIR] [--check]
//   vellora-content score IMAGE_OR_FOLDER...
//   vellora-content preview BUNDLE|MODEL --out PNG [--size N] [--time T]
//   vellora-content pack MODEL|FOLDER [--poster IMAGE --name m-xx-NN] [--platform P] --out DIR [--force]
//   vellora-content publish DIR --cloud CONFIG (--staff-key-file FILE | --staff-token-file FILE)
//   vellora-content sheet OUT.png IMAGE... [--columns N]
//
// Writes DIR/cloud (an emulator data folder: serve it with `vellora-cloud --data DIR/cloud`) and
// DIR/packaged (the target images and image target list packed with the app), then prints a summary.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "ContentBuilder.h"
#include "PackCommand.h"
#include "PreviewCommand.h"
#include "PublishCommand.h"
#include "ScoreCommand.h"
#include "SheetCommand.h"

#ifndef VELLORA_DEFAULT_CLOUD_SEED
#define VELLORA_DEFAULT_CLOUD_SEED ""
#endif

int main(int argc, char** argv) {
    CLI::App app{
        "Builds Vellora Guide content: marker images, content bundles, transform documents, the "
        "image target list and the marker versions."};
    app.require_subcommand(1);
    vellora::content::BuildOptions options;
    options.seedDir = VELLORA_DEFAULT_CLOUD_SEED;
    std::string out, seedDir = options.seedDir.string();
    CLI::App* build = app.add_subcommand("build", "Write DIR/cloud and DIR/packaged");
    build->add_option("--out", out, "Output folder (created when missing)")->required();
    build->add_option("--markers", options.markers, "Number of markers, exhibits first (0: all)")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    build->add_option("--seed", options.seed, "Random seed; the same seed gives the same files")
        ->capture_default_str();
    build
        ->add_option("--cloud-seed", seedDir,
                     "Cloud data folder merged in (its storage tree and database.json); empty for none")
        ->capture_default_str();
    build->add_flag("--check", options.check,
                    "Reopen every bundle and transform document as the guide would");
    build->add_option("--bucket", options.bucket, "Storage bucket folder")->capture_default_str();
    std::vector<std::string> scoreImages;
    CLI::App* score = vellora::content::AddScoreCommand(app, scoreImages);
    vellora::content::PreviewOptions previewOptions;
    CLI::App* preview = vellora::content::AddPreviewCommand(app, previewOptions);
    vellora::content::PackOptions packOptions;
    CLI::App* pack = vellora::content::AddPackCommand(app, packOptions);
    vellora::content::PublishOptions publishOptions;
    CLI::App* publish = vellora::content::AddPublishCommand(app, publishOptions);
    vellora::content::SheetOptions sheetOptions;
    CLI::App* sheet = vellora::content::AddSheetCommand(app, sheetOptions);
    CLI11_PARSE(app, argc, argv);
    if (publish->parsed()) return vellora::content::RunPublish(publishOptions);
    if (pack->parsed()) return vellora::content::RunPack(packOptions);
    if (score->parsed()) return vellora::content::RunScore(scoreImages);
    if (preview->parsed()) return vellora::content::RunPreview(previewOptions);
    if (sheet->parsed()) return vellora::content::RunSheet(sheetOptions);

    options.out = out;
    options.seedDir = seedDir;
    const auto start = std::chrono::steady_clock::now();
    vellora::content::BuildSummary summary;
    std::string error;
    if (!vellora::content::BuildContent(options, summary, &error)) {
        std::cerr << "vellora-content: " << error << "\n";
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "vellora-content: %zu markers, %zu bundles, %zu marker images, %zu transform documents, "
        "%zu seed files, %zu checked\n",
        summary.markers, summary.bundles, summary.images, summary.transformDocuments, summary.seedFiles,
        summary.checked);
    std::printf("vellora-content: %zu files, %.1f KB, largest bundle %s (%.1f KB), %.2f s -> %s\n",
                summary.files, double(summary.bytes) / 1024.0, summary.largestBundleName.c_str(),
                double(summary.largestBundle) / 1024.0, seconds, out.c_str());
    return 0;
}
