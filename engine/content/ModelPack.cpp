#include "engine/content/ModelPack.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/io/Files.h"
#include "engine/json/Json.h"

namespace engine {

namespace {

class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

std::string PercentDecode(std::string_view uri) {
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const std::string hex(uri.substr(i + 1, 2));
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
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

struct Resource {
    std::string bytes;
    std::string mimeType;  // from a data URI, when it says
};

// A URI's bytes: a data URI decoded, or a file inside folder.
Resource ReadUri(const std::string& uri, const std::filesystem::path& folder, const std::string& what) {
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
    const std::filesystem::path relative(PercentDecode(uri));
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        throw PackError(what + ": '" + uri + "' must name a file beside the model");
    for (const auto& part : relative) {
        if (part == "..") throw PackError(what + ": '" + uri + "' climbs out of the model's folder");
    }
    if (folder.empty()) throw PackError(what + ": '" + uri + "' is an external file");
    auto bytes = ReadFileBytes(folder / relative);
    if (!bytes) throw PackError(what + ": the file '" + uri + "' is missing beside the model");
    return {std::move(*bytes), {}};
}

std::string MimeTypeOf(const std::string& uri, const std::string& bytes) {
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "image/jpeg";
    if (bytes.size() >= 12 && bytes.compare(0, 4, "RIFF") == 0 && bytes.compare(8, 4, "WEBP") == 0)
        return "image/webp";
    const std::string ext = std::filesystem::path(uri).extension().string();
    if (ext == ".ktx2") return "image/ktx2";
    return "application/octet-stream";
}

void Align(std::string& bin, char fill) {
    while (bin.size() % 4 != 0) bin.push_back(fill);
}

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::string Glb(const Json& gltf, const std::string& bin) {
    std::string json = gltf.dump();
    Align(json, ' ');
    std::string out = "glTF";
    auto put = [&out](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    std::string chunk = bin;
    Align(chunk, '\0');
    put(2);
    put(static_cast<std::uint32_t>(12 + 8 + json.size() + (chunk.empty() ? 0 : 8 + chunk.size())));
    put(static_cast<std::uint32_t>(json.size()));
    out += "JSON";
    out += json;
    if (!chunk.empty()) {
        put(static_cast<std::uint32_t>(chunk.size()));
        out += std::string("BIN\0", 4);
        out += chunk;
    }
    return out;
}

std::string Pack(std::string_view bytes, const std::filesystem::path& folder) {
    std::string_view jsonText = bytes;
    std::string_view glbBin;
    bool hasGlbBin = false;
    if (bytes.size() >= 4 && bytes.substr(0, 4) == "glTF") {
        if (bytes.size() < 20) throw PackError("the .glb header is cut short");
        const std::uint32_t length = Le32(bytes, 12);
        if (Le32(bytes, 16) != 0x4E4F534Au || length > bytes.size() - 20)
            throw PackError("the .glb's JSON chunk is missing or cut short");
        jsonText = bytes.substr(20, length);
        const std::size_t next = 20 + length;
        if (next + 8 <= bytes.size() && Le32(bytes, next + 4) == 0x004E4942u) {
            const std::uint32_t binLength = Le32(bytes, next);
            if (binLength > bytes.size() - next - 8) throw PackError("the .glb's binary chunk is cut short");
            glbBin = bytes.substr(next + 8, binLength);
            hasGlbBin = true;
        }
    }
    if (auto deep = JsonTooDeep(jsonText)) throw PackError("the model's glTF JSON is " + *deep);
    std::string reason;
    auto parsed = ParseJson(jsonText, &reason);
    if (!parsed || !parsed->is_object()) throw PackError("the model's glTF JSON does not parse: " + reason);
    Json gltf = std::move(*parsed);
    if (gltf.contains("extensionsRequired") && gltf["extensionsRequired"].is_array()) {
        for (const Json& name : gltf["extensionsRequired"]) {
            if (name == "KHR_draco_mesh_compression" || name == "EXT_meshopt_compression")
                throw PackError("the meshes are compressed (" + name.get<std::string>() +
                                "), which bundles do not decode: export the model without mesh compression");
        }
    }

    std::string bin;
    std::vector<std::size_t> offsets;
    if (gltf.contains("buffers")) {
        if (!gltf["buffers"].is_array()) throw PackError("buffers: expected an array");
        for (std::size_t i = 0; i < gltf["buffers"].size(); ++i) {
            const Json& buffer = gltf["buffers"][i];
            const std::string what = "buffer " + std::to_string(i);
            if (!buffer.is_object()) throw PackError(what + ": expected an object");
            Align(bin, '\0');
            offsets.push_back(bin.size());
            if (buffer.contains("uri")) {
                if (!buffer["uri"].is_string()) throw PackError(what + ": uri must be a text");
                const Resource r = ReadUri(buffer["uri"].get<std::string>(), folder, what);
                const auto declared = buffer.value("byteLength", std::uint64_t{0});
                if (r.bytes.size() < declared)
                    throw PackError(what + ": its file holds " + std::to_string(r.bytes.size()) +
                                    " bytes, fewer than the " + std::to_string(declared) + " it declares");
                bin += r.bytes;
            } else if (i == 0 && hasGlbBin) {
                bin += glbBin;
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
            view["buffer"] = 0;
            view["byteOffset"] = view.value("byteOffset", std::uint64_t{0}) + offsets[b];
        }
    }
    if (gltf.contains("images") && gltf["images"].is_array()) {
        for (std::size_t i = 0; i < gltf["images"].size(); ++i) {
            Json& image = gltf["images"][i];
            const std::string what = "image " + std::to_string(i);
            if (!image.is_object() || !image.contains("uri")) continue;
            if (!image["uri"].is_string()) throw PackError(what + ": uri must be a text");
            const std::string uri = image["uri"].get<std::string>();
            Resource r = ReadUri(uri, folder, what);
            Align(bin, '\0');
            if (!gltf.contains("bufferViews")) gltf["bufferViews"] = Json::array();
            gltf["bufferViews"].push_back(
                {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", r.bytes.size()}});
            image.erase("uri");
            image["bufferView"] = gltf["bufferViews"].size() - 1;
            image["mimeType"] = r.mimeType.empty() ? MimeTypeOf(uri, r.bytes) : r.mimeType;
            bin += r.bytes;
        }
    }
    if (!bin.empty() || gltf.contains("buffers")) {
        Align(bin, '\0');
        gltf["buffers"] = Json::array({{{"byteLength", bin.size()}}});
    }
    return Glb(gltf, bin);
}

}  // namespace

std::optional<std::string> PackModel(std::string_view bytes, const std::filesystem::path& folder,
                                     std::string* error) {
    try {
        if (bytes.empty()) throw PackError("the model file is empty");
        return Pack(bytes, folder);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::optional<std::string> PackModelFile(const std::filesystem::path& path, std::string* error) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        if (error) *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return PackModel(*bytes, path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path(),
                     error);
}

}  // namespace engine
