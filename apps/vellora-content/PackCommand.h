#pragma once
// `vellora-content pack MODEL --poster IMAGE --name m-xx-NN [--platform android|ios|both] --out DIR`:
// a museum's own model (.glb, or .gltf with its files) and its printed poster made into what the cloud
// serves, in the emulator's data folder layout under DIR:
//   storage/<bucket>/AssetBundles/<region>/<platform>/<name>.assetbundle  the bundle (per platform)
//   storage/<bucket>/Markers/<name>.jpg                                  the marker image (the poster)
//   storage/<bucket>/TransformData/<platform>/<region>/<name>.json       the placement as modelled
//   database.json                                                        markerData/markerList/<name>
//   pack.json                                                            the image target list entries
//                                                                        and what was written, for publish
// The placement scales the model so its largest side is --fit (0.6) of the marker's width. The poster is
// scored as a marker (see `score`) and refused below --min-score unless --force. Prints the
// bundle's size, triangles, textures and clips. `pack FOLDER --out DIR` packs every model in the folder
// whose name is a marker name, with the poster beside it of the same name (.jpg, .jpeg or .png), with a
// progress bar; DIR gathers them all.

#include <CLI/CLI.hpp>

#include <string>

namespace vellora::content {

struct PackOptions {
    std::string input;  // a model, or a folder of models
    std::string poster;
    std::string name;
    std::string platform = "android";
    std::string out;
    std::string bucket = "vellora-demo.appspot.com";
    int minScore = 60;
    int markerVersion = 1;
    float fit = 0.6f;  // the model's largest side over the marker's width; 0 keeps the model's own size
    bool force = false;
};

CLI::App* AddPackCommand(CLI::App& app, PackOptions& options);
// 0 when every model was packed; 1 with a reason per model that was not (the others are still packed).
int RunPack(const PackOptions& options);

}  // namespace vellora::content
