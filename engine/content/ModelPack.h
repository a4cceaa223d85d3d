#pragma once
// ModelPack: a glTF 2.0 model as tools export it (.glb, or .gltf with its .bin files and images beside
// it, or data: URIs) made into one self-contained glTF binary, the form a bundle takes. Only packing
// reads files; bundles opened at run time never do (AssetBundle refuses external URIs).
//
//   std::string error;
//   auto glb = engine::PackModelFile("models/Fox.gltf", &error);
//   if (!glb) { ... error names the buffer or image ... }
//   auto bundle = engine::AssetBundle::LoadFromMemory(*glb, registry, &error, "Fox");
//
// Every buffer becomes part of the one binary chunk (views re-pointed), every image a bufferView with its
// MIME type. Compressed meshes are decoded here, so bundles never carry them: KHR_draco_mesh_compression
// with Draco, EXT_meshopt_compression (and its filters) with meshoptimizer. URIs are read only from the
// model's folder and below: an absolute path or one that climbs out with ".." is refused, so a model file
// cannot make the packer read elsewhere. Thread safety: any thread (no shared state).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The packed .glb bytes, or nullopt with a reason naming the element in error. With nameWhenUnnamed,
// unnamed scenes get the names the importer would give them (see AssetBundle.h), written into the
// bundle so that the guide, which opens it without a file name, finds the same assets.
std::optional<std::string> PackModelFile(const std::filesystem::path& path, std::string* error = nullptr,
                                         const std::string& nameWhenUnnamed = {});

// The same from bytes already read; external URIs resolve against folder (none read when it is empty).
std::optional<std::string> PackModel(std::string_view bytes, const std::filesystem::path& folder,
                                     std::string* error = nullptr, const std::string& nameWhenUnnamed = {});

}  // namespace engine
