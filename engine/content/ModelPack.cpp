/*
 * Turns a glTF model, given as JSON text or as a .glb, into one .glb whose buffers, images and
 * compressed geometry lie in a single binary chunk. PackModelFile reads the file and hands it to
 * PackModel, which runs Pack and turns exceptions into an error text. The steps of Pack share the
 * JSON tree, edited in place, and bin, a byte string that only grows, so offsets already written
 * stay valid. The order matters: buffers are joined and views rebased first, then meshopt views
 * are decoded, then Draco primitives, then images are appended, and Glb writes the result.
 */
#include "engine/content/ModelPack.h"

#include <draco/compression/decode.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/io/Files.h"
#include "engine/json/Json.h"

namespace engine {

namespace {

// Carries the reason a model cannot be packed from the helpers up to PackModel, which hands its
// text to the caller. DecodeDraco also catches it on the way to put the attribute's label in
// front.
class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Gathers six bits per character and emits a byte whenever eight are waiting. For "TWFu", T (19)
// and W (22) give 1238 in twelve bits; shifting out the low four leaves 77, which is 'M', and four
// bits stay for the next byte. Both the standard and the URL alphabet are accepted.
std::string Base64Decode(std::string_view text, const std::string& what) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+' || c == '-') return 62;
        if (c == '/' || c == '_') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int have = 0;
    for (char c : text) {
        // Padding and line breaks carry no bits, so they are skipped wherever they stand. Bits
        // left over at the end that do not fill a byte are dropped.
        if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
        const int v = value(c);
        if (v < 0) throw PackError(what + ": the data URI is not base64");
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back(static_cast<char>((bits >> have) & 0xFF));
        }
    }
    return out;
}

// Replaces escapes such as %20 by the byte they stand for. A % too close to the end, as in "a%2",
// or followed by something that is not hex, as in "%zz", is kept as written.
std::string PercentDecode(std::string_view uri) {
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const std::string hex(uri.substr(i + 1, 2));
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            // strtol stops at the first character it cannot use, so reaching the end of the pair
            // proves that both characters were consumed.
            if (end == hex.c_str() + 2) {
                out.push_back(static_cast<char>(v));
                i += 2;
                continue;
            }
        }
        out.push_back(uri[i]);
    }
    return out;
}

// What ReadUri hands back. An empty mimeType means the source did not tell, and the image step in
// Pack then asks MimeTypeOf.
struct Resource {
    std::string bytes;
    std::string mimeType;  // from a data URI, when it says
};

// A URI's bytes: a data URI decoded, or a file inside folder.
Resource ReadUri(const std::string& uri, const std::filesystem::path& folder, const std::string& what) {
    // For "data:image/png;base64,AAAA" the header between "data:" and the comma is
    // "image/png;base64", and the part before its first semicolon becomes the MIME type. This
    // branch needs no folder, so embedded data works for models that have none.
    if (uri.rfind("data:", 0) == 0) {
        const std::size_t comma = uri.find(',');
        if (comma == std::string::npos) throw PackError(what + ": a data URI without data");
        const std::string header = uri.substr(5, comma - 5);
        if (header.find(";base64") == std::string::npos)
            throw PackError(what + ": only base64 data URIs are read");
        return {Base64Decode(std::string_view(uri).substr(comma + 1), what),
                header.substr(0, header.find(';'))};
    }
    if (uri.find("://") != std::string::npos) throw PackError(what + ": '" + uri + "' is not a local file");
    // The escapes are decoded before the path is checked, so that "%2E%2E/a.bin" is judged as
    // "../a.bin" and refused like it.
    const std::filesystem::path relative(PercentDecode(uri));
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        throw PackError(what + ": '" + uri + "' must name a file beside the model");
    // The path is tested part by part, so a file name that merely contains two dots, such as
    // "a..b.bin", passes. A ".." is refused even where the path would end up inside the folder
    // again, as in "x/../a.bin".
    for (const auto& part : relative) {
        if (part == "..") throw PackError(what + ": '" + uri + "' climbs out of the model's folder");
    }
    // An empty folder means the caller allows no external files. PackModelFile therefore passes
    // "." for a path without a parent.
    if (folder.empty()) throw PackError(what + ": '" + uri + "' is an external file");
    auto bytes = ReadFileBytes(folder / relative);
    if (!bytes) throw PackError(what + ": the file '" + uri + "' is missing beside the model");
    return {std::move(*bytes), {}};
}

// The leading bytes decide before the file extension does, so a PNG named .jpg is still reported
// as image/png. For WebP the four bytes between "RIFF" and "WEBP" hold a size and are not
// compared.
std::string MimeTypeOf(const std::string& uri, const std::string& bytes) {
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "image/jpeg";
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0)
        return "image/webp";
    const std::string ext = std::filesystem::path(uri).extension().string();
    if (ext == ".ktx2") return "image/ktx2";
    return "application/octet-stream";
}

// Pads to the next multiple of four, so 10 bytes become 12 and 12 stay 12. glTF wants chunks and
// the data in them on four-byte boundaries.
void Align(std::string& bin, char fill) {
    while (bin.size() % 4 != 0) bin.push_back(fill);
}

// The caller must have checked that four bytes exist at this position. memcpy is used because the
// position in the text need not be aligned for a 32-bit read.
std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Writes the 12-byte header, the JSON chunk and, when bin is not empty, the binary chunk. JSON is
// padded with spaces, which keep it valid, and binary data with zeros.
std::string Glb(const Json& gltf, const std::string& bin) {
    std::string json = gltf.dump();
    Align(json, ' ');
    std::string out = "glTF";
    auto put = [&out](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    std::string chunk = bin;
    Align(chunk, '\0');
    put(2);
    // The total counts the file header and the 8-byte header of each chunk. JSON of 21 bytes
    // padded to 24 and a bin of 10 padded to 12 give 12 + 8 + 24 + 8 + 12 = 64.
    put(static_cast<std::uint32_t>(12 + 8 + json.size() + (chunk.empty() ? 0 : 8 + chunk.size())));
    put(static_cast<std::uint32_t>(json.size()));
    out += "JSON";
    out += json;
    if (!chunk.empty()) {
        put(static_cast<std::uint32_t>(chunk.size()));
        // The length is given because the chunk type ends in a zero byte, which a plain C string
        // would lose, shifting everything after it.
        out += std::string("BIN\0", 4);
        out += chunk;
    }
    return out;
}

// Drops a decoded extension from extensionsUsed and extensionsRequired.
void Forget(Json& gltf, const char* extension) {
    // A reader may refuse a file whose extensionsRequired names something it does not support, so
    // the name has to go once the data is plain. A list left empty is erased, since glTF does not
    // allow empty arrays here.
    for (const char* list : {"extensionsUsed", "extensionsRequired"}) {
        if (!gltf.contains(list) || !gltf[list].is_array()) continue;
        Json kept = Json::array();
        for (const Json& name : gltf[list])
            if (name != extension) kept.push_back(name);
        if (kept.empty())
            gltf.erase(list);
        else
            gltf[list] = kept;
    }
}

// Reads a mandatory count, index or size. Negative numbers, fractions and texts are refused along
// with a missing key, so callers need to check just the upper bound.
std::size_t Number(const Json& object, const char* key, const std::string& what) {
    if (!object.contains(key) || !object[key].is_number_unsigned()) throw PackError(what + ": needs " + key);
    return object[key].get<std::size_t>();
}

// EXT_meshopt_compression: each compressed bufferView decoded with meshoptimizer into plain bytes.
void DecodeMeshopt(Json& gltf, std::string& bin, const std::vector<std::size_t>& offsets) {
    // offsets holds the start in bin of each source buffer, by buffer index. Decoded bytes are
    // appended to bin and the view is pointed at them; the compressed bytes stay where they are,
    // so other views keep their offsets.
    if (!gltf.contains("bufferViews")) return;
    bool any = false;
    for (std::size_t i = 0; i < gltf["bufferViews"].size(); ++i) {
        Json& view = gltf["bufferViews"][i];
        if (!view.contains("extensions") || !view["extensions"].contains("EXT_meshopt_compression")) continue;
        const std::string what = "bufferView " + std::to_string(i) + " (EXT_meshopt_compression)";
        const Json& ext = view["extensions"]["EXT_meshopt_compression"];
        const std::size_t buffer = Number(ext, "buffer", what), count = Number(ext, "count", what),
                          stride = Number(ext, "byteStride", what), length = Number(ext, "byteLength", what);
        const std::size_t offset = ext.contains("byteOffset") ? Number(ext, "byteOffset", what) : 0;
        if (buffer >= offsets.size()) throw PackError(what + ": no buffer " + std::to_string(buffer));
        // The extension has its own buffer and byteOffset, which Pack does not rebase as it does
        // the view's outer pair. If buffer 1 starts at 12 in bin, an extension byteOffset of 8
        // means byte 20.
        const std::size_t start = offsets[buffer] + offset;
        // start is tested first so that the subtraction cannot wrap below zero, and length is
        // compared with what remains instead of being added to start.
        if (start > bin.size() || length > bin.size() - start)
            throw PackError(what + ": runs past its buffer");
        // The zero test has to come before the division. The limit keeps the decoded size within
        // 2^28 bytes, which at a stride of 16 allows 16777216 elements, and it is checked before
        // out is allocated.
        if (stride == 0 || stride > 256 || count > (std::size_t{1} << 28) / stride)
            throw PackError(what + ": an impossible size");
        const std::string mode = ext.value("mode", "ATTRIBUTES"), filter = ext.value("filter", "NONE");
        std::string out(count * stride, '\0');
        // src points into bin, so the decoder writes to the separate string out, and bin may grow
        // only after decoding is done. Appending earlier could move the bytes still being read.
        const auto* src = reinterpret_cast<const unsigned char*>(bin.data() + start);
        int rc = -1;
        if (mode == "ATTRIBUTES") {
            rc = meshopt_decodeVertexBuffer(out.data(), count, stride, src, length);
        } else if (mode == "TRIANGLES" && (stride == 2 || stride == 4)) {
            rc = meshopt_decodeIndexBuffer(out.data(), count, stride, src, length);
        } else if (mode == "INDICES" && (stride == 2 || stride == 4)) {
            rc = meshopt_decodeIndexSequence(out.data(), count, stride, src, length);
        } else {
            throw PackError(what + ": unknown mode '" + mode + "'");
        }
        if (rc != 0) throw PackError(what + ": the compressed data does not decode");
        // Filters work in place on the decoded elements, so they run after the decoder has
        // succeeded. A known filter with a stride it does not support falls through to the error,
        // as an unknown one does.
        if (filter == "OCTAHEDRAL" && (stride == 4 || stride == 8)) {
            meshopt_decodeFilterOct(out.data(), count, stride);
        } else if (filter == "QUATERNION" && stride == 8) {
            meshopt_decodeFilterQuat(out.data(), count, stride);
        } else if (filter == "EXPONENTIAL" && stride % 4 == 0) {
            meshopt_decodeFilterExp(out.data(), count, stride);
        } else if (filter != "NONE") {
            throw PackError(what + ": filter '" + filter + "' does not fit a stride of " +
                            std::to_string(stride));
        }
        Align(bin, '\0');
        view["buffer"] = 0;
        view["byteOffset"] = bin.size();
        view["byteLength"] = out.size();
        view["byteStride"] = stride;
        // glTF allows a byteStride on vertex data but not on views that hold indices, so the one
        // just set is taken away for both index modes.
        if (mode != "ATTRIBUTES") view.erase("byteStride");
        view["extensions"].erase("EXT_meshopt_compression");
        if (view["extensions"].empty()) view.erase("extensions");
        bin += out;
        any = true;
    }
    if (any) Forget(gltf, "EXT_meshopt_compression");
}

// Writes one element per point, tightly packed. Draco may store a value once for several points,
// so mapped_index finds the value that belongs to each point; without it shared values would be
// missing and the order wrong.
template <typename T>
void AppendValues(const draco::PointAttribute& attribute, std::size_t points, int components,
                  std::string& bin) {
    std::vector<T> value(static_cast<std::size_t>(components));
    for (std::size_t p = 0; p < points; ++p) {
        const auto index = attribute.mapped_index(draco::PointIndex(static_cast<std::uint32_t>(p)));
        if (!attribute.ConvertValue<T>(index, static_cast<std::int8_t>(components), value.data()))
            throw PackError("a value does not convert");
        bin.append(reinterpret_cast<const char*>(value.data()), value.size() * sizeof(T));
    }
}

// Returns 0 for matrix types and for a missing or unknown type, which DecodeDraco reports as an
// error.
int ComponentsOf(const std::string& type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    return 0;
}

// KHR_draco_mesh_compression: each compressed primitive decoded with Draco into plain accessors.
void DecodeDraco(Json& gltf, std::string& bin) {
    // Every attribute named by the extension and the primitive's indices are written out as plain
    // data, and the existing accessors are redirected to it. Accessor indices therefore do not
    // change, and attributes outside the extension keep their accessors untouched.
    if (!gltf.contains("meshes") || !gltf["meshes"].is_array()) return;
    bool any = false;
    auto& accessors = gltf["accessors"];
    // Makes a view from start to the present end of bin and returns its index. Call it right after
    // appending the data and before anything else is appended, or the view would cover too much.
    auto newView = [&](std::size_t start) {
        gltf["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", start}, {"byteLength", bin.size() - start}});
        return gltf["bufferViews"].size() - 1;
    };
    for (std::size_t m = 0; m < gltf["meshes"].size(); ++m) {
        Json& mesh = gltf["meshes"][m];
        if (!mesh.contains("primitives") || !mesh["primitives"].is_array()) continue;
        for (std::size_t p = 0; p < mesh["primitives"].size(); ++p) {
            Json& prim = mesh["primitives"][p];
            if (!prim.contains("extensions") || !prim["extensions"].contains("KHR_draco_mesh_compression"))
                continue;
            const std::string what = "mesh " + std::to_string(m) + " primitive " + std::to_string(p) +
                                     " (KHR_draco_mesh_compression)";
            const Json& ext = prim["extensions"]["KHR_draco_mesh_compression"];
            const std::size_t viewIndex = Number(ext, "bufferView", what);
            if (!gltf.contains("bufferViews") || viewIndex >= gltf["bufferViews"].size())
                throw PackError(what + ": no bufferView " + std::to_string(viewIndex));
            // The view was already rebased by Pack, and decoded if it was meshopt data, so its
            // byteOffset counts from the start of bin. This reference must not be used after
            // newView, which adds to the same array and may move its elements.
            const Json& view = gltf["bufferViews"][viewIndex];
            const std::size_t start = view.value("byteOffset", std::size_t{0}),
                              length = Number(view, "byteLength", what);
            if (start > bin.size() || length > bin.size() - start)
                throw PackError(what + ": runs past its buffer");
            // The buffer refers to the bytes in bin without copying them, so nothing may be
            // appended to bin until the mesh is decoded.
            draco::DecoderBuffer buffer;
            buffer.Init(bin.data() + start, length);
            draco::Decoder decoder;
            auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
            if (!decoded.ok()) throw PackError(what + ": " + decoded.status().error_msg_string());
            const std::unique_ptr<draco::Mesh> dm = std::move(decoded).value();
            if (!dm) throw PackError(what + ": no mesh decoded");
            const std::size_t points = dm->num_points();
            if (!ext.contains("attributes") || !ext["attributes"].is_object())
                throw PackError(what + ": needs attributes");
            for (auto it = ext["attributes"].begin(); it != ext["attributes"].end(); ++it) {
                const std::string label = what + " " + it.key();
                if (!it->is_number_unsigned()) throw PackError(label + ": expected an attribute id");
                // The number in the extension is Draco's unique id of the attribute, not its
                // position in the mesh, hence the lookup by id.
                const draco::PointAttribute* attribute = dm->GetAttributeByUniqueId(it->get<std::uint32_t>());
                if (!attribute) throw PackError(label + ": no such attribute in the compressed data");
                if (!prim.contains("attributes") || !prim["attributes"].contains(it.key()))
                    throw PackError(label + ": the primitive has no accessor for it");
                const std::size_t a = Number(prim["attributes"], it.key().c_str(), label);
                if (a >= accessors.size()) throw PackError(label + ": no accessor " + std::to_string(a));
                Json& accessor = accessors[a];
                const int components = ComponentsOf(accessor.value("type", ""));
                if (components == 0) throw PackError(label + ": an accessor type Draco cannot fill");
                Align(bin, '\0');
                const std::size_t at = bin.size();
                try {
                    // Values are converted to the type the accessor declares, so its componentType
                    // stays true. A missing type or one not listed is written as float, and the
                    // accessor is then set to 5126 to match.
                    switch (accessor.value("componentType", 5126)) {
                        case 5120:
                            AppendValues<std::int8_t>(*attribute, points, components, bin);
                            break;
                        case 5121:
                            AppendValues<std::uint8_t>(*attribute, points, components, bin);
                            break;
                        case 5122:
                            AppendValues<std::int16_t>(*attribute, points, components, bin);
                            break;
                        case 5123:
                            AppendValues<std::uint16_t>(*attribute, points, components, bin);
                            break;
                        case 5125:
                            AppendValues<std::uint32_t>(*attribute, points, components, bin);
                            break;
                        default:
                            AppendValues<float>(*attribute, points, components, bin);
                            accessor["componentType"] = 5126;
                            break;
                    }
                } catch (const PackError& e) {
                    // AppendValues does not know which attribute it is writing, so the mesh,
                    // primitive and attribute are added here.
                    throw PackError(label + ": " + e.what());
                }
                accessor["bufferView"] = newView(at);
                accessor["count"] = points;
                // The new view begins exactly at this data, so an offset left from before would
                // shift the reads.
                accessor.erase("byteOffset");
            }
            if (prim.contains("indices")) {
                const std::size_t a = Number(prim, "indices", what);
                if (a >= accessors.size()) throw PackError(what + ": no accessor " + std::to_string(a));
                Align(bin, '\0');
                const std::size_t at = bin.size();
                // Indices are written as 32-bit values whatever type the accessor had, and the
                // accessor is changed to 5125 to agree. Two triangles give 6 indices in 24 bytes.
                for (draco::FaceIndex f(0); f < dm->num_faces(); ++f) {
                    for (int k = 0; k < 3; ++k) {
                        const std::uint32_t v = dm->face(f)[k].value();
                        bin.append(reinterpret_cast<const char*>(&v), 4);
                    }
                }
                Json& accessor = accessors[a];
                accessor["bufferView"] = newView(at);
                accessor["componentType"] = 5125;
                accessor["count"] = std::size_t{dm->num_faces()} * 3;
                accessor.erase("byteOffset");
            }
            prim["extensions"].erase("KHR_draco_mesh_compression");
            if (prim["extensions"].empty()) prim.erase("extensions");
            any = true;
        }
    }
    if (any) Forget(gltf, "KHR_draco_mesh_compression");
}

// Unnamed scenes named as the importer names them: the one root node's name, else the file's, unique.
void NameScenes(Json& gltf, const std::string& fallback) {
    // An empty fallback turns the whole step off, including the making of a scene for a model
    // without one.
    if (fallback.empty()) return;
    if (!gltf.contains("scenes") || !gltf["scenes"].is_array() || gltf["scenes"].empty()) {
        // No scene: the nodes nobody parents make one.
        if (!gltf.contains("nodes") || !gltf["nodes"].is_array() || gltf["nodes"].empty()) return;
        // Marks the nodes that appear in some children list; the rest are roots. With three nodes
        // where node 0 has children [2], the roots are 0 and 1. Child indices out of range are
        // passed over, and if no root is left, as in a cycle, no scene is made.
        std::vector<bool> child(gltf["nodes"].size(), false);
        for (const Json& node : gltf["nodes"])
            if (node.is_object() && node.contains("children") && node["children"].is_array())
                for (const Json& c : node["children"])
                    if (c.is_number_unsigned() && c.get<std::size_t>() < child.size())
                        child[c.get<std::size_t>()] = true;
        Json roots = Json::array();
        for (std::size_t n = 0; n < child.size(); ++n)
            if (!child[n]) roots.push_back(n);
        if (roots.empty()) return;
        gltf["scenes"] = Json::array({{{"nodes", roots}}});
        gltf["scene"] = 0;
    }
    // The names already given are collected before any are made up, so a later named scene keeps
    // its name. With an unnamed scene followed by "Hall" and a fallback of "Hall", the first
    // becomes "Hall 2".
    std::vector<std::string> taken;
    for (const Json& scene : gltf["scenes"])
        if (scene.is_object() && scene.contains("name") && scene["name"].is_string() &&
            !scene["name"].get<std::string>().empty())
            taken.push_back(scene["name"].get<std::string>());
    for (std::size_t i = 0; i < gltf["scenes"].size(); ++i) {
        Json& scene = gltf["scenes"][i];
        if (!scene.is_object() || (scene.contains("name") && scene["name"].is_string() &&
                                   !scene["name"].get<std::string>().empty()))
            continue;
        std::string name;
        if (scene.contains("nodes") && scene["nodes"].is_array() && scene["nodes"].size() == 1 &&
            scene["nodes"][0].is_number_unsigned() && gltf.contains("nodes")) {
            const std::size_t n = scene["nodes"][0].get<std::size_t>();
            if (n < gltf["nodes"].size() && gltf["nodes"][n].is_object())
                name = gltf["nodes"][n].value("name", std::string());
        }
        if (name.empty()) name = fallback;
        std::string unique = name;
        for (int k = 2; std::find(taken.begin(), taken.end(), unique) != taken.end(); ++k)
            unique = name + " " + std::to_string(k);
        taken.push_back(unique);
        scene["name"] = unique;
    }
}

std::string Pack(std::string_view bytes, const std::filesystem::path& folder,
                 const std::string& nameWhenUnnamed) {
    std::string_view jsonText = bytes;
    std::string_view glbBin;
    // Kept apart from glbBin because a binary chunk may be present yet empty, and buffer 0 may
    // still refer to it.
    bool hasGlbBin = false;
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "glTF") {
        // 20 bytes are the 12-byte file header and the 8-byte header of the JSON chunk: its length
        // at 12, its type at 16, its text from 20. Input that does not start with "glTF" is taken
        // as JSON text as a whole.
        if (bytes.size() < 20) throw PackError("the .glb header is cut short");
        const std::uint32_t length = Le32(bytes, 12);
        if (Le32(bytes, 16) != 0x4E4F534Au || length > bytes.size() - 20)
            throw PackError("the .glb's JSON chunk is missing or cut short");
        jsonText = bytes.substr(20, length);
        const std::size_t next = 20 + length;
        // A following chunk of another type, or fewer than 8 bytes after the JSON, counts as no
        // binary chunk. That becomes an error only if buffer 0 turns out to need one.
        if (next + 8 <= bytes.size() && Le32(bytes, next + 4) == 0x004E4942u) {
            const std::uint32_t binLength = Le32(bytes, next);
            if (binLength > bytes.size() - next - 8) throw PackError("the .glb's binary chunk is cut short");
            glbBin = bytes.substr(next + 8, binLength);
            hasGlbBin = true;
        }
    }
    // Depth is tested on the text before parsing, so JSON that JsonTooDeep objects to never
    // reaches ParseJson.
    if (auto deep = JsonTooDeep(jsonText)) throw PackError("the model's glTF JSON is " + *deep);
    std::string reason;
    auto parsed = ParseJson(jsonText, &reason);
    if (!parsed || !parsed->is_object()) throw PackError("the model's glTF JSON does not parse: " + reason);
    Json gltf = std::move(*parsed);
    NameScenes(gltf, nameWhenUnnamed);
    std::string bin;
    std::vector<std::size_t> offsets;
    if (gltf.contains("buffers")) {
        if (!gltf["buffers"].is_array()) throw PackError("buffers: expected an array");
        for (std::size_t i = 0; i < gltf["buffers"].size(); ++i) {
            const Json& buffer = gltf["buffers"][i];
            const std::string what = "buffer " + std::to_string(i);
            if (!buffer.is_object()) throw PackError(what + ": expected an object");
            Align(bin, '\0');
            // An entry is pushed for each buffer before its bytes are looked for, even for a
            // fallback buffer that adds none, so that offsets stays indexed by buffer number.
            offsets.push_back(bin.size());
            if (buffer.contains("uri")) {
                if (!buffer["uri"].is_string()) throw PackError(what + ": uri must be a text");
                const Resource r = ReadUri(buffer["uri"].get<std::string>(), folder, what);
                const auto declared = buffer.value("byteLength", std::uint64_t{0});
                // A source longer than declared is accepted and joined whole; the next offset is
                // taken from the real size of bin, so the extra bytes do no harm to later buffers.
                if (r.bytes.size() < declared)
                    throw PackError(what + ": its file holds " + std::to_string(r.bytes.size()) +
                                    " bytes, fewer than the " + std::to_string(declared) + " it declares");
                bin += r.bytes;
            } else if (i == 0 && hasGlbBin) {
                bin += glbBin;
            } else if (buffer.contains("extensions") &&
                       buffer["extensions"].contains("EXT_meshopt_compression")) {
                // A fallback buffer: its views are all compressed, and decoded below.
            } else {
                throw PackError(what + ": no uri and no binary chunk to take its bytes from");
            }
        }
    }
    if (gltf.contains("bufferViews")) {
        if (!gltf["bufferViews"].is_array()) throw PackError("bufferViews: expected an array");
        for (std::size_t i = 0; i < gltf["bufferViews"].size(); ++i) {
            Json& view = gltf["bufferViews"][i];
            const std::string what = "bufferView " + std::to_string(i);
            if (!view.is_object() || !view.contains("buffer") || !view["buffer"].is_number_unsigned())
                throw PackError(what + ": needs a buffer");
            const auto b = view["buffer"].get<std::size_t>();
            if (b >= offsets.size()) throw PackError(what + ": no buffer " + std::to_string(b));
            // All views now lie in the one joined buffer. If buffer 0 has 10 bytes, buffer 1
            // starts at 12 after padding, and a view at 8 in buffer 1 moves to 20.
            view["buffer"] = 0;
            view["byteOffset"] = view.value("byteOffset", std::uint64_t{0}) + offsets[b];
        }
    }
    // Meshopt goes first because a Draco primitive finds its data through a bufferView, which must
    // hold plain bytes by then.
    DecodeMeshopt(gltf, bin, offsets);
    DecodeDraco(gltf, bin);
    if (gltf.contains("images") && gltf["images"].is_array()) {
        for (std::size_t i = 0; i < gltf["images"].size(); ++i) {
            Json& image = gltf["images"][i];
            const std::string what = "image " + std::to_string(i);
            // An image without a uri already refers to a bufferView, which was rebased above with
            // the others.
            if (!image.is_object() || !image.contains("uri")) continue;
            if (!image["uri"].is_string()) throw PackError(what + ": uri must be a text");
            const std::string uri = image["uri"].get<std::string>();
            Resource r = ReadUri(uri, folder, what);
            Align(bin, '\0');
            if (!gltf.contains("bufferViews")) gltf["bufferViews"] = Json::array();
            gltf["bufferViews"].push_back(
                {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", r.bytes.size()}});
            // glTF lets an image have either a uri or a bufferView, not both, and asks for a
            // mimeType with a bufferView, so the three are changed together.
            image.erase("uri");
            image["bufferView"] = gltf["bufferViews"].size() - 1;
            image["mimeType"] = r.mimeType.empty() ? MimeTypeOf(uri, r.bytes) : r.mimeType;
            bin += r.bytes;
        }
    }
    if (!bin.empty() || gltf.contains("buffers")) {
        // bin is padded before its size is written, so byteLength equals the length of the chunk
        // Glb writes.
        Align(bin, '\0');
        gltf["buffers"] = Json::array({{{"byteLength", bin.size()}}});
    }
    return Glb(gltf, bin);
}

}  // namespace

// Catching std::exception covers the JSON library's type errors as well as PackError, so a field
// of an unexpected type ends as an error text too. error may be null and is left untouched on
// success.
std::optional<std::string> PackModel(std::string_view bytes, const std::filesystem::path& folder,
                                     std::string* error, const std::string& nameWhenUnnamed) {
    try {
        if (bytes.empty()) throw PackError("the model file is empty");
        return Pack(bytes, folder, nameWhenUnnamed);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// Files that the model names are looked up in the folder of path. A failed read is reported here,
// while an empty file gets its message from PackModel.
std::optional<std::string> PackModelFile(const std::filesystem::path& path, std::string* error,
                                         const std::string& nameWhenUnnamed) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return PackModel(*bytes, path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path(),
                     error, nameWhenUnnamed);
}

}  // namespace engine
