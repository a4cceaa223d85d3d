// The bundle importer: glTF binary -> assets -> detached template trees (format in AssetBundle.h).
//
// Sections: tinygltf set-up, accessor reading, assets (images, materials, meshes, clips, controllers),
// scene trees, AssetBundle.

#include "engine/content/AssetBundle.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/SkinnedMeshRenderer.h"

namespace engine {

// The parsed JSON, and the GLB's binary chunk left where it lies when tinygltf was not given it to copy.
struct GlbModel : tinygltf::Model {
    std::string_view binChunk;  // buffer 0's bytes when set
};

namespace {

// Thrown by the accessor helpers and the importer for bad input, with a message that names the
// item at fault. LoadFromMemory catches it as a std::exception and turns it into the caller's
// error text and a null bundle, so no half-read bundle gets out.
class BundleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- tinygltf set-up -------------------------------------------------------------------------------

// Keeps the encoded bytes; Texture2D decodes them, so a bad image is a reason and not a crash in stb.
// An image in a bufferView is left for the importer to read with its range checked: tinygltf hands over
// the view's bytes without checking that the view lies inside its buffer.
bool KeepImageBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                    const unsigned char* bytes, int size, void*) {
    // An image that came as a data uri has no bufferView to go back to, so its bytes are copied
    // now. ReadImages makes the same choice the other way round: from the view when there is one,
    // from this vector otherwise.
    if (image->bufferView < 0) image->image.assign(bytes, bytes + size);
    // Marks the stored bytes as still encoded, so nobody takes them for decoded pixels. Returning
    // true afterwards lets the load go on; whether the image can be decoded is decided later in
    // ReadImages.
    image->as_is = true;
    return true;
}

// A bundle is self-contained: uris that name files are refused instead of read.
// "Exists", so tinygltf asks NoRead, whose refusal says why.
bool NoFileExists(const std::string&, void*) {
    return true;
}
// Hands the path back unchanged, so the refusal in NoRead quotes the uri as the file wrote it.
std::string NoExpand(const std::string& path, void*) {
    return path;
}
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    // Appends rather than assigns, because the loader gathers several messages in one string. The
    // newline separates them, and Trimmed takes off the last one before the text reaches the
    // caller.
    if (err) *err += "external file '" + path + "' is not allowed in a bundle\n";
    return false;
}
bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "bundles write no files\n";
    return false;
}

// Takes newlines and spaces off the end only; those between messages stay, so a loader error of
// two lines is still two lines.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Turns an item's stored extras text into JSON. An item without extras gives a null value, which
// callers test with is_null or is_object, while text that does not parse throws, so absent and
// broken extras are told apart. what goes in front of the reason in the message.
Json ExtrasOf(const std::string& jsonText, const std::string& what) {
    if (jsonText.empty()) return Json();
    std::string reason;
    auto parsed = ParseJson(jsonText, &reason);
    if (!parsed) throw BundleError(what + ": extras are not JSON: " + reason);
    return *parsed;
}

// Linear light -> the sRGB encoding colour properties take (alpha as is; HDR values past 1 follow the
// same curve).
float SrgbComponent(float v) {
    // The straight part of the curve near black: 0.002 gives 0.02584. The max turns a negative
    // input into 0, which also keeps negative numbers away from the pow below, where a fractional
    // power of one would be NaN.
    if (v <= 0.0031308f) return std::max(0.0f, v * 12.92f);
    // The power part of the curve: linear 0.5 gives about 0.735 and 1 gives 1. There is no upper
    // clamp, so an emission of 2 comes out near 1.353 and keeps its extra brightness.
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}
Color SrgbOf(const Color& c) {
    return Color(SrgbComponent(c.r), SrgbComponent(c.g), SrgbComponent(c.b), c.a);
}

// Extensions as JSON (null when absent).
Json JsonOf(const std::string& jsonText, const std::string& what) {
    if (jsonText.empty()) return Json();
    std::string reason;
    auto parsed = ParseJson(jsonText, &reason);
    if (!parsed) throw BundleError(what + ": extensions are not JSON: " + reason);
    return *parsed;
}

// ---- the GLB's binary chunk -------------------------------------------------------------------------

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
    // Copied with memcpy since the offset need not be aligned in the caller's bytes. There is no
    // range check here: the caller must know that at + 4 lies inside bytes, which GlbWithoutBinary
    // makes sure of before each call.
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);  // GLB is little-endian, like every target
    return v;
}

// The span of the root object's "buffers" value in json; empty when absent, given twice or unreadable.
std::string_view TopLevelBuffers(std::string_view json) {
    std::string_view found;
    // Number of brackets and braces open at i. The root object's own keys are met at depth 1, so a
    // "buffers" key nested inside extras or an extension is passed over.
    std::size_t depth = 0;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            // Moves i on to the closing quote, so brackets inside a string do not count towards
            // depth. A backslash skips two characters, which keeps an escaped quote from ending
            // the string early.
            const std::size_t start = ++i;
            while (i < json.size() && json[i] != '"') i += json[i] == '\\' ? 2 : 1;
            // The string never closes, so the text is not JSON. Giving up here leaves the whole
            // bundle to tinygltf and its own error message.
            if (i >= json.size()) return {};
            // Compares the raw text between the quotes. The same word can also be a string value,
            // which is why a colon must follow before it is taken as a key.
            if (depth != 1 || json.substr(start, i - start) != "buffers") continue;
            std::size_t j = i + 1;
            while (j < json.size() && std::isspace(static_cast<unsigned char>(json[j]))) ++j;
            if (j >= json.size() || json[j] != ':') continue;
            ++j;
            while (j < json.size() && std::isspace(static_cast<unsigned char>(json[j]))) ++j;
            // A value that is not an array, or a second "buffers" key, gives an empty result. With
            // two keys it would be unclear which one a parser keeps, and GlbWithoutBinary must
            // replace exactly the one that counts.
            if (j >= json.size() || json[j] != '[' || !found.empty()) return {};
            // Its end: the bracket that closes it, strings skipped.
            std::size_t inner = 0, k = j;
            // The scan starts on the opening bracket itself, so inner is 1 after the first step
            // and returns to 0 at its partner. For [{"a":[1]}] it runs 1, 2, 3, 2, 1, 0.
            for (; k < json.size(); ++k) {
                if (json[k] == '"') {
                    for (++k; k < json.size() && json[k] != '"';) k += json[k] == '\\' ? 2 : 1;
                } else if (json[k] == '[' || json[k] == '{') {
                    ++inner;
                } else if ((json[k] == ']' || json[k] == '}') && --inner == 0) {
                    break;
                }
            }
            if (k >= json.size()) return {};
            // The span includes both brackets. i then jumps to the closing one, so the outer loop
            // goes on behind the array with depth unchanged, since the opening bracket was never
            // counted in it.
            found = json.substr(j, k + 1 - j);
            i = k;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    // Reached after the whole text was read, so that a repeated key further on has been noticed.
    // The view points into json, which lets the caller work out the span's offset by subtracting
    // pointers.
    return found;
}

// A stand-in for a well-formed GLB whose one buffer is its binary chunk: the same JSON with that buffer
// 4 bytes long, and a 4-byte chunk, so tinygltf neither zero-fills nor copies megabytes the importer then
// reads in place (binChunk). Empty for anything else: tinygltf then reads the bundle itself and gives its
// own reasons.
// Images in views still get a pointer into the stand-in, which KeepImageBytes never reads.
std::string GlbWithoutBinary(std::string_view bytes, std::string_view& binChunk) {
    // The fixed part of a GLB: 12 bytes of header, then an 8-byte chunk header, so the JSON text
    // starts at byte 20. Fewer than 20 bytes would make the reads at offsets 8, 12 and 16 run off
    // the end.
    if (bytes.size() < 20 || bytes.substr(0, 4) != "glTF") return {};
    const std::uint64_t length = Le32(bytes, 8);
    // Kept in 64 bits, so a chunk length near the 32-bit limit cannot wrap round and pass the
    // comparisons below. A JSON chunk of 100 bytes gives 120.
    const std::uint64_t jsonEnd = 20ull + Le32(bytes, 12);
    // The declared length must fit the bytes at hand, and after the JSON there must be room for
    // the second chunk's 8-byte header and at least 4 bytes of data, hence the 12. Only after this
    // test may the binary chunk's header be read at jsonEnd.
    if (length > bytes.size() || Le32(bytes, 16) != 0x4E4F534A || jsonEnd == 20 || jsonEnd % 4 != 0 ||
        jsonEnd + 12 > length)
        return {};
    // The binary chunk's length sits at jsonEnd, its tag 4 bytes on and its data 8 bytes on. With
    // a JSON chunk of 100 bytes these are offsets 120, 124 and 128.
    const std::uint64_t binLength = Le32(bytes, jsonEnd);
    if (binLength < 4 || binLength % 4 != 0 || jsonEnd + 8 + binLength > length ||
        Le32(bytes, jsonEnd + 4) != 0x004E4942)
        return {};
    const std::string_view json = bytes.substr(20, jsonEnd - 20);
    const std::string_view buffers = TopLevelBuffers(json);
    if (buffers.empty()) return {};
    std::uint64_t byteLength = 0;
    try {
        const Json parsed = Json::parse(buffers.begin(), buffers.end());
        // Exactly one buffer with byteLength as its sole member. A uri, a name or extras on it
        // means the buffer is more than the plain chunk, and replacing the text would lose that,
        // so such files take the ordinary road.
        if (!parsed.is_array() || parsed.size() != 1 || !parsed[0].is_object() || parsed[0].size() != 1 ||
            !parsed[0].contains("byteLength") || !parsed[0]["byteLength"].is_number_unsigned())
            return {};
        byteLength = parsed[0]["byteLength"].get<std::uint64_t>();
    } catch (const JsonError&) {
        return {};
    }
    constexpr std::string_view kStandIn = R"([{"byteLength":4}])";
    if (byteLength == 0 || byteLength > binLength || buffers.size() < kStandIn.size()) return {};
    std::string glb;
    glb.reserve(static_cast<std::size_t>(jsonEnd) + 12);
    glb.append(bytes.substr(0, static_cast<std::size_t>(jsonEnd)));
    const std::size_t at = 20 + static_cast<std::size_t>(buffers.data() - json.data());
    glb.replace(at, buffers.size(),
                std::string(kStandIn) + std::string(buffers.size() - kStandIn.size(), ' '));
    const std::uint32_t standInLength = 4, binTag = 0x004E4942;
    // The new file's whole size: everything up to jsonEnd, 8 bytes of chunk header and 4 bytes of
    // data. The old total is still in the copied header, so it is overwritten at offset 8.
    const auto total = static_cast<std::uint32_t>(jsonEnd + 12);
    std::memcpy(glb.data() + 8, &total, 4);
    glb.append(reinterpret_cast<const char*>(&standInLength), 4);
    glb.append(reinterpret_cast<const char*>(&binTag), 4);
    glb.append(4, '\0');
    // Cut to byteLength rather than to the chunk's padded length, so a bufferView that reaches
    // into the padding is refused as outside its buffer. The view points into the caller's bytes,
    // not into glb.
    binChunk = bytes.substr(static_cast<std::size_t>(jsonEnd) + 8, static_cast<std::size_t>(byteLength));
    return glb;
}

// ---- accessor reading ------------------------------------------------------------------------------

struct AccessorView {
    // Points at the accessor's first element, its byteOffset already added. Like the binary chunk
    // it points into, it is borrowed and holds only while the bundle is being read.
    const unsigned char* data = nullptr;  // null: all zeros (no bufferView)
    std::size_t count = 0;
    // Bytes from one element to the next: the bufferView's byteStride for interleaved data,
    // otherwise the size of an element. It is set even when data is null.
    std::size_t stride = 0;
    int componentType = 0;
};

// Bytes of one component; 0 for a type it does not know. ViewOf refuses types outside its caller's
// list before it asks, so the 0 is not used as a stride there.
std::size_t ComponentSize(int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return 1;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return 2;
        case TINYGLTF_COMPONENT_TYPE_INT:
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
            return 4;
        default:
            return 0;
    }
}

// The bytes of a bufferView, checked to lie inside its buffer.
std::string_view BufferViewBytes(const GlbModel& model, int index, const std::string& label) {
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number. glTF's "not given" arrives as -1 and is refused here too.
    if (index < 0 || static_cast<std::size_t>(index) >= model.bufferViews.size())
        throw BundleError(label + ": no bufferView " + std::to_string(index));
    const tinygltf::BufferView& bv = model.bufferViews[static_cast<std::size_t>(index)];
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= model.buffers.size())
        throw BundleError(label + ": no buffer " + std::to_string(bv.buffer));
    const std::string_view buffer =
        bv.buffer == 0 && model.binChunk.data()
            ? model.binChunk
            : std::string_view(reinterpret_cast<const char*>(
                                   model.buffers[static_cast<std::size_t>(bv.buffer)].data.data()),
                               model.buffers[static_cast<std::size_t>(bv.buffer)].data.size());
    // Written as a subtraction after the offset is known to fit, so that offset + length cannot
    // overflow. With a buffer of 100 and an offset of 90, a length of 10 passes and 11 throws.
    if (bv.byteOffset > buffer.size() || bv.byteLength > buffer.size() - bv.byteOffset)
        throw BundleError(label + ": bufferView outside its buffer");
    return buffer.substr(bv.byteOffset, bv.byteLength);
}

// Checks one accessor against what the caller can take and gives its bytes as a pointer, count and
// stride. Everything the reading loops rely on is settled here, so they need no range tests of
// their own. Sparse substitutions are not looked at: callers either apply them, as ReadAccessor
// does, or send sparse accessors elsewhere first.
AccessorView ViewOf(const GlbModel& model, int index, int type, std::initializer_list<int> componentTypes,
                    const std::string& what) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
        throw BundleError(what + ": no accessor " + std::to_string(index));
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    const std::string label = what + " (accessor " + std::to_string(index) + ")";
    if (a.type != type) throw BundleError(label + ": wrong element type");
    bool typeOk = false;
    for (int c : componentTypes) typeOk = typeOk || c == a.componentType;
    if (!typeOk) throw BundleError(label + ": unsupported component type " + std::to_string(a.componentType));
    // At most 2^26 elements, 67108864. An accessor without a bufferView has no bytes to limit its
    // count, so without this a few characters of JSON could ask for any amount of memory.
    // FlippedTriangles also counts on vertex numbers staying this small.
    if (a.count > (std::size_t{1} << 26)) throw BundleError(label + ": too many elements");
    const std::size_t elementSize =
        ComponentSize(a.componentType) * static_cast<std::size_t>(tinygltf::GetNumComponentsInType(type));
    AccessorView view;
    view.count = a.count;
    view.componentType = a.componentType;
    view.stride = elementSize;
    // glTF allows an accessor with no bufferView, which stands for zeros. data stays null, and
    // each caller has to handle that before reading.
    if (a.bufferView < 0) return view;
    const std::string_view bytes = BufferViewBytes(model, a.bufferView, label);
    const tinygltf::BufferView& bv = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (bv.byteStride != 0) {
        // With a shorter stride the elements would overlap, and the size sum below would no longer
        // cover what is read.
        if (bv.byteStride < elementSize) throw BundleError(label + ": stride shorter than an element");
        view.stride = bv.byteStride;
    }
    if (a.count > 0) {
        // The last element needs its own size but no padding after it. Three VEC3 floats at offset
        // 4 with stride 16 need 4 + 32 + 12 = 48 bytes. byteOffset is also tested by itself, since
        // a huge one could wrap this sum round to a small number.
        const std::size_t need = a.byteOffset + view.stride * (a.count - 1) + elementSize;
        if (a.byteOffset > bv.byteLength || need > bv.byteLength)
            throw BundleError(label + ": data runs past its bufferView");
    }
    view.data = reinterpret_cast<const unsigned char*>(bytes.data()) + a.byteOffset;
    return view;
}

// Signed 32-bit integers are missing on purpose of the format: glTF has no such accessor type, and
// FloatComponent would read one as a float.
constexpr std::initializer_list<int> kAnyComponent = {
    TINYGLTF_COMPONENT_TYPE_BYTE,         TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
    TINYGLTF_COMPONENT_TYPE_SHORT,        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
    TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_COMPONENT_TYPE_FLOAT};
constexpr std::initializer_list<int> kIndexComponent = {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT};

// Reads a value from an address that may not be aligned for T; a cast and dereference would be
// undefined there.
template <typename T>
T Load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One component as a float; normalized integers map to [0, 1] or [-1, 1] as glTF says.
float FloatComponent(const unsigned char* p, int componentType, bool normalized) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            const float v = Load<std::int8_t>(p);
            // The signed types have one more negative step than positive ones: -128 / 127 is about
            // -1.008, so the max brings it back to -1. The 16-bit case below does the same with
            // -32768.
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
            const float v = Load<std::uint8_t>(p);
            return normalized ? v / 255.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            const float v = Load<std::int16_t>(p);
            return normalized ? std::max(v / 32767.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            const float v = Load<std::uint16_t>(p);
            return normalized ? v / 65535.0f : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            return static_cast<float>(Load<std::uint32_t>(p));
        default:
            // Reached for floats. The component type has been through ViewOf's list by then, so
            // nothing unknown is read as a float by accident.
            return Load<float>(p);
    }
}

// Widens an index to 32 bits. The default branch stands for UNSIGNED_INT, so the caller must have
// ruled out the other types: kIndexComponent does it for index accessors, and an explicit test
// does it for sparse indices.
std::uint32_t IndexComponent(const unsigned char* p, int componentType) {
    switch (componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return Load<std::uint8_t>(p);
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            return Load<std::uint16_t>(p);
        default:
            return Load<std::uint32_t>(p);
    }
}

// Every element of an accessor, component by component (count x components), whatever its component
// type and with its sparse substitutions applied: the slow road for what the fast paths do not take.
template <typename Out, typename Convert>
std::vector<Out> ReadAccessor(const GlbModel& model, int index, int type,
                              std::initializer_list<int> componentTypes, const std::string& what,
                              Convert convert) {
    const AccessorView view = ViewOf(model, index, type, componentTypes, what);
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    const std::string label = what + " (accessor " + std::to_string(index) + ")";
    const auto n = static_cast<std::size_t>(tinygltf::GetNumComponentsInType(type));
    const std::size_t size = ComponentSize(a.componentType);
    // Starts as zeros, which is already the answer for an accessor without a bufferView and the
    // base that sparse values are laid over. Two VEC3 elements make six entries, with element 1's
    // y at place 4.
    std::vector<Out> out(view.count * n, Out{});
    if (view.data) {
        for (std::size_t i = 0; i < view.count; ++i)
            for (std::size_t c = 0; c < n; ++c)
                out[i * n + c] = convert(view.data + i * view.stride + c * size);
    }
    if (a.sparse.isSparse) {
        // The format wants no more substitutions than elements. Together with ViewOf's limit on
        // the count this also keeps the byte sums below far from overflowing.
        if (a.sparse.count < 0 || static_cast<std::size_t>(a.sparse.count) > view.count)
            throw BundleError(label + ": more sparse values than elements");
        const auto count = static_cast<std::size_t>(a.sparse.count);
        const int indexType = a.sparse.indices.componentType;
        if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
            indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            throw BundleError(label + ": sparse indices of component type " + std::to_string(indexType));
        const std::string_view indices =
            BufferViewBytes(model, a.sparse.indices.bufferView, label + " sparse indices");
        const std::string_view values =
            BufferViewBytes(model, a.sparse.values.bufferView, label + " sparse values");
        const std::size_t indexSize = ComponentSize(indexType);
        // A negative offset is taken as 0. The range tests that follow use the same form as
        // BufferViewBytes: the offset first, then the size against what remains.
        const auto indexOffset = static_cast<std::size_t>(std::max(0, a.sparse.indices.byteOffset));
        const auto valueOffset = static_cast<std::size_t>(std::max(0, a.sparse.values.byteOffset));
        if (indexOffset > indices.size() || count * indexSize > indices.size() - indexOffset)
            throw BundleError(label + ": sparse indices run past their bufferView");
        if (valueOffset > values.size() || count * n * size > values.size() - valueOffset)
            throw BundleError(label + ": sparse values run past their bufferView");
        const auto* ip = reinterpret_cast<const unsigned char*>(indices.data()) + indexOffset;
        const auto* vp = reinterpret_cast<const unsigned char*>(values.data()) + valueOffset;
        for (std::size_t k = 0; k < count; ++k) {
            // Sparse indices and values are tightly packed, so both advance by their own size and
            // not by the accessor's stride. The values have the accessor's component type and go
            // through the same convert as the base data.
            const std::uint32_t at = IndexComponent(ip + k * indexSize, indexType);
            // The index comes from the file's bytes, so it is checked before it is used to write
            // into out.
            if (at >= view.count)
                throw BundleError(label + ": sparse index " + std::to_string(at) + " past the " +
                                  std::to_string(view.count) + " elements");
            for (std::size_t c = 0; c < n; ++c) out[at * n + c] = convert(vp + (k * n + c) * size);
        }
    }
    // Checked once over the final result, so base data and sparse values are both covered. Index
    // reads compile without this loop, as integers have no NaN.
    if constexpr (std::is_floating_point_v<Out>) {
        for (const Out v : out)
            if (!std::isfinite(v)) throw BundleError(label + ": a value is not a finite number");
    }
    return out;
}

std::vector<float> ReadFloats(const GlbModel& model, int index, int type, const std::string& what,
                              std::initializer_list<int> componentTypes = kAnyComponent) {
    // The component type and the normalized flag are read from the accessor before ViewOf gets to
    // check the index, so the same test is needed here first. ReadIndices repeats it for the same
    // reason.
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
        throw BundleError(what + ": no accessor " + std::to_string(index));
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    return ReadAccessor<float>(model, index, type, componentTypes, what,
                               [ct = a.componentType, norm = a.normalized](const unsigned char* p) {
                                   return FloatComponent(p, ct, norm);
                               });
}

std::vector<std::uint32_t> ReadIndices(const GlbModel& model, int index, const std::string& what) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
        throw BundleError(what + ": no accessor " + std::to_string(index));
    const int ct = model.accessors[static_cast<std::size_t>(index)].componentType;
    return ReadAccessor<std::uint32_t>(model, index, TINYGLTF_TYPE_SCALAR, kIndexComponent, what,
                                       [ct](const unsigned char* p) { return IndexComponent(p, ct); });
}

// The element type an accessor declares (VEC3 or VEC4 for colours, say); 0 when there is none.
int AccessorType(const GlbModel& model, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) return 0;
    return model.accessors[static_cast<std::size_t>(index)].type;
}

// Reads one element of N floats per step, z negated when FlipZ (glTF right-handed -> engine
// left-handed), and notes any value that is not finite; lets vector::insert fill in one pass without
// zeroing first.
template <typename T, std::size_t N, bool FlipZ>
struct FloatElements {
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    // Moves on by stride, not by the element size, so interleaved vertices are read in place. Two
    // iterators are equal when their addresses are, which makes the end iterator simply the
    // address stride x count further on.
    const unsigned char* at;
    std::size_t stride;
    // Points at the caller's variable, since vector::insert works on copies of the iterator and a
    // flag kept inside would be lost with them. The caller looks at it after the insert.
    std::uint32_t* notFinite;  // any bit set: an infinity or NaN was read

    T operator*() const {
        float f[N];
        std::memcpy(f, at, sizeof f);
        if constexpr (FlipZ) f[2] = -f[2];
        std::uint32_t bad = 0;
        for (float v : f) {
            // All exponent bits set is infinity or NaN; branch-free so the loop stays tight.
            bad |= static_cast<std::uint32_t>((std::bit_cast<std::uint32_t>(v) & 0x7F800000u) == 0x7F800000u);
        }
        *notFinite |= bad;
        // The size assertion guards the memcpy: T must be exactly N floats without padding and
        // have no copy logic of its own.
        T element;
        static_assert(sizeof(T) == sizeof f && std::is_trivially_copyable_v<T>);
        std::memcpy(&element, f, sizeof f);
        return element;
    }
    FloatElements& operator++() {
        at += stride;
        return *this;
    }
    FloatElements operator++(int) {
        FloatElements before = *this;
        at += stride;
        return before;
    }
    bool operator==(const FloatElements& other) const { return at == other.at; }
};

// Four 32-bit lanes (GCC and Clang vector extensions): the hot loops below say SIMD outright instead of
// hoping the -O2 vectorizer finds it.
using Lanes = std::uint32_t __attribute__((vector_size(16)));

// Over packed floats of N-element vectors: negates every z when FlipZ and says whether any word is an
// infinity or NaN. (exponent bits + one exponent step) carries into the sign bit exactly when all
// exponent bits are set, so the test is and/add/or only.
template <std::size_t N, bool FlipZ>
bool FixFloatWords(const unsigned char* from, std::uint32_t* words, std::size_t total) {
    // For N = 3 a block is 12 floats, four vectors in three lanes; for N = 2 it is 8 floats in
    // two. A block holds whole elements, so the sign pattern is the same for each block.
    constexpr std::size_t kBlock = N * 4;  // a whole number of elements in whole lanes
    constexpr std::size_t kVectors = kBlock / 4;
    constexpr std::uint32_t kExponent = 0x7F800000u, kStep = 0x00800000u;
    constexpr auto kSigns = [] {
        std::array<std::uint32_t, kBlock> signs{};
        // Sets the sign bit at each z. With N = 3 those are places 2, 5, 8 and 11. XOR with this
        // pattern negates just those floats and leaves the others bit for bit as they were.
        if (FlipZ)
            for (std::size_t j = 2; j < kBlock; j += N) signs[j] = 0x80000000u;
        return signs;
    }();
    Lanes signs[kVectors];
    std::memcpy(signs, kSigns.data(), sizeof signs);
    const Lanes exponent = {kExponent, kExponent, kExponent, kExponent};
    const Lanes step = {kStep, kStep, kStep, kStep};
    Lanes bad = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + kBlock <= total; i += kBlock) {
        for (std::size_t v = 0; v < kVectors; ++v) {
            Lanes w;
            std::memcpy(&w, from + (i + v * 4) * 4, sizeof w);
            // Infinity's exponent gives 0x7F800000 + 0x00800000 = 0x80000000, the sign bit. 1.0f
            // gives 0x3F800000 + 0x00800000 = 0x40000000, which leaves it clear. ORing the sums
            // keeps the sign bit once any value has set it, and the other bits are masked off at
            // the end.
            bad |= (w & exponent) + step;
            w ^= signs[v];
            std::memcpy(words + i + v * 4, &w, sizeof w);
        }
    }
    std::uint32_t tail = 0;
    // The remaining words, fewer than a block. i stops on a block boundary, which is also an
    // element boundary, so j can begin at 0 and still pair each z with its sign.
    for (std::size_t j = 0; i < total; ++i, ++j) {
        std::uint32_t w;
        std::memcpy(&w, from + i * 4, sizeof w);
        tail |= (w & kExponent) + kStep;
        words[i] = w ^ kSigns[j];
    }
    return ((bad[0] | bad[1] | bad[2] | bad[3] | tail) & 0x80000000u) != 0;
}

// Appends an accessor's VEC2/VEC3 floats to out in one pass; returns the element count.
template <typename T, bool FlipZ>
std::size_t AppendFloats(std::vector<T>& out, const GlbModel& model, int index, const std::string& what) {
    // Taken from the engine's vector type: 2 for Vector2 and 3 for Vector3, which also picks the
    // accessor type asked for.
    constexpr std::size_t N = sizeof(T) / sizeof(float);
    const int type = N == 2 ? TINYGLTF_TYPE_VEC2 : TINYGLTF_TYPE_VEC3;
    // A bad index is not reported here. It falls through to ViewOf, which throws with the proper
    // message.
    if (index >= 0 && static_cast<std::size_t>(index) < model.accessors.size()) {
        const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
        if (a.sparse.isSparse || a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
            // Quantized or sparse: converted element by element.
            const std::vector<float> floats = ReadFloats(model, index, type, what);
            const std::size_t count = floats.size() / N;
            const std::size_t start = out.size();
            out.resize(start + count);
            for (std::size_t i = 0; i < count; ++i) {
                float f[N];
                std::memcpy(f, floats.data() + i * N, sizeof f);
                if constexpr (FlipZ) f[2] = -f[2];
                std::memcpy(static_cast<void*>(&out[start + i]), f, sizeof f);
            }
            return count;
        }
    }
    const AccessorView view = ViewOf(model, index, type, {TINYGLTF_COMPONENT_TYPE_FLOAT}, what);
    if (!view.data) {
        // No bytes to read: the elements are added as the vector type's default value, without
        // going through the sign flip.
        out.resize(out.size() + view.count);
        return view.count;
    }
    std::uint32_t notFinite = 0;
    // Stride equal to the element size means the words follow one another without gaps, which
    // FixFloatWords needs. Interleaved data goes through the FloatElements iterator further down.
    if (view.stride == sizeof(T)) {
        // Tightly packed (what writers produce): one pass the compiler vectorizes reads, fixes and writes
        // each word. (Vector3 is not trivial, so inserting a range would copy element by element.)
        const std::size_t start = out.size();
        out.resize(start + view.count);
        std::uint32_t* words = reinterpret_cast<std::uint32_t*>(out.data() + start);
        notFinite = FixFloatWords<N, FlipZ>(view.data, words, view.count * N) ? 1u : 0u;
        // The words are already written when the answer is known, so the new elements are taken
        // off again before the throw.
        if (notFinite) {
            out.resize(start);
            throw BundleError(what + ": a value is not a finite number");
        }
        return view.count;
    }
    using Reader = FloatElements<T, N, FlipZ>;
    const Reader first{view.data, view.stride, &notFinite};
    const Reader last{view.data + view.stride * view.count, view.stride, &notFinite};
    out.insert(out.end(), first, last);
    if (notFinite) throw BundleError(what + ": a value is not a finite number");
    return view.count;
}

// Writes count indices as triangles with the winding flipped (a, c, b), offset by base; returns the
// largest index read, so the range is checked once.
// Writes count indices as triangles with the winding flipped (a, c, b), offset by base; true when every
// index is below vertexCount (at most 2^26), checked with and/sub only so the packed loop vectorizes:
// for v < 2^31, v - vertexCount wraps into the sign bit exactly when v < vertexCount.
template <typename Index>
bool FlippedTriangles(const unsigned char* data, std::size_t stride, std::size_t count, int base,
                      std::uint32_t vertexCount, int* out) {
    // The sign bit stays set as long as every index is good. For vertexCount 4, index 3 gives 3 -
    // 4 = 0xFFFFFFFF, and ANDed with ~3 the sign bit is set; index 4 gives 0 and clears it. The ~v
    // is for values from 2^31 up: 0xFFFFFFFF minus 4 still has its sign bit, but ~v is 0.
    std::uint32_t good = 0x80000000u;
    std::size_t k = 0;
    if (stride == sizeof(Index)) {
        // Packed: four triangles per block, three lanes in and out, the winding flip as two-vector
        // shuffles: [a0 b0 c0 a1] [b1 c1 a2 b2] [c2 a3 b3 c3] -> [a0 c0 b0 a1] [c1 b1 a2 c2] [b2 a3 c3 b3].
        constexpr std::size_t kBlock = 12;
        const Lanes vertices = {vertexCount, vertexCount, vertexCount, vertexCount};
        const Lanes offset = {std::uint32_t(base), std::uint32_t(base), std::uint32_t(base),
                              std::uint32_t(base)};
        Lanes goodLanes = {good, good, good, good};
        for (; k + kBlock <= count; k += kBlock) {
            Lanes v0, v1, v2;  // named, not an array: GCC otherwise keeps the lanes on the stack
            if constexpr (sizeof(Index) == 4) {
                std::memcpy(&v0, data + k * 4, sizeof v0);
                std::memcpy(&v1, data + k * 4 + 16, sizeof v1);
                std::memcpy(&v2, data + k * 4 + 32, sizeof v2);
            } else {
                // 8- and 16-bit indices are widened to 32 bits first, so the shuffles and the
                // range test are the same for all three index types. The copy into narrow avoids
                // reading unaligned values through a pointer.
                Index narrow[kBlock];
                std::memcpy(narrow, data + k * sizeof(Index), sizeof narrow);
                std::uint32_t wide[kBlock];
                for (std::size_t j = 0; j < kBlock; ++j) wide[j] = narrow[j];
                std::memcpy(&v0, wide, sizeof v0);
                std::memcpy(&v1, wide + 4, sizeof v1);
                std::memcpy(&v2, wide + 8, sizeof v2);
            }
            const Lanes o0 = __builtin_shufflevector(v0, v0, 0, 2, 1, 3);
            const Lanes o1 = __builtin_shufflevector(v1, v2, 1, 0, 2, 4);
            const Lanes o2 = __builtin_shufflevector(v1, v2, 3, 5, 7, 6);
            // Tests the indices before base is added; afterwards they would have to be compared
            // with a different limit. All twelve are folded into one lane set and looked at once
            // after the loop, so a bad index does not stop it.
            goodLanes &= ((o0 - vertices) & ~o0) & ((o1 - vertices) & ~o1) & ((o2 - vertices) & ~o2);
            // base is the number of vertices earlier primitives put into the mesh. With base 100,
            // the triangle 0, 1, 2 is written as 100, 102, 101.
            const Lanes p0 = o0 + offset, p1 = o1 + offset, p2 = o2 + offset;
            std::memcpy(out + k, &p0, sizeof p0);
            std::memcpy(out + k + 4, &p1, sizeof p1);
            std::memcpy(out + k + 8, &p2, sizeof p2);
        }
        good &= goodLanes[0] & goodLanes[1] & goodLanes[2] & goodLanes[3];
    }
    // Takes what the blocks left over, and everything when the stride is not the index size. The
    // caller has made sure that count is a multiple of 3, so no index remains behind.
    for (; k + 2 < count; k += 3) {
        Index a, b, c;
        std::memcpy(&a, data + k * stride, sizeof a);
        std::memcpy(&b, data + (k + 1) * stride, sizeof b);
        std::memcpy(&c, data + (k + 2) * stride, sizeof c);
        for (const std::uint32_t v : {std::uint32_t{a}, std::uint32_t{b}, std::uint32_t{c}})
            good &= (v - vertexCount) & ~v;
        out[k] = base + static_cast<int>(a);
        out[k + 1] = base + static_cast<int>(c);
        out[k + 2] = base + static_cast<int>(b);
    }
    // False means at least one index was out of range, and out then holds values that must not be
    // used. AppendTriangles cuts them off again.
    return (good & 0x80000000u) != 0;
}

// Appends a primitive's triangles (its indices, or 0..vertexCount-1 without any) to out, flipped and
// offset by base; every index must name one of the primitive's vertexCount vertices.
void AppendTriangles(std::vector<int>& out, const GlbModel& model, int index, std::size_t vertexCount,
                     int base, const std::string& what, int mode) {
    const bool sparse = index >= 0 && static_cast<std::size_t>(index) < model.accessors.size() &&
                        model.accessors[static_cast<std::size_t>(index)].sparse.isSparse;
    // Strips, fans and sparse indices need a list that can be looked at out of order, so they are
    // expanded into separate triangles first and flipped in one place below. Plain triangle lists
    // skip this copy.
    if (mode == TINYGLTF_MODE_TRIANGLE_STRIP || mode == TINYGLTF_MODE_TRIANGLE_FAN || sparse) {
        std::vector<std::uint32_t> list;
        if (index < 0) {
            // Without indices a strip or fan simply runs through the vertices in order. A sparse
            // accessor cannot get here, as it has an index.
            list.resize(vertexCount);
            for (std::size_t k = 0; k < vertexCount; ++k) list[k] = static_cast<std::uint32_t>(k);
        } else {
            list = ReadIndices(model, index, what + " indices");
        }
        std::vector<std::uint32_t> triangles;
        if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
            // Every other triangle of a strip turns the other way round.
            for (std::size_t k = 0; k + 2 < list.size(); ++k) {
                // Strip 0, 1, 2, 3 gives the triangles (0, 1, 2) and (1, 3, 2), both facing the
                // same way. The flip further down then writes them as (0, 2, 1) and (1, 2, 3). A
                // list shorter than 3 gives none.
                const bool odd = k % 2 == 1;
                triangles.insert(triangles.end(),
                                 {list[k], list[odd ? k + 2 : k + 1], list[odd ? k + 1 : k + 2]});
            }
        } else if (mode == TINYGLTF_MODE_TRIANGLE_FAN) {
            // The first vertex is shared by all triangles of a fan: 0, 1, 2, 3 gives (1, 2, 0) and
            // (2, 3, 0).
            for (std::size_t k = 1; k + 1 < list.size(); ++k)
                triangles.insert(triangles.end(), {list[k], list[k + 1], list[0]});
        } else {
            if (list.size() % 3 != 0) throw BundleError(what + ": the index count is not a multiple of 3");
            triangles = std::move(list);
        }
        const std::size_t start = out.size();
        out.resize(start + triangles.size());
        for (std::size_t k = 0; k + 2 < triangles.size(); k += 3) {
            for (const std::uint32_t v : {triangles[k], triangles[k + 1], triangles[k + 2]}) {
                if (v >= vertexCount) {
                    // Back to the old size before throwing, so out does not keep a half-written
                    // primitive. The later failure paths here do the same.
                    out.resize(start);
                    throw BundleError(what + ": index " + std::to_string(v) + " past the vertices");
                }
            }
            out[start + k] = base + static_cast<int>(triangles[k]);
            out[start + k + 1] = base + static_cast<int>(triangles[k + 2]);
            out[start + k + 2] = base + static_cast<int>(triangles[k + 1]);
        }
        return;
    }
    if (index < 0) {
        if (vertexCount % 3 != 0) throw BundleError(what + ": the index count is not a multiple of 3");
        const std::size_t start = out.size();
        out.resize(start + vertexCount);
        // Six vertices after a base of 10 become 10, 12, 11, 13, 15, 14. The indices are made here
        // and so are in range without a test.
        for (std::size_t k = 0; k < vertexCount; k += 3) {
            out[start + k] = base + static_cast<int>(k);
            out[start + k + 1] = base + static_cast<int>(k + 2);
            out[start + k + 2] = base + static_cast<int>(k + 1);
        }
        return;
    }
    const AccessorView view =
        ViewOf(model, index, TINYGLTF_TYPE_SCALAR,
               {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
               what + " indices");
    if (view.count % 3 != 0) throw BundleError(what + ": the index count is not a multiple of 3");
    const std::size_t start = out.size();
    if (!view.data || view.count == 0) {  // without a bufferView every index is 0
        // Index 0 is only valid when there is a vertex 0. With one, each triangle names the same
        // vertex three times and covers no area, but the index count stays what the file said.
        if (view.count > 0 && vertexCount == 0) throw BundleError(what + ": index 0 past the vertices");
        out.resize(start + view.count, base);
        return;
    }
    // Fits, because the vertex count came from an accessor that ViewOf limited to 2^26 elements.
    const auto vertices = static_cast<std::uint32_t>(vertexCount);
    bool inRange = false;
    out.resize(start + view.count);
    int* dst = out.data() + start;
    switch (view.componentType) {
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            inRange = FlippedTriangles<std::uint8_t>(view.data, view.stride, view.count, base, vertices, dst);
            break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
            inRange =
                FlippedTriangles<std::uint16_t>(view.data, view.stride, view.count, base, vertices, dst);
            break;
        default:
            inRange =
                FlippedTriangles<std::uint32_t>(view.data, view.stride, view.count, base, vertices, dst);
            break;
    }
    if (!inRange) {
        // The slow path only for the message: the first index past the vertices.
        std::int64_t bad = 0;
        for (std::size_t k = 0; k < view.count; ++k) {
            // Recovers the file's index from the written value by taking base off again. File
            // index 4294967295 with base 100 was stored as 99; 99 - 100 is -1, and adding 2^32
            // gives 4294967295 back for the message. The search follows the written order, so
            // within a triangle the third corner comes before the second.
            const std::int64_t index = static_cast<std::int64_t>(dst[k]) - base;
            if (index < 0 || static_cast<std::size_t>(index) >= vertexCount) {
                bad = index < 0 ? index + (std::int64_t{1} << 32) : index;
                break;
            }
        }
        out.resize(start);
        throw BundleError(what + ": index " + std::to_string(bad) + " past the vertices");
    }
}

// ---- node pose -------------------------------------------------------------------------------------

struct Pose {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    Vector3 scale{1, 1, 1};
};

// glTF (right-handed) -> engine (left-handed).
Pose PoseOf(const tinygltf::Node& node, const std::string& what) {
    // The defaults for what a node leaves out: no move, no turn, size 1. They are kept as doubles,
    // as the file's numbers are, and become floats at the very end.
    double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    if (node.matrix.size() == 16) {
        // A column's length is the scale along that axis, and the column divided by it belongs to
        // the rotation. The translation is entries 12 to 14. A column of length 0 stays all zeros
        // instead of being divided by 0.
        const auto& m = node.matrix;  // column-major
        for (int i = 0; i < 3; ++i) t[i] = m[static_cast<std::size_t>(12 + i)];
        double c[3][3];
        for (int col = 0; col < 3; ++col) {
            double len = 0;
            for (int row = 0; row < 3; ++row)
                len +=
                    m[static_cast<std::size_t>(col * 4 + row)] * m[static_cast<std::size_t>(col * 4 + row)];
            s[col] = std::sqrt(len);
            for (int row = 0; row < 3; ++row)
                c[col][row] = s[col] > 0 ? m[static_cast<std::size_t>(col * 4 + row)] / s[col] : 0;
        }
        // c[col][row] is R(row, col).
        const double trace = c[0][0] + c[1][1] + c[2][2];
        // Matrix to quaternion by four routes, each working out one component from a square root
        // and dividing the others by it. The route is picked so that this component is not close
        // to 0. The identity has trace 3, so k = sqrt(4) x 2 = 4 and w = 0.25 x 4 = 1.
        if (trace > 0) {
            const double k = std::sqrt(trace + 1.0) * 2;
            r[3] = 0.25 * k;
            r[0] = (c[1][2] - c[2][1]) / k;
            r[1] = (c[2][0] - c[0][2]) / k;
            r[2] = (c[0][1] - c[1][0]) / k;
        } else if (c[0][0] > c[1][1] && c[0][0] > c[2][2]) {
            const double k = std::sqrt(1.0 + c[0][0] - c[1][1] - c[2][2]) * 2;
            r[3] = (c[1][2] - c[2][1]) / k;
            r[0] = 0.25 * k;
            r[1] = (c[1][0] + c[0][1]) / k;
            r[2] = (c[2][0] + c[0][2]) / k;
        } else if (c[1][1] > c[2][2]) {
            const double k = std::sqrt(1.0 + c[1][1] - c[0][0] - c[2][2]) * 2;
            r[3] = (c[2][0] - c[0][2]) / k;
            r[0] = (c[1][0] + c[0][1]) / k;
            r[1] = 0.25 * k;
            r[2] = (c[2][1] + c[1][2]) / k;
        } else {
            const double k = std::sqrt(1.0 + c[2][2] - c[0][0] - c[1][1]) * 2;
            r[3] = (c[0][1] - c[1][0]) / k;
            r[0] = (c[2][0] + c[0][2]) / k;
            r[1] = (c[2][1] + c[1][2]) / k;
            r[2] = 0.25 * k;
        }
    } else if (!node.matrix.empty()) {
        throw BundleError(what + ": a matrix needs 16 numbers");
    } else {
        // An empty vector means the node does not give this part and the default stays. Any other
        // wrong length is an error, and it must be found before the copies below write into arrays
        // of fixed size.
        if (!node.translation.empty() && node.translation.size() != 3)
            throw BundleError(what + ": bad translation");
        if (!node.rotation.empty() && node.rotation.size() != 4) throw BundleError(what + ": bad rotation");
        if (!node.scale.empty() && node.scale.size() != 3) throw BundleError(what + ": bad scale");
        for (std::size_t i = 0; i < node.translation.size(); ++i) t[i] = node.translation[i];
        for (std::size_t i = 0; i < node.rotation.size(); ++i) r[i] = node.rotation[i];
        for (std::size_t i = 0; i < node.scale.size(); ++i) s[i] = node.scale[i];
    }
    // Covers both roads, so a matrix with an infinite entry and a node with a bad scale are
    // refused alike, before the values reach a Transform.
    for (double v : {t[0], t[1], t[2], r[0], r[1], r[2], r[3], s[0], s[1], s[2]}) {
        if (!std::isfinite(v)) throw BundleError(what + ": the pose has a value that is not a finite number");
    }
    Pose pose;
    // Mirroring z negates z in a position. For a rotation it reverses turns about x and y and
    // leaves those about z, so a quarter turn about y goes from (0, 0.707, 0, 0.707) to (0,
    // -0.707, 0, 0.707). Scale is the same on both sides. AddAnimations has to mirror key values
    // in just this way.
    pose.position = Vector3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(-t[2]));
    pose.rotation = Quaternion(static_cast<float>(-r[0]), static_cast<float>(-r[1]), static_cast<float>(r[2]),
                               static_cast<float>(r[3]));
    pose.scale = Vector3(static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]));
    return pose;
}

}  // namespace

// ---- the importer ----------------------------------------------------------------------------------

struct BundleImporter {
    // The importer borrows the model, the registry and the bundle. All three belong to
    // LoadFromMemory, which runs it once and lets it go when the call ends.
    const GlbModel& model;
    const ComponentRegistry& registry;
    AssetBundle& bundle;
    // Run fills this with lambdas that capture the importer's address, so the importer must not be
    // copied or moved afterwards. Each lookup goes to the bundle's tables when called and gives
    // null for an index that is not in them yet.
    ComponentContext assets;   // asset lookups shared by every scene
    std::string fallbackName;  // for unnamed scenes: the file's name
    // The asset names handed out so far, given and made up alike. LoadAsset finds an asset by name
    // alone, so two with the same name would hide the second.
    std::set<std::string> names_;

    template <typename T>
    static std::shared_ptr<T> At(const std::vector<std::shared_ptr<T>>& table, int index) {
        // Null for an index outside the table, glTF's -1 included. Callers turn the null into an
        // error where the reference is required.
        if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return nullptr;
        return table[static_cast<std::size_t>(index)];
    }

    void Run() {
        assets.mesh = [this](int i) { return At(bundle.meshes_, i); };
        assets.material = [this](int i) { return At(bundle.materials_, i); };
        assets.texture = [this](int i) { return At(bundle.textures_, i); };
        assets.audioClip = [this](int i) { return At(bundle.audioClips_, i); };
        assets.animatorController = [this](int i) { return At(bundle.controllers_, i); };
        // The order of these steps matters: textures point at images, materials look up textures,
        // and the scenes look up meshes, materials, audio clips and controllers. A step moved
        // ahead of what it needs would find an empty table. The extension check comes first, so an
        // unreadable file is refused by name before its data causes some other error.
        CheckRequiredExtensions();
        ReadImages();
        ReadTextures();
        ReadRootExtras();
        ReadMaterials();
        ReadMeshes();
        // A copy, because unnamed scenes get their name written in and a missing scene may be
        // added, while the model is const.
        std::vector<tinygltf::Scene> scenes = model.scenes;
        if (scenes.empty() && !model.nodes.empty()) {
            // No scene at all: the nodes nobody parents make one.
            std::vector<bool> child(model.nodes.size(), false);
            for (const auto& node : model.nodes)
                for (int c : node.children)
                    if (c >= 0 && static_cast<std::size_t>(c) < child.size())
                        child[static_cast<std::size_t>(c)] = true;
            tinygltf::Scene scene;
            // Parentless nodes become the scene's roots. When nodes only point at each other in a
            // ring, there is none to start from.
            for (std::size_t n = 0; n < child.size(); ++n)
                if (!child[n]) scene.nodes.push_back(static_cast<int>(n));
            if (scene.nodes.empty()) throw BundleError("no scene, and every node is some node's child");
            scenes.push_back(std::move(scene));
        }
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            tinygltf::Scene& scene = scenes[i];
            const std::string what = "scene " + std::to_string(i);
            if (scene.name.empty()) {
                // As tools write them: the asset takes its one root node's name, else the file's.
                scene.name = UnnamedSceneName(scene, i);
            } else if (!names_.insert(scene.name).second) {
                // A repeated name that the file itself gives is an error, while a made-up name
                // gets a number instead, since the file's writer never chose it.
                throw BundleError(what + ": a second scene named '" + scene.name + "'");
            }
            bundle.assets_.push_back({scene.name, BuildScene(scene, what + " '" + scene.name + "'")});
        }
    }

    std::string UnnamedSceneName(const tinygltf::Scene& scene, std::size_t index) {
        std::string name;
        if (scene.nodes.size() == 1 && scene.nodes[0] >= 0 &&
            static_cast<std::size_t>(scene.nodes[0]) < model.nodes.size())
            name = model.nodes[static_cast<std::size_t>(scene.nodes[0])].name;
        if (name.empty()) name = fallbackName;
        if (name.empty()) name = "scene " + std::to_string(index);
        // The first free name wins: "Chair", then "Chair 2", then "Chair 3". insert both tests and
        // reserves the name, so nothing needs adding afterwards.
        std::string unique = name;
        for (int k = 2; !names_.insert(unique).second; ++k) unique = name + " " + std::to_string(k);
        return unique;
    }

    // Extensions a file says it cannot be read without: the ones this importer reads pass, the rest are
    // refused by name so staff know what to change in their export.
    void CheckRequiredExtensions() {
        // KHR_mesh_quantization needs no code of its own: integer attributes already go through
        // FloatComponent. Only extensions listed as required are looked at; an optional one that
        // is not understood is passed over, as glTF lets a reader do.
        static const std::set<std::string> kRead = {"KHR_mesh_quantization", "KHR_texture_transform",
                                                    "KHR_materials_emissive_strength", "KHR_materials_unlit"};
        for (const std::string& name : model.extensionsRequired) {
            if (kRead.count(name)) continue;
            if (name == "KHR_draco_mesh_compression" || name == "EXT_meshopt_compression")
                throw BundleError("the meshes are compressed (" + name +
                                  "), which bundles do not decode: pack the model first, which decodes it");
            if (name == "KHR_texture_basisu" || name == "EXT_texture_webp" || name == "MSFT_texture_dds")
                throw BundleError("the textures need " + name +
                                  ", which bundles do not read: export PNG or JPEG textures");
            throw BundleError("the model requires the extension " + name + ", which bundles do not read");
        }
    }

    // Decodes each image into a texture. One entry is pushed per image in the file's order and any
    // failure throws, so images_ can be indexed with glTF image numbers.
    void ReadImages() {
        for (std::size_t i = 0; i < model.images.size(); ++i) {
            const tinygltf::Image& image = model.images[i];
            const std::string what = "image " + std::to_string(i);
            const std::string_view bytes =
                image.bufferView >= 0
                    ? BufferViewBytes(model, image.bufferView, what)
                    : std::string_view(reinterpret_cast<const char*>(image.image.data()), image.image.size());
            // Also reached by an image whose bufferView has length 0, or one that gives no bytes
            // at all.
            if (bytes.empty()) throw BundleError(what + ": no embedded image data");
            auto texture = std::make_shared<Texture2D>(0, 0, TextureFormat::RGBA32, image.name);
            if (!texture->LoadImage(bytes)) {
                throw BundleError(what + (image.mimeType.empty() ? "" : " (" + image.mimeType + ")") +
                                  ": not a readable PNG or JPEG image");
            }
            bundle.images_.push_back(std::move(texture));
        }
    }

    void ReadTextures() {
        for (std::size_t i = 0; i < model.textures.size(); ++i) {
            auto image = At(bundle.images_, model.textures[i].source);
            if (!image)
                throw BundleError("texture " + std::to_string(i) + ": no image " +
                                  std::to_string(model.textures[i].source));
            // Several glTF textures may name the same image, and they then share one Texture2D.
            // images_ has each object once, which is why Unload destroys through that table and
            // not through textures_.
            bundle.textures_.push_back(std::move(image));
        }
    }

    void ReadRootExtras() {
        Json extras = ExtrasOf(model.extras_json_string, "the bundle");
        if (extras.is_null()) return;
        if (!extras.is_object()) throw BundleError("the bundle's extras must be an object");
        // Nothing at the root may point at meshes, materials or nodes, so the lookups are left
        // unset. The controllers below are read with the same empty context.
        ComponentContext none;
        ComponentFields f(extras, none, "extras");
        try {
            // One clip is pushed per entry, so the position in the array is the number by which a
            // component asks for the clip through assets.audioClip.
            f.ReadArray("audioClips", [&](ComponentFields& c) {
                auto clip = std::make_shared<AudioClip>();
                std::string name;
                c.Read("name", name);
                clip->SetName(std::move(name));
                c.Read("length", clip->length);
                c.Read("frequency", clip->frequency);
                c.Read("channels", clip->channels);
                // Tests the numbers written in the extras. When the sound itself is embedded, the
                // values from its header replace them below.
                if (clip->length < 0 || clip->frequency <= 0 || clip->channels <= 0)
                    c.Fail("length", "a clip needs a length >= 0, a frequency and channels > 0");
                if (c.Has("bufferView")) {
                    // The encoded sound: its header checked now, its samples decoded when it first plays
                    // (most of a small bundle's opening time went to decoding sounds not yet played).
                    int view = -1;
                    std::string mimeType;  // the bytes tell their format themselves
                    c.Read("bufferView", view);
                    c.Read("mimeType", mimeType);
                    // A view into the bundle's bytes, which the caller may free once loading is
                    // over. The header check can use it directly; what the clip keeps for later is
                    // a copy.
                    const std::string_view bytes =
                        BufferViewBytes(model, view, "audio clip '" + clip->name() + "'");
                    std::string why;
                    const std::shared_ptr<AudioClip> header = ProbeAudioClip(bytes, clip->name(), &why);
                    if (!header) c.Fail("bufferView", why);
                    // The header is what the samples will really be decoded as, so it wins over
                    // the figures in the extras.
                    clip->length = header->length;
                    clip->frequency = header->frequency;
                    clip->channels = header->channels;
                    clip->KeepEncoded(std::string(bytes));
                }
                bundle.audioClips_.push_back(std::move(clip));
            });
            if (const Json* list = f.Raw("animatorControllers")) {
                if (!list->is_array()) f.Fail("animatorControllers", "expected an array");
                // The Animator entry already reads inline controllers: borrow it on a scratch object.
                auto scratch = GameObject::CreateDetached("controllers");
                for (std::size_t i = 0; i < list->size(); ++i) {
                    // Wraps the controller in the form of an Animator component's own entry, so
                    // inline controllers and shared ones go through the same reader.
                    const Json entry{{"controller", (*list)[i]}};
                    ComponentResult made = registry.Create(*scratch, "Animator", entry, none);
                    if (!made)
                        throw BundleError("extras.animatorControllers[" + std::to_string(i) +
                                          "]: " + made.error);
                    auto* animator = static_cast<Animator*>(made.component);
                    // The entry was accepted but left no controller behind, so the element was not
                    // one. Without this test a null would take a place in controllers_ and show up
                    // only when a component used it.
                    if (!animator->runtimeAnimatorController())
                        throw BundleError("extras.animatorControllers[" + std::to_string(i) +
                                          "]: expected an object");
                    // The shared pointer keeps the controller alive after the scratch object and
                    // its Animators are gone.
                    bundle.controllers_.push_back(animator->runtimeAnimatorController());
                }
            }
            // Comes after the last read, so a new key for the root extras has to be read above
            // this line.
            f.CheckAllRead();
        } catch (const ComponentFieldError& e) {
            throw BundleError(std::string("the bundle's ") + e.what());
        }
    }

    // A texture slot of a foreign material: the texture, its KHR_texture_transform as the slot's
    // scale and offset (rotation and a second UV set as "<slot>_Rotation" and "<slot>_UVSet").
    void MapTexture(Material& material, const std::string& slot, int index, int texCoord,
                    const std::string& extensions, const std::string& what) {
        // The slot has no texture in the file; the material keeps whatever the shader has by
        // default. Callers therefore need not test before calling.
        if (index < 0) return;
        auto texture = At(bundle.textures_, index);
        if (!texture) throw BundleError(what + ": no texture " + std::to_string(index));
        material.SetTexture(slot, texture);
        const Json ext = JsonOf(extensions, what + " " + slot);
        if (ext.is_object() && ext.contains("KHR_texture_transform")) {
            const Json& t = ext["KHR_texture_transform"];
            // Gives the fallback when the key is missing, but throws when it is there in the wrong
            // shape. An extension with only an offset thus gets scale (1, 1).
            auto pair = [&](const char* key, Vector2 fallback) {
                if (!t.contains(key)) return fallback;
                const Json& v = t[key];
                if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
                    throw BundleError(what + " " + slot + ": KHR_texture_transform." + key +
                                      " needs two numbers");
                return Vector2(v[0].get<float>(), v[1].get<float>());
            };
            material.SetTextureScale(slot, pair("scale", Vector2(1, 1)));
            material.SetTextureOffset(slot, pair("offset", Vector2(0, 0)));
            if (t.contains("rotation") && t["rotation"].is_number())
                material.SetFloat(slot + "_Rotation", t["rotation"].get<float>());
            // A texCoord inside the extension replaces the one on the texture reference, so it has
            // to be read before the "_UVSet" value is written.
            if (t.contains("texCoord") && t["texCoord"].is_number_integer())
                texCoord = t["texCoord"].get<int>();
        }
        // Set 0 is the usual case and writes nothing, so only slots that use another UV set carry
        // the extra value.
        if (texCoord > 0) material.SetFloat(slot + "_UVSet", static_cast<float>(texCoord));
    }

    // glTF's metallic-roughness material in the Standard family's property names.
    void MapPbr(Material& material, const tinygltf::Material& m, const Json& extensions,
                const std::string& what) {
        const auto& pbr = m.pbrMetallicRoughness;
        MapTexture(material, "_MainTex", pbr.baseColorTexture.index, pbr.baseColorTexture.texCoord,
                   pbr.baseColorTexture.extensions_json_string, what);
        material.SetFloat("_Metallic", static_cast<float>(pbr.metallicFactor));
        // Smoothness is the reverse of roughness: a roughness of 0.3 becomes 0.7.
        material.SetFloat("_Glossiness", 1.0f - static_cast<float>(pbr.roughnessFactor));
        // glTF's layout (G roughness, B metalness), which the Standard family reads under its own name.
        MapTexture(material, "_MetallicRoughnessMap", pbr.metallicRoughnessTexture.index,
                   pbr.metallicRoughnessTexture.texCoord, pbr.metallicRoughnessTexture.extensions_json_string,
                   what);
        if (m.normalTexture.index >= 0) {
            MapTexture(material, "_BumpMap", m.normalTexture.index, m.normalTexture.texCoord,
                       m.normalTexture.extensions_json_string, what);
            material.SetFloat("_BumpScale", static_cast<float>(m.normalTexture.scale));
            // The keyword is set only along with a map, and ReadMeshes makes missing tangents for
            // the primitives whose material has one.
            material.EnableKeyword("_NORMALMAP");
        }
        if (m.occlusionTexture.index >= 0) {
            MapTexture(material, "_OcclusionMap", m.occlusionTexture.index, m.occlusionTexture.texCoord,
                       m.occlusionTexture.extensions_json_string, what);
            material.SetFloat("_OcclusionStrength", static_cast<float>(m.occlusionTexture.strength));
        }
        float strength = 1.0f;
        if (extensions.contains("KHR_materials_emissive_strength")) {
            const Json& e = extensions["KHR_materials_emissive_strength"];
            if (e.contains("emissiveStrength") && e["emissiveStrength"].is_number())
                strength = e["emissiveStrength"].get<float>();
        }
        Color emission(0, 0, 0, 1);
        if (m.emissiveFactor.size() == 3) {
            // The strength multiplies in linear light, before SrgbOf. A factor of 0.5 with
            // strength 4 is 2, stored as about 1.353; multiplying after the encoding would give
            // another brightness.
            emission = Color(static_cast<float>(m.emissiveFactor[0]) * strength,
                             static_cast<float>(m.emissiveFactor[1]) * strength,
                             static_cast<float>(m.emissiveFactor[2]) * strength, 1);
        }
        if (m.emissiveTexture.index >= 0) {
            MapTexture(material, "_EmissionMap", m.emissiveTexture.index, m.emissiveTexture.texCoord,
                       m.emissiveTexture.extensions_json_string, what);
        }
        // glTF multiplies the emissive map by the factor, so a black factor means no glow even
        // with a map. The map is still set on the material, but the keyword stays off.
        if (emission.r > 0 || emission.g > 0 || emission.b > 0) {
            material.SetColor("_EmissionColor", SrgbOf(emission));
            material.EnableKeyword("_EMISSION");
        }
    }

    void ReadMaterials() {
        for (std::size_t i = 0; i < model.materials.size(); ++i) {
            const tinygltf::Material& m = model.materials[i];
            const std::string what = "material " + std::to_string(i) + " '" + m.name + "'";
            // A material's extras double as its engine description. Without any, an empty object
            // takes their place, so the name and shader below can be written into it.
            Json description = ExtrasOf(m.extras_json_string, what);
            if (description.is_null()) description = Json::object();
            if (!description.is_object()) throw BundleError(what + ": extras must be an object");
            if (!description.contains("name")) description["name"] = m.name;
            // Our own bundles say their shader; a tool's material is glTF's physically based one.
            const bool foreign = !description.contains("shader");
            Json extensions = JsonOf(m.extensions_json_string, what);
            if (!extensions.is_object()) extensions = Json::object();
            const bool unlit = extensions.contains("KHR_materials_unlit");
            const bool blend = m.alphaMode == "BLEND";
            if (foreign) {
                if (unlit) {
                    // A double-sided unlit material gets the Culloff shader whether it blends or
                    // not. A single-sided one gets Transparent when it blends and the Mobile
                    // shader otherwise.
                    description["shader"] =
                        blend || m.doubleSided
                            ? (m.doubleSided ? "Unlit/Transparent_Culloff" : "Unlit/Transparent")
                            : "Mobile/Unlit (Supports Lightmap)";
                } else {
                    description["shader"] = m.doubleSided ? "Standard_CullOff" : "Standard";
                }
            }
            std::string reason;
            auto material = MaterialFromJson(description, assets, &reason);
            if (!material) throw BundleError(what + ": " + reason);
            // Applied after MaterialFromJson, so the glTF factor replaces a "_Color" that the
            // extras gave. tinygltf fills in white when the file has no factor.
            const auto& c = m.pbrMetallicRoughness.baseColorFactor;
            if (c.size() == 4) {
                const Color factor(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                   static_cast<float>(c[2]), static_cast<float>(c[3]));
                // Colour properties are sRGB, glTF's factors linear; our own bundles store them as set.
                material->SetColor("_Color", foreign ? SrgbOf(factor) : factor);
            }
            // A bundle of our own needs only the base texture from glTF's fields, as its other
            // properties came with the description. A foreign material has everything in glTF's
            // fields, so they are mapped one by one.
            if (!foreign) {
                const int texture = m.pbrMetallicRoughness.baseColorTexture.index;
                if (texture >= 0) {
                    auto t = At(bundle.textures_, texture);
                    if (!t) throw BundleError(what + ": no texture " + std::to_string(texture));
                    material->SetTexture("_MainTex", t);
                }
            } else {
                if (unlit) {
                    const auto& base = m.pbrMetallicRoughness.baseColorTexture;
                    MapTexture(*material, "_MainTex", base.index, base.texCoord, base.extensions_json_string,
                               what);
                } else {
                    MapPbr(*material, m, extensions, what);
                }
                // The alpha mode decides _Mode and the render queue together. An opaque unlit
                // material gets neither and keeps what its shader sets.
                if (m.alphaMode == "MASK") {
                    material->SetFloat("_Mode", 1);
                    material->SetFloat("_Cutoff", static_cast<float>(m.alphaCutoff));
                    material->SetRenderQueue(2450);
                } else if (blend) {
                    // Fade: glTF's blending fades the whole surface, reflections too.
                    material->SetFloat("_Mode", 2);
                    material->SetRenderQueue(Shader::kTransparentQueue);
                } else if (!unlit) {
                    material->SetFloat("_Mode", 0);
                }
                if (m.doubleSided) material->SetFloat("_Cull", 0);
            }
            // One material per glTF material, in order, so PrimitiveMaterial can look it up by the
            // primitive's number.
            bundle.materials_.push_back(std::move(material));
        }
    }

    // Whether primitive p's material samples a normal map (its tangents are made when the file has none).
    bool NormalMapped(const tinygltf::Primitive& prim) const {
        return prim.material >= 0 && static_cast<std::size_t>(prim.material) < model.materials.size() &&
               model.materials[static_cast<std::size_t>(prim.material)].normalTexture.index >= 0;
    }

    void ReadMeshes() {
        for (std::size_t i = 0; i < model.meshes.size(); ++i) {
            // All primitives of a glTF mesh are joined in one engine mesh: their vertices follow
            // one another in shared arrays, and each primitive becomes one submesh. Submesh p is
            // primitive p, which the material list and needTangents both rely on.
            const tinygltf::Mesh& source = model.meshes[i];
            const std::string what = "mesh " + std::to_string(i) + " '" + source.name + "'";
            auto mesh = std::make_shared<Mesh>(source.name);
            std::vector<std::string> targetNames;
            if (Json extras = ExtrasOf(source.extras_json_string, what);
                extras.is_object() && extras.contains("targetNames") && extras["targetNames"].is_array()) {
                for (const Json& name : extras["targetNames"])
                    targetNames.push_back(name.is_string() ? name.get<std::string>() : std::string());
            }
            std::vector<std::size_t> needTangents;  // primitives to make tangents for
            for (std::size_t p = 0; p < source.primitives.size(); ++p) {
                const tinygltf::Primitive& prim = source.primitives[p];
                const std::string at = what + " primitive " + std::to_string(p);
                // tinygltf gives -1 for a primitive that does not say its mode, and glTF's default
                // is triangles.
                const int mode = prim.mode == -1 ? TINYGLTF_MODE_TRIANGLES : prim.mode;
                if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
                    mode != TINYGLTF_MODE_TRIANGLE_FAN) {
                    // Points and lines draw nothing here; the primitive keeps its (empty) material slot.
                    bundle.warnings_.push_back(at + ": mode " + std::to_string(mode) +
                                               " (points or lines) is not drawn");
                    mesh->subMeshes.push_back({static_cast<int>(mesh->triangles.size()), 0});
                    continue;
                }
                auto attribute = [&](const char* name) {
                    auto it = prim.attributes.find(name);
                    return it == prim.attributes.end() ? -1 : it->second;
                };
                const int positionIndex = attribute("POSITION");
                if (positionIndex < 0) throw BundleError(at + ": no POSITION");
                // Vertices already there from earlier primitives. Every array of this primitive
                // starts at this place, and its indices are moved up by it.
                const std::size_t base = mesh->vertices.size();
                const std::size_t count =
                    AppendFloats<Vector3, true>(mesh->vertices, model, positionIndex, at + " POSITION");
                // Triangles are stored as int, so the highest vertex number has to fit one.
                if (base + count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
                    throw BundleError(at + ": too many vertices");
                auto counted = [&](std::size_t n, const char* name) {
                    if (n != count) throw BundleError(at + ": " + name + " and POSITION counts differ");
                };
                if (const int n = attribute("NORMAL"); n >= 0) {
                    // Fills the gap for earlier primitives that had no normals. If the first had 4
                    // vertices without and this one has 3 with, the array grows to 4 and then to
                    // 7, and each normal sits at its vertex's number.
                    mesh->normals.resize(base);
                    counted(AppendFloats<Vector3, true>(mesh->normals, model, n, at + " NORMAL"), "NORMAL");
                }
                if (const int t = attribute("TEXCOORD_0"); t >= 0) {
                    mesh->uv.resize(base);
                    counted(AppendFloats<Vector2, false>(mesh->uv, model, t, at + " TEXCOORD_0"),
                            "TEXCOORD_0");
                }
                if (const int t = attribute("TEXCOORD_1"); t >= 0) {
                    mesh->uv2.resize(base);
                    counted(AppendFloats<Vector2, false>(mesh->uv2, model, t, at + " TEXCOORD_1"),
                            "TEXCOORD_1");
                }
                if (const int c = attribute("COLOR_0"); c >= 0) {
                    // Anything that is not VEC3 is asked for as VEC4, so an accessor of some other
                    // type is refused by ViewOf.
                    const int type = AccessorType(model, c) == TINYGLTF_TYPE_VEC3 ? TINYGLTF_TYPE_VEC3
                                                                                  : TINYGLTF_TYPE_VEC4;
                    const std::size_t n = type == TINYGLTF_TYPE_VEC3 ? 3 : 4;
                    const std::vector<float> f =
                        ReadFloats(model, c, type, at + " COLOR_0",
                                   {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                    TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_COMPONENT_TYPE_FLOAT});
                    counted(f.size() / n, "COLOR_0");
                    // Earlier primitives without colours are filled with white, which leaves their
                    // look unchanged when colours are multiplied in. VEC3 colours get an alpha of
                    // 1.
                    mesh->colors.resize(base, Color::white());
                    for (std::size_t k = 0; k < count; ++k)
                        mesh->colors.emplace_back(f[k * n], f[k * n + 1], f[k * n + 2],
                                                  n == 4 ? f[k * n + 3] : 1.0f);
                }
                if (const int t = attribute("TANGENT"); t >= 0) {
                    const std::vector<float> f = ReadFloats(model, t, TINYGLTF_TYPE_VEC4, at + " TANGENT");
                    counted(f.size() / 4, "TANGENT");
                    mesh->tangents.resize(base);
                    // Mirroring z turns the bitangent round: its sign flips with it.
                    for (std::size_t k = 0; k < count; ++k)
                        mesh->tangents.emplace_back(f[k * 4], f[k * 4 + 1], -f[k * 4 + 2], -f[k * 4 + 3]);
                } else if (NormalMapped(prim) && attribute("NORMAL") >= 0 && attribute("TEXCOORD_0") >= 0) {
                    // Only noted here. The tangents are made after the padding below, when the
                    // arrays have their full size. Normals and UVs are asked for because
                    // GenerateTangents reads both.
                    needTangents.push_back(p);
                }
                ReadSkinWeights(*mesh, prim, base, count, at);
                ReadMorphTargets(*mesh, prim, base, count, targetNames, at);
                SubMeshDescriptor sub;
                // Taken before the triangles are appended, so the count afterwards is simply how
                // far the array grew.
                sub.indexStart = static_cast<int>(mesh->triangles.size());
                AppendTriangles(mesh->triangles, model, prim.indices, count, static_cast<int>(base), at,
                                mode);
                sub.indexCount = static_cast<int>(mesh->triangles.size()) - sub.indexStart;
                mesh->subMeshes.push_back(sub);
            }
            // Attributes present on some primitives only: pad so every vertex has one.
            const std::size_t vertices = mesh->vertices.size();
            if (!mesh->normals.empty()) mesh->normals.resize(vertices);
            if (!mesh->uv.empty()) mesh->uv.resize(vertices);
            if (!mesh->uv2.empty()) mesh->uv2.resize(vertices);
            if (!mesh->colors.empty()) mesh->colors.resize(vertices, Color::white());
            if (!mesh->boneWeights.empty()) mesh->boneWeights.resize(vertices);
            // GenerateTangents writes by vertex number, so the array must reach the last vertex
            // before it is called, even when the file had no tangents at all.
            if (!needTangents.empty() || !mesh->tangents.empty()) mesh->tangents.resize(vertices);
            for (BlendShape& shape : mesh->blendShapes) {
                shape.deltaVertices.resize(vertices);
                if (!shape.deltaNormals.empty()) shape.deltaNormals.resize(vertices);
            }
            for (std::size_t p : needTangents) GenerateTangents(*mesh, mesh->subMeshes[p]);
            // Comes last, once the vertices of every primitive are in.
            mesh->RecalculateBounds();
            bundle.meshes_.push_back(std::move(mesh));
        }
    }

    // JOINTS_0 and WEIGHTS_0: up to four joints a vertex, as indices into the node's skin, weights made
    // to sum to 1 (exporters round them).
    void ReadSkinWeights(Mesh& mesh, const tinygltf::Primitive& prim, std::size_t base, std::size_t count,
                         const std::string& at) {
        auto j = prim.attributes.find("JOINTS_0");
        auto w = prim.attributes.find("WEIGHTS_0");
        // A primitive without either attribute is simply not skinned. One without the other is an
        // error, as joints mean nothing without weights.
        if (j == prim.attributes.end() && w == prim.attributes.end()) return;
        if (j == prim.attributes.end() || w == prim.attributes.end())
            throw BundleError(at + ": JOINTS_0 and WEIGHTS_0 come together");
        // Read as floats through the shared reader. Joint numbers are at most 65535, which a float
        // holds exactly, so the cast back to int below loses nothing.
        const std::vector<float> joints =
            ReadFloats(model, j->second, TINYGLTF_TYPE_VEC4, at + " JOINTS_0",
                       {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        const std::vector<float> weights =
            ReadFloats(model, w->second, TINYGLTF_TYPE_VEC4, at + " WEIGHTS_0",
                       {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                        TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        if (joints.size() != count * 4 || weights.size() != count * 4)
            throw BundleError(at + ": JOINTS_0, WEIGHTS_0 and POSITION counts differ");
        if (prim.attributes.count("JOINTS_1"))
            bundle.warnings_.push_back(at + ": joints past the fourth a vertex (JOINTS_1) are left out");
        mesh.boneWeights.resize(base);
        for (std::size_t k = 0; k < count; ++k) {
            const float* jw = weights.data() + k * 4;
            // Negative weights count as 0, here and in the division. Weights 0.6, 0.3, 0, 0 sum to
            // 0.9 and become about 0.667 and 0.333.
            const float sum =
                std::max(0.0f, jw[0]) + std::max(0.0f, jw[1]) + std::max(0.0f, jw[2]) + std::max(0.0f, jw[3]);
            BoneWeight b;
            b.boneIndex0 = static_cast<int>(joints[k * 4]);
            b.boneIndex1 = static_cast<int>(joints[k * 4 + 1]);
            b.boneIndex2 = static_cast<int>(joints[k * 4 + 2]);
            b.boneIndex3 = static_cast<int>(joints[k * 4 + 3]);
            // A vertex whose weights are all 0 keeps the BoneWeight's own starting weights, since
            // dividing by the sum would give NaN.
            if (sum > 0) {
                b.weight0 = std::max(0.0f, jw[0]) / sum;
                b.weight1 = std::max(0.0f, jw[1]) / sum;
                b.weight2 = std::max(0.0f, jw[2]) / sum;
                b.weight3 = std::max(0.0f, jw[3]) / sum;
            }
            // The joint numbers are not checked here, because the mesh does not know which skin it
            // will be used with. AddSkinnedRenderer checks them against that skin's joints.
            mesh.boneWeights.push_back(b);
        }
    }

    void ReadMorphTargets(Mesh& mesh, const tinygltf::Primitive& prim, std::size_t base, std::size_t count,
                          const std::vector<std::string>& names, const std::string& at) {
        // The mesh ends up with as many shapes as its primitive with the most targets. Primitives
        // with fewer leave zero movement for their vertices, by the padding at the end of
        // ReadMeshes.
        if (prim.targets.size() > mesh.blendShapes.size()) mesh.blendShapes.resize(prim.targets.size());
        for (std::size_t t = 0; t < prim.targets.size(); ++t) {
            BlendShape& shape = mesh.blendShapes[t];
            // The first primitive that has this target names the shape, and later ones find the
            // name already set.
            if (shape.name.empty())
                shape.name = t < names.size() && !names[t].empty() ? names[t] : "target " + std::to_string(t);
            const std::string label = at + " target " + std::to_string(t);
            shape.deltaVertices.resize(base);
            if (auto it = prim.targets[t].find("POSITION"); it != prim.targets[t].end()) {
                if (AppendFloats<Vector3, true>(shape.deltaVertices, model, it->second,
                                                label + " POSITION") != count)
                    throw BundleError(label + ": POSITION and the primitive's counts differ");
            } else {
                // A target may move normals alone. Its vertices still need entries, so that
                // deltaVertices stays as long as the mesh's vertex array.
                shape.deltaVertices.resize(base + count);
            }
            if (auto it = prim.targets[t].find("NORMAL"); it != prim.targets[t].end()) {
                shape.deltaNormals.resize(base);
                if (AppendFloats<Vector3, true>(shape.deltaNormals, model, it->second, label + " NORMAL") !=
                    count)
                    throw BundleError(label + ": NORMAL and the primitive's counts differ");
            }
        }
    }

    // Per-triangle tangents along +u, averaged per vertex and made orthogonal to the normal.
    static void GenerateTangents(Mesh& mesh, const SubMeshDescriptor& sub) {
        // Sums per vertex, as long as the whole mesh so that global vertex numbers can be used
        // directly. Only entries of this submesh's vertices are filled.
        std::vector<Vector3> tan(mesh.vertices.size()), bitan(mesh.vertices.size());
        const int* tri = mesh.triangles.data() + sub.indexStart;
        for (int k = 0; k + 2 < sub.indexCount; k += 3) {
            const int a = tri[k], b = tri[k + 1], c = tri[k + 2];
            // The two edges in space and the same two in UV give a small linear system, solved for
            // the directions in which u and v grow. With edges (1, 0, 0) and (0, 1, 0) and UV
            // edges (1, 0) and (0, 1), det is 1, sdir is (1, 0, 0) and tdir is (0, 1, 0).
            const Vector3 e1 = mesh.vertices[b] - mesh.vertices[a], e2 = mesh.vertices[c] - mesh.vertices[a];
            const Vector2 d1 = mesh.uv[b] - mesh.uv[a], d2 = mesh.uv[c] - mesh.uv[a];
            const float det = d1.x * d2.y - d2.x * d1.y;
            // A triangle with no area in UV has no direction for u, and 1 / det would blow up. It
            // adds nothing, and its vertices live off their other triangles or the fallback below.
            if (std::fabs(det) < 1e-12f) continue;
            const float r = 1.0f / det;
            const Vector3 sdir = (e1 * d2.y - e2 * d1.y) * r;
            const Vector3 tdir = (e2 * d1.x - e1 * d2.x) * r;
            for (int v : {a, b, c}) {
                tan[static_cast<std::size_t>(v)] += sdir;
                bitan[static_cast<std::size_t>(v)] += tdir;
            }
        }
        // Goes over the indices, so a shared vertex is worked out more than once, with the same
        // result each time since the sums no longer change.
        for (int k = 0; k < sub.indexCount; ++k) {
            const auto v = static_cast<std::size_t>(tri[k]);
            const Vector3& n = mesh.normals[v];
            // Takes off the part along the normal, leaving a tangent in the surface. When almost
            // nothing is left, any direction across the normal will do: the x axis crossed with
            // it, or y when the normal lies close to x and that product would vanish.
            Vector3 t = tan[v] - n * Vector3::Dot(n, tan[v]);
            if (t.sqrMagnitude() < 1e-20f)
                t = Vector3::Cross(n, std::fabs(n.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
            t = t.normalized();
            // The sign tells whether cross(n, t) runs with v or against it. In the example above,
            // with normal (0, 0, 1), the cross product is (0, 1, 0), which agrees with tdir, so w
            // is 1; mirrored UVs give -1.
            const float w = Vector3::Dot(Vector3::Cross(n, t), bitan[v]) < 0 ? -1.0f : 1.0f;
            mesh.tangents[v] = Vector4(t.x, t.y, t.z, w);
        }
    }

    std::shared_ptr<Material> PrimitiveMaterial(const tinygltf::Primitive& prim, const std::string& what) {
        // glTF lets a primitive go without a material. Each such use gets a new default one, which
        // is not entered in bundle.materials_.
        if (prim.material < 0) return std::make_shared<Material>("Standard", "Default");
        auto material = At(bundle.materials_, prim.material);
        if (!material) throw BundleError(what + ": no material " + std::to_string(prim.material));
        return material;
    }

    // glTF (right-handed, column-major) -> engine: S M S with S mirroring z.
    static Matrix4x4 MirroredMatrix(const float* m) {
        Matrix4x4 out;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                // The mirror on both sides negates an entry when exactly one of its row and column
                // is z. Entry 14, the z translation, changes sign; entry 10, z by z, is negated
                // twice and stays.
                const float sign = (r == 2) != (c == 2) ? -1.0f : 1.0f;
                out[c * 4 + r] = m[c * 4 + r] * sign;
            }
        return out;
    }

    // A skinned mesh: the joints' objects as bones, the skin's inverse bind matrices as bind poses (one
    // mesh copy per skin, since a mesh can be bound to more than one); also a mesh with morph targets.
    void AddSkinnedRenderer(GameObject& go, const tinygltf::Node& node, std::shared_ptr<Mesh> mesh,
                            std::vector<std::shared_ptr<Material>> materials,
                            const std::map<int, GameObject*>& objects, const std::string& at) {
        auto* renderer = go.AddComponent<SkinnedMeshRenderer>();
        if (node.skin >= 0) {
            if (static_cast<std::size_t>(node.skin) >= model.skins.size())
                throw BundleError(at + ": no skin " + std::to_string(node.skin));
            const tinygltf::Skin& skin = model.skins[static_cast<std::size_t>(node.skin)];
            const std::string where = at + ", skin " + std::to_string(node.skin);
            if (skin.joints.empty()) throw BundleError(where + ": no joints");
            // Bones are added in the order of the skin's joints, because a vertex's bone index is
            // a place in that list. BuildScene has made all objects of the scene by now, so a
            // joint that is not found really lies outside it.
            for (int joint : skin.joints) {
                auto it = objects.find(joint);
                if (it == objects.end())
                    throw BundleError(where + ": joint node " + std::to_string(joint) +
                                      " is not in the scene");
                renderer->bones.emplace_back(it->second->transform());
            }
            // Without inverse bind matrices glTF takes the identity for each joint. An accessor
            // with more matrices than joints is accepted and the rest is ignored.
            std::vector<Matrix4x4> bindposes(skin.joints.size(), Matrix4x4::identity());
            if (skin.inverseBindMatrices >= 0) {
                const std::vector<float> m =
                    ReadFloats(model, skin.inverseBindMatrices, TINYGLTF_TYPE_MAT4,
                               where + " inverseBindMatrices", {TINYGLTF_COMPONENT_TYPE_FLOAT});
                if (m.size() < bindposes.size() * 16)
                    throw BundleError(where + ": fewer inverse bind matrices than joints");
                for (std::size_t j = 0; j < bindposes.size(); ++j)
                    bindposes[j] = MirroredMatrix(m.data() + j * 16);
            }
            // Joint numbers reach the mesh unchecked, and this is the first place where the skin's
            // size is known. It runs on the shared mesh before the copy is made.
            for (const BoneWeight& w : mesh->boneWeights) {
                for (int b : {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3}) {
                    if (b < 0 || static_cast<std::size_t>(b) >= bindposes.size())
                        throw BundleError(at + ": joint index " + std::to_string(b) + " past skin " +
                                          std::to_string(node.skin) + "'s " +
                                          std::to_string(bindposes.size()) + " joints");
                }
            }
            // Nodes with the same mesh and skin share one copy, across scenes too. Only the first
            // moves its bind poses in; for later ones the freshly read matrices are equal and are
            // dropped. The copy is needed because writing bind poses into the bundle's mesh would
            // change it for other skins.
            auto& copy = skinnedMeshes[{node.mesh, node.skin}];
            if (!copy) {
                copy = std::make_shared<Mesh>(*mesh);
                copy->bindposes = std::move(bindposes);
            }
            mesh = copy;
            // The skin's skeleton node when it gives one, else its first joint. When that node is
            // not in this scene, rootBone stays unset without an error.
            const int skeleton = skin.skeleton >= 0 ? skin.skeleton : skin.joints.front();
            if (auto it = objects.find(skeleton); it != objects.end())
                renderer->rootBone = it->second->transform();
        }
        const auto& source = model.meshes[static_cast<std::size_t>(node.mesh)];
        // Weights on the node replace the mesh's defaults as a whole; the two are not mixed.
        const auto& weights = !node.weights.empty() ? node.weights : source.weights;
        for (double w : weights) renderer->blendShapeWeights.push_back(static_cast<float>(w));
        // The moved pointer is read back through sharedMesh on the next line, since mesh itself is
        // empty by then.
        renderer->sharedMesh = std::move(mesh);
        renderer->localBounds = renderer->sharedMesh->bounds;
        renderer->SetSharedMaterials(std::move(materials));
    }

    // The glTF animations that move this scene's nodes: clips on an Animator at the asset's root. A root
    // that already has an Animator (a bundle's controller) keeps it; otherwise every clip is a looping
    // state of a new controller, the first one playing.
    void AddAnimations(GameObject& root, const std::map<int, GameObject*>& objects, const std::string& what) {
        // Called once per scene and goes through all the file's animations each time. Channels are
        // kept when their node belongs to this scene, and an animation with none left makes no
        // clip here.
        std::vector<AnimatorState> states;
        for (std::size_t a = 0; a < model.animations.size(); ++a) {
            const tinygltf::Animation& anim = model.animations[a];
            const std::string at = what + ", animation " + std::to_string(a) + " '" + anim.name + "'";
            auto clip = std::make_shared<AnimationClip>();
            clip->name = anim.name.empty() ? "animation " + std::to_string(a) : anim.name;
            for (std::size_t c = 0; c < anim.channels.size(); ++c) {
                const tinygltf::AnimationChannel& channel = anim.channels[c];
                const std::string label = at + " channel " + std::to_string(c);
                auto object = objects.find(channel.target_node);
                if (object == objects.end()) continue;  // another scene's node
                if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= anim.samplers.size())
                    throw BundleError(label + ": no sampler " + std::to_string(channel.sampler));
                const tinygltf::AnimationSampler& sampler =
                    anim.samplers[static_cast<std::size_t>(channel.sampler)];
                // The path decides the accessor type and how many numbers make a value.
                // Translation and scale keep the track's default width, rotation sets 4, and
                // weights work theirs out from the data further down.
                AnimationTrack track;
                using P = AnimationTrack::Path;
                int type = TINYGLTF_TYPE_VEC3;
                if (channel.target_path == "translation") {
                    track.path = P::Translation;
                } else if (channel.target_path == "rotation") {
                    track.path = P::Rotation;
                    type = TINYGLTF_TYPE_VEC4;
                    track.width = 4;
                } else if (channel.target_path == "scale") {
                    track.path = P::Scale;
                } else if (channel.target_path == "weights") {
                    track.path = P::Weights;
                    type = TINYGLTF_TYPE_SCALAR;
                } else {
                    throw BundleError(label + ": unknown target path '" + channel.target_path + "'");
                }
                using I = AnimationTrack::Interpolation;
                if (sampler.interpolation == "STEP") {
                    track.interpolation = I::Step;
                } else if (sampler.interpolation == "CUBICSPLINE") {
                    track.interpolation = I::CubicSpline;
                } else if (sampler.interpolation.empty() || sampler.interpolation == "LINEAR") {
                    track.interpolation = I::Linear;
                } else {
                    throw BundleError(label + ": unknown interpolation '" + sampler.interpolation + "'");
                }
                track.times = ReadFloats(model, sampler.input, TINYGLTF_TYPE_SCALAR, label + " input",
                                         {TINYGLTF_COMPONENT_TYPE_FLOAT});
                // Equal neighbours are allowed, only a step back is refused. The clip's length
                // below relies on this, as it takes the last time for the largest.
                for (std::size_t k = 1; k < track.times.size(); ++k)
                    if (track.times[k] < track.times[k - 1])
                        throw BundleError(label + ": key times go backwards at key " + std::to_string(k));
                track.values = ReadFloats(model, sampler.output, type, label + " output");
                // A cubic spline key has three values: the tangent in, the value and the tangent
                // out.
                const std::size_t perKey = track.interpolation == I::CubicSpline ? 3 : 1;
                if (track.path == P::Weights) {
                    // Weights come as a flat list of numbers, so their width is what is left after
                    // dividing by the keys. 5 linear keys with 10 numbers give 2 targets; with
                    // CUBICSPLINE the same 2 targets need 30. An empty key list is refused first,
                    // since the remainder would divide by 0.
                    if (track.times.empty() || track.values.size() % (track.times.size() * perKey) != 0)
                        throw BundleError(label + ": the weights do not fill the keys");
                    track.width = static_cast<int>(track.values.size() / (track.times.size() * perKey));
                } else if (track.values.size() !=
                           track.times.size() * perKey * static_cast<std::size_t>(track.width)) {
                    throw BundleError(
                        label + ": " + std::to_string(track.times.size()) + " keys but " +
                        std::to_string(track.values.size() / static_cast<std::size_t>(track.width)) +
                        " values");
                }
                // Into engine space, tangents alike (the mirror is linear).
                const auto w = static_cast<std::size_t>(track.width);
                // Steps through the values one width at a time, splines' tangents included, and
                // changes the same signs as PoseOf does. Scale and weights stay as they are.
                for (std::size_t v = 0; v + w <= track.values.size(); v += w) {
                    if (track.path == P::Translation) track.values[v + 2] = -track.values[v + 2];
                    if (track.path == P::Rotation) {
                        track.values[v] = -track.values[v];
                        track.values[v + 1] = -track.values[v + 1];
                    }
                }
                // The route of child indices from the asset's root.
                for (Transform* t = object->second->transform(); t && t != root.transform(); t = t->parent())
                    track.route.insert(track.route.begin(), t->GetSiblingIndex());
                if (!track.times.empty()) clip->length = std::max(clip->length, track.times.back());
                clip->tracks.push_back(std::move(track));
            }
            if (clip->tracks.empty()) continue;
            AnimatorState state;
            state.name = clip->name;
            // A clip whose only key is at time 0 has length 0; its looping state is given 1 second
            // instead.
            state.length = clip->length > 0 ? clip->length : 1.0f;
            state.loop = true;
            // Animation events ride in the animation's extras: {"events": [{"time", "functionName"}]}.
            if (Json extras = ExtrasOf(anim.extras_json_string, at);
                extras.is_object() && extras.contains("events")) {
                if (!extras["events"].is_array()) throw BundleError(at + ": extras.events must be an array");
                for (const Json& e : extras["events"]) {
                    if (!e.is_object() || !e.contains("time") || !e["time"].is_number() ||
                        !e.contains("functionName") || !e["functionName"].is_string())
                        throw BundleError(at + ": an event needs a time and a functionName");
                    AnimationEvent event;
                    event.time = e["time"].get<float>();
                    event.functionName = e["functionName"].get<std::string>();
                    state.events.push_back(std::move(event));
                }
            }
            state.clip = std::move(clip);
            // The clip is listed in the bundle even when the root turns out to have its own
            // Animator and the states made here are dropped.
            bundle.clips_.push_back(state.clip);
            states.push_back(std::move(state));
        }
        // BuildScene calls this after the components from the extras exist, so an Animator that
        // the bundle put on the root is seen here.
        if (states.empty() || root.GetComponent<Animator>()) return;
        auto controller = std::make_shared<AnimatorController>();
        controller->name = root.name();
        controller->states = std::move(states);
        root.AddComponent<Animator>()->SetController(std::move(controller));
    }

    // Kept for the importer's whole run rather than per scene, so two scenes using the same mesh
    // and skin get the same copy. The braces in LoadFromMemory initialise the members in the order
    // they are declared, this one last.
    std::map<std::pair<int, int>, std::shared_ptr<Mesh>> skinnedMeshes;  // (mesh, skin) -> bound copy

    std::unique_ptr<GameObject> BuildScene(const tinygltf::Scene& scene, const std::string& what) {
        // Every node of the scene by its glTF number. Skins, animations and the context's node
        // lookup all resolve through it, so it must be complete before any of them runs.
        std::map<int, GameObject*> objects;  // node index -> object of this scene
        std::vector<int> order;              // nodes in creation order
        std::unique_ptr<GameObject> root;
        GameObject* parentOfRoots = nullptr;
        // With exactly one root node, that node is the asset. With none or several, an extra
        // object named after the scene holds them.
        const bool single = scene.nodes.size() == 1;
        if (!single) {
            root = GameObject::CreateDetached(scene.name);
            parentOfRoots = root.get();
        }
        // Nodes first: the whole tree exists before any component does.
        std::vector<std::pair<int, GameObject*>> pending;  // node, parent
        for (int n : scene.nodes) pending.emplace_back(n, parentOfRoots);
        for (std::size_t k = 0; k < pending.size(); ++k) {
            // A copy and not a reference, because adding children at the end of the loop may move
            // the vector's contents.
            const auto [n, parent] = pending[k];
            if (n < 0 || static_cast<std::size_t>(n) >= model.nodes.size())
                throw BundleError(what + ": no node " + std::to_string(n));
            // A node reached twice has two parents or lies on a ring. Refusing it also guarantees
            // that the queue runs dry.
            if (objects.count(n))
                throw BundleError(what + ": node " + std::to_string(n) + " appears twice in the tree");
            const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(n)];
            const std::string at = "node " + std::to_string(n) + " '" + node.name + "'";
            const Pose pose = PoseOf(node, at);
            GameObject* go = nullptr;
            if (parent) {
                go = GameObject::Create(node.name, parent->transform());
            } else {
                // An unnamed root node is the asset: it takes the asset's name, as its copies are known by
                // it.
                root = GameObject::CreateDetached(node.name.empty() ? scene.name : node.name);
                go = root.get();
            }
            // Set as local values once the object hangs under its parent, as glTF's node poses are
            // relative to the parent too.
            go->transform()->SetLocalPosition(pose.position);
            go->transform()->SetLocalRotation(pose.rotation);
            go->transform()->SetLocalScale(pose.scale);
            objects[n] = go;
            order.push_back(n);
            for (int child : node.children) pending.emplace_back(child, go);
        }
        if (!root) root = GameObject::CreateDetached(scene.name);

        ComponentLinks links;
        // A copy of the shared lookups, extended with what belongs to this scene. The node lambda
        // and links refer to local variables, so the context must not outlive this call.
        ComponentContext context = assets;
        context.node = [&objects](int i) {
            auto it = objects.find(i);
            return it == objects.end() ? nullptr : it->second;
        };
        context.links = &links;
        // The active flags are collected and applied at the very end, so no object is switched
        // before the components and the links between them are complete.
        std::vector<std::pair<GameObject*, bool>> activity;
        for (int n : order) {
            const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(n)];
            GameObject* go = objects[n];
            const std::string at = what + ", node " + std::to_string(n) + " '" + node.name + "'";
            if (node.mesh >= 0) {
                auto mesh = At(bundle.meshes_, node.mesh);
                if (!mesh) throw BundleError(at + ": no mesh " + std::to_string(node.mesh));
                std::vector<std::shared_ptr<Material>> materials;
                // One material per primitive, points and lines included, to match the submeshes
                // one for one.
                for (const auto& prim : model.meshes[static_cast<std::size_t>(node.mesh)].primitives)
                    materials.push_back(PrimitiveMaterial(prim, at));
                if (node.skin >= 0 || !mesh->blendShapes.empty()) {
                    AddSkinnedRenderer(*go, node, mesh, std::move(materials), objects, at);
                } else {
                    go->AddComponent<MeshFilter>()->sharedMesh = mesh;
                    go->AddComponent<MeshRenderer>()->SetSharedMaterials(std::move(materials));
                }
            }
            Json extras = ExtrasOf(node.extras_json_string, at);
            // A node without extras keeps its object's default layer, tag and active state.
            if (extras.is_null()) continue;
            if (!extras.is_object()) throw BundleError(at + ": extras must be an object");
            ComponentFields f(extras, context, "extras");
            bool active = true;
            int layer = go->layer();
            std::string tag = go->tag();
            try {
                f.Read("active", active);
                // layer and tag begin with the object's own values, so a key that is missing
                // leaves them unchanged.
                f.Read("layer", layer);
                f.Read("tag", tag);
                if (layer < 0 || layer > 31) f.Fail("layer", "expected a layer in [0, 31]");
                // The pointer goes into this node's extras, which live to the end of the loop
                // step. The entries themselves are read by the registry, after this object's own
                // keys have been checked.
                const Json* components = f.Raw("components");
                if (components && !components->is_array())
                    f.Fail("components", "expected an array of entries");
                f.CheckAllRead();
                if (components) {
                    for (std::size_t c = 0; c < components->size(); ++c) {
                        ComponentResult made = registry.Create(*go, (*components)[c], context);
                        if (!made)
                            throw BundleError(at + ", component " + std::to_string(c) + ": " + made.error);
                    }
                }
            } catch (const ComponentFieldError& e) {
                throw BundleError(at + ": " + e.what());
            }
            go->SetLayer(layer);
            go->SetTag(tag);
            activity.emplace_back(go, active);
        }
        AddAnimations(*root, objects, what);
        // References from one component to another can point forward to a node whose components
        // did not exist yet, so they are gathered during creation and filled in here in one go.
        if (std::string error = links.Resolve(); !error.empty()) throw BundleError(what + ": " + error);
        for (auto& [go, active] : activity) go->SetActive(active);
        return root;
    }
};

// ---- AssetBundle -----------------------------------------------------------------------------------

ComponentRegistry& AssetBundle::DefaultComponentRegistry() {
    // Built on the first call and shared by the whole process. It is returned by non-const
    // reference, so a type added to it is known to later loads that name no registry.
    static ComponentRegistry registry = [] {
        ComponentRegistry r;
        RegisterEngineComponentTypes(r);
        return r;
    }();
    return registry;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string_view bytes, std::string* error) {
    return LoadFromMemory(bytes, DefaultComponentRegistry(), error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string_view bytes,
                                                         const ComponentRegistry& registry,
                                                         std::string* error) {
    return LoadFromMemory(bytes, registry, error, {});
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string_view bytes,
                                                         const ComponentRegistry& registry,
                                                         std::string* error,
                                                         std::string_view nameWhenUnnamed) {
    // Sets the text only when the caller asked for one and returns null, so each refusal below is
    // a single return. On success error is left untouched.
    auto fail = [error](std::string reason) -> std::shared_ptr<AssetBundle> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (bytes.empty()) return fail("the bundle is empty");
    if (bytes.size() < 12 || bytes.substr(0, 4) != "glTF")
        return fail("not a glTF binary (.glb): the header is missing");
    // tinygltf takes the size as an unsigned int; a larger one would be cut short in the cast
    // below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) return fail("the bundle is too large");
    // tinygltf turns extras into values recursively: a deep JSON chunk must be refused before it looks.
    std::string_view json;
    if (bytes.size() >= 20) {
        std::uint32_t jsonLength = 0;
        std::memcpy(&jsonLength, bytes.data() + 12, 4);  // GLB is little-endian, like every target
        // The chunk length is the file's claim, so it is limited to the bytes really there. The
        // same span is searched for extension names if the load fails.
        json = bytes.substr(20, std::min<std::size_t>(jsonLength, bytes.size() - 20));
        if (auto deep = JsonTooDeep(json)) return fail("the bundle's glTF JSON is " + *deep);
    }
    try {
        GlbModel model;
        std::string_view binChunk;
        // Must stay alive until the load is over, since parsed is a view of it. When it is empty,
        // the bundle's own bytes are parsed instead and binChunk stays null.
        const std::string standIn = GlbWithoutBinary(bytes, binChunk);
        const std::string_view parsed = standIn.empty() ? bytes : std::string_view(standIn);
        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(&KeepImageBytes, nullptr);
        loader.SetFsCallbacks({&NoFileExists, &NoExpand, &NoRead, &NoWrite, nullptr});
        // Without this the *_json_string fields would stay empty, and the importer would take
        // every item for one without extras or extensions.
        loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
        std::string err, warn;
        if (!loader.LoadBinaryFromMemory(&model, &err, &warn,
                                         reinterpret_cast<const unsigned char*>(parsed.data()),
                                         static_cast<unsigned int>(parsed.size()))) {
            // tinygltf cannot even read compressed meshes' accessors: say why rather than what broke.
            for (const char* compressed : {"KHR_draco_mesh_compression", "EXT_meshopt_compression"}) {
                if (json.find(compressed) != std::string_view::npos)
                    return fail(std::string("the meshes are compressed (") + compressed +
                                "), which bundles do not decode: pack the model first, which decodes it");
            }
            return fail("not a readable glTF binary: " + Trimmed(err.empty() ? warn : err));
        }
        // From here on buffer 0 is read from the caller's bytes. Anything that lives longer than
        // this call has to copy what it needs, as audio clips do with their encoded sound.
        model.binChunk = binChunk;
        // Only glTF 2.x: another major version may mean anything.
        if (model.asset.version.rfind("2.", 0) != 0)
            return fail("unsupported glTF version '" + model.asset.version + "' (2.x expected)");
        // Filled step by step by the importer. When a step throws, the pointer lets go of the
        // bundle with everything read so far, and the caller gets null.
        std::shared_ptr<AssetBundle> bundle(new AssetBundle());
        BundleImporter importer{model, registry, *bundle, {}, std::string(nameWhenUnnamed), {}, {}};
        importer.Run();
        return bundle;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

AssetBundle::~AssetBundle() = default;

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    // After Unload no names are given, even when the assets themselves were kept.
    if (unloaded_) return names;
    for (const auto& asset : assets_) names.push_back(asset.name);
    return names;
}

bool AssetBundle::Contains(std::string_view name) const {
    // Goes through LoadAsset, so it is false for every name once the bundle is unloaded.
    return LoadAsset(name) != nullptr;
}

GameObject* AssetBundle::LoadAsset(std::string_view name) const {
    if (unloaded_) return nullptr;
    for (const auto& asset : assets_) {
        // An exact, case-sensitive match. The result is the bundle's own template and not a copy;
        // the bundle still owns it, and Unload(true) ends it.
        if (asset.name == name) return asset.root.get();
    }
    return nullptr;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // Set in both cases, so nothing more can be loaded. With false the objects stay as they are,
    // and a later call with true can still destroy them.
    unloaded_ = true;
    if (!unloadAllLoadedObjects) return;
    // The trees go first, while the meshes and materials their renderers use still exist; the
    // shared assets follow. The tables are cleared after their objects are destroyed, so a second
    // call finds them empty and does nothing.
    for (auto& asset : assets_) Object::DestroyImmediate(asset.root.get());
    assets_.clear();
    for (auto& mesh : meshes_) Object::DestroyImmediate(mesh.get());
    for (auto& material : materials_) Object::DestroyImmediate(material.get());
    for (auto& image : images_) Object::DestroyImmediate(image.get());
    for (auto& clip : audioClips_) Object::DestroyImmediate(clip.get());
    meshes_.clear();
    materials_.clear();
    images_.clear();
    textures_.clear();
    audioClips_.clear();
    controllers_.clear();
}

}  // namespace engine
