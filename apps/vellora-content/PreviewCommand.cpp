/*
 * Renders the first asset of a bundle or model to a square PNG. RunPreview is a straight chain:
 * pack the input into memory, load it as a bundle, draw the asset, write the file. Each step that
 * fails ends the run with its reason on stderr and exit code 1, so the output is written only once
 * a picture exists.
 */
#include "PreviewCommand.h"

#include <filesystem>
#include <iostream>

#include "engine/Engine.h"
#include "engine/content/AssetBundle.h"
#include "engine/content/ModelPack.h"
#include "engine/io/Files.h"
#include "engine/render/AssetPreview.h"
#include "src/exhibits/ExhibitSupport.h"

namespace vellora::content {

// Size and time are range-checked by the parser, so RunPreview uses them without testing them
// again.
CLI::App* AddPreviewCommand(CLI::App& app, PreviewOptions& options) {
    CLI::App* preview = app.add_subcommand("preview", "Draw a bundle's or a model's first asset into a PNG");
    preview->add_option("input", options.input, "A content bundle, or a .glb/.gltf model")->required();
    preview->add_option("--out", options.out, "The PNG to write")->required();
    preview->add_option("--size", options.size, "Pixels a side")
        ->check(CLI::Range(16, 4096))
        ->capture_default_str();
    preview->add_option("--time", options.time, "Seconds into the animations")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    return preview;
}

int RunPreview(const PreviewOptions& options) {
    // Returns the exit code, so a failing step can print its reason and leave in one statement.
    auto fail = [](const std::string& reason) {
        std::cerr << "vellora-content preview: " << reason << "\n";
        return 1;
    };
    engine::Debug::SetStderrEnabled(false);
    engine::Player player;
    // The guide's registry: bundles carry the exhibits' behaviours.
    ExhibitSupport::Install();
    std::string error;
    const std::filesystem::path input(options.input);
    // A finished bundle and a plain model take the same path here, so nothing below needs to know
    // which one was given.
    auto glb = engine::PackModelFile(input, &error);
    if (!glb) return fail(options.input + ": " + error);
    auto bundle = engine::AssetBundle::LoadFromMemory(*glb, engine::AssetBundle::DefaultComponentRegistry(),
                                                      &error, input.stem().string());
    if (!bundle) return fail(options.input + ": " + error);
    // The first name is also the asset that pack lists for a marker, so for a packed bundle this
    // shows the object its manifest entry names.
    const auto names = bundle->GetAllAssetNames();
    if (names.empty()) return fail(options.input + ": no asset to draw");
    engine::render::AssetPreviewOptions preview;
    preview.size = options.size;
    preview.time = options.time;
    auto picture =
        engine::render::RenderAssetPreview(player, *bundle->LoadAsset(names.front()), preview, &error);
    if (!picture) return fail(options.input + ": " + error);
    if (!engine::WriteFileAtomically(options.out, picture->EncodeToPNG(), &error)) return fail(error);
    std::printf("vellora-content preview: %s (%s) at %.2f s -> %s (%dx%d)\n", options.input.c_str(),
                names.front().c_str(), static_cast<double>(options.time), options.out.c_str(), options.size,
                options.size);
    return 0;
}

}  // namespace vellora::content
