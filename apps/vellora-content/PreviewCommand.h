#pragma once
// `vellora-content preview BUNDLE|MODEL --out PNG [--size N] [--time T]`: one picture of the bundle's (or
// the model's) first asset, drawn headless as the guide draws it, framed as AssetPreview says so that
// pictures can be compared; --time poses its animations at T seconds.

#include <CLI/CLI.hpp>

#include <string>

namespace vellora::content {

struct PreviewOptions {
    std::string input;
    std::string out;
    int size = 512;
    float time = 0.0f;
};

CLI::App* AddPreviewCommand(CLI::App& app, PreviewOptions& options);
// 0 when the picture was written; 1 with a one-line reason on stderr otherwise.
int RunPreview(const PreviewOptions& options);

}  // namespace vellora::content
