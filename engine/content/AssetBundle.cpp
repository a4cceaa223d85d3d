// The bundle importer: glTF binary -> assets -> detached template trees (format in AssetBundle.h).
//
// Sections: tinygltf set-up, accessor reading, assets (images, materials, meshes, clips, controllers),
// scene trees, AssetBundle.

#include "engine/content/AssetBundle.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <stdexcept>

#include "engine/audio/AudioDecoder.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"

namespace engine {

namespace {

// Turns the bytes of a glTF binary into named, detached object trees plus the textures, clips,
// controllers, materials and meshes they share. LoadFromMemory checks the header and nesting
// depth, lets tinygltf parse with file access refused, then runs BundleImporter, which fills the
// bundle's tables in dependency order and builds one tree per scene. glTF refers to things by
// index, so each table keeps the file's order, and a bad entry ends the load rather than being
// skipped. Helpers report bad data by throwing BundleError; LoadFromMemory turns exceptions into a
// null result and a reason. Geometry and poses are mirrored in z on the way in.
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
    // Images given by a bufferView keep an empty buffer here, and ReadImages tells the two kinds
    // apart by the same bufferView test, so both places must agree.
    if (image->bufferView < 0) image->image.assign(bytes, bytes + size);
    // Tells tinygltf that the stored bytes are still encoded, not pixels.
    image->as_is = true;
    // Success is reported even for bytes that may not decode, so parsing goes on and ReadImages
    // can name the failing image by its index.
    return true;
}

// A bundle is self-contained: uris that name files are refused instead of read.
bool NoFileExists(const std::string&, void*) {
    return false;
}
// Leaves the path untouched, so an error that quotes it shows the uri as the bundle wrote it.
std::string NoExpand(const std::string& path, void*) {
    return path;
}
// Appends to err instead of replacing it, since the string is shared by the whole parse. The
// trailing newline separates messages and is cut off by Trimmed at the end.
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "external file '" + path + "' is not allowed in a bundle\n";
    return false;
}
bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "bundles write no files\n";
    return false;
}

// Cuts newlines and spaces from the end only; text made of nothing else becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Returns a null Json when there are no extras, which callers test with is_null before asking for
// an object. Text that does not parse throws, with what naming the owner in the message. Whether
// the value is an object is left to the caller.
Json ExtrasOf(const std::string& jsonText, const std::string& what) {
    if (jsonText.empty()) return Json();
    std::string reason;
    auto parsed = ParseJson(jsonText, &reason);
    if (!parsed) throw BundleError(what + ": extras are not JSON: " + reason);
    return *parsed;
}

// ---- accessor reading ------------------------------------------------------------------------------

struct AccessorView {
    // Points into the model's buffer and owns nothing, so a view must not outlive the model. When
    // null, count still holds, and readers must produce that many zero elements.
    const unsigned char* data = nullptr;  // null: all zeros (no bufferView)
    std::size_t count = 0;
    // Distance in bytes from the start of one element to the start of the next; equal to the
    // element size when the data is packed.
    std::size_t stride = 0;
    int componentType = 0;
};

// Size in bytes of one component, or 0 for a type not listed. ViewOf calls it after matching the
// type against the caller's list, so a 0 would only arise if a caller allowed an unlisted type.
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
std::string_view BufferViewBytes(const tinygltf::Model& model, int index, const std::string& label) {
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= model.bufferViews.size())
        throw BundleError(label + ": no bufferView " + std::to_string(index));
    const tinygltf::BufferView& bv = model.bufferViews[static_cast<std::size_t>(index)];
    if (bv.buffer < 0 || static_cast<std::size_t>(bv.buffer) >= model.buffers.size())
        throw BundleError(label + ": no buffer " + std::to_string(bv.buffer));
    const auto& buffer = model.buffers[static_cast<std::size_t>(bv.buffer)].data;
    // The offset is tested first so that the subtraction cannot wrap. With a 100-byte buffer and
    // offset 90, a length of 10 passes and 11 fails, and no sum is formed that could overflow.
    if (bv.byteOffset > buffer.size() || bv.byteLength > buffer.size() - bv.byteOffset)
        throw BundleError(label + ": bufferView outside its buffer");
    return {reinterpret_cast<const char*>(buffer.data()) + bv.byteOffset, bv.byteLength};
}

// Checks an accessor completely before anyone reads through it: index, element type, component
// type, count, stride and byte range. Callers can then walk count elements at the returned stride
// without further range checks. The element type must match exactly, while componentTypes lists
// each accepted storage type.
AccessorView ViewOf(const tinygltf::Model& model, int index, int type,
                    std::initializer_list<int> componentTypes, const std::string& what) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
        throw BundleError(what + ": no accessor " + std::to_string(index));
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    const std::string label = what + " (accessor " + std::to_string(index) + ")";
    if (a.type != type) throw BundleError(label + ": wrong element type");
    bool typeOk = false;
    for (int c : componentTypes) typeOk = typeOk || c == a.componentType;
    if (!typeOk) throw BundleError(label + ": unsupported component type " + std::to_string(a.componentType));
    if (a.sparse.isSparse) throw BundleError(label + ": sparse accessors are not supported");
    // At most 2^26 elements. This bounds the size arithmetic below and keeps vertex counts far
    // under 2^31, which the sign-bit range test in FlippedTriangles depends on.
    if (a.count > (std::size_t{1} << 26)) throw BundleError(label + ": too many elements");
    // tinygltf's values for VEC2 and VEC3 are 2 and 3, so the type doubles as the component count;
    // SCALAR has another value and needs its own case. A VEC3 of floats gives 4 × 3 = 12 bytes.
    const std::size_t elementSize =
        ComponentSize(a.componentType) * static_cast<std::size_t>(type == TINYGLTF_TYPE_SCALAR ? 1 : type);
    AccessorView view;
    view.count = a.count;
    view.componentType = a.componentType;
    view.stride = elementSize;
    // Without a bufferView the accessor stands for zeros: data stays null and there are no bytes
    // to check.
    if (a.bufferView < 0) return view;
    const std::string_view bytes = BufferViewBytes(model, a.bufferView, label);
    const tinygltf::BufferView& bv = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    // A byteStride of 0 means packed, so the element size set above stays. A stride below the
    // element size would make neighbours overlap and is refused.
    if (bv.byteStride != 0) {
        if (bv.byteStride < elementSize) throw BundleError(label + ": stride shorter than an element");
        view.stride = bv.byteStride;
    }
    if (a.count > 0) {
        // The last element needs only its own bytes, not a full stride. Three 12-byte elements at
        // stride 16 and offset 4 need 4 + 16 × 2 + 12 = 48 bytes, so a 48-byte view is enough.
        const std::size_t need = a.byteOffset + view.stride * (a.count - 1) + elementSize;
        if (a.byteOffset > bv.byteLength || need > bv.byteLength)
            throw BundleError(label + ": data runs past its bufferView");
    }
    view.data = reinterpret_cast<const unsigned char*>(bytes.data()) + a.byteOffset;
    return view;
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

    // Address of the current element inside the buffer. It may be unaligned for T, which is why
    // reads go through memcpy.
    const unsigned char* at;
    std::size_t stride;
    // A pointer rather than a value, because algorithms copy iterators freely and each copy must
    // report to the same flag. The caller sets it to 0 first and looks at it after the insert.
    std::uint32_t* notFinite;  // any bit set: an infinity or NaN was read

    // Builds the element by value from a local float array, so the source bytes are never changed
    // and need no alignment. Bad values are still returned; the caller decides what to do once the
    // pass is over.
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
        T element;
        // T must be exactly N floats without padding for the byte copy to be valid.
        static_assert(sizeof(T) == sizeof f && std::is_trivially_copyable_v<T>);
        std::memcpy(&element, f, sizeof f);
        return element;
    }
    // Moves without reading. As a forward iterator it can be walked twice, so vector::insert can
    // measure the range first, make room once and then read.
    FloatElements& operator++() {
        at += stride;
        return *this;
    }
    FloatElements operator++(int) {
        FloatElements before = *this;
        at += stride;
        return before;
    }
    // Compares addresses only, so the end iterator must lie exactly count strides after the first;
    // any other end would be stepped over.
    bool operator==(const FloatElements& other) const { return at == other.at; }
};

// Four 32-bit lanes (GCC and Clang vector extensions): the hot loops below say SIMD outright instead of
// hoping the -O2 vectorizer finds it.
using Lanes = std::uint32_t __attribute__((vector_size(16)));

// Over packed floats of N-element vectors: negates every z when FlipZ and says whether any word is an
// infinity or NaN. (exponent bits + one exponent step) carries into the sign bit exactly when all
// exponent bits are set, so the test is and/add/or only.
template <std::size_t N, bool FlipZ>
bool FixFloatWords(std::uint32_t* words, std::size_t total) {
    // N × 4 words hold four elements and fill whole lanes for either N. For N = 3 that is 12 words
    // in 3 lanes, for N = 2 it is 8 words in 2 lanes, so the sign pattern is the same in every
    // block.
    constexpr std::size_t kBlock = N * 4;  // a whole number of elements in whole lanes
    constexpr std::size_t kVectors = kBlock / 4;
    constexpr std::uint32_t kExponent = 0x7F800000u, kStep = 0x00800000u;
    // One sign mask per word of a block, worked out at compile time. For N = 3 with FlipZ, words
    // 2, 5, 8 and 11 hold the sign bit and the rest are 0, so the XOR below changes the z values
    // and nothing else.
    constexpr auto kSigns = [] {
        std::array<std::uint32_t, kBlock> signs{};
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
            std::memcpy(&w, words + i + v * 4, sizeof w);
            // The mask drops the sign and fraction before the addition. 1.0f leaves 0x3F800000 and
            // sums to 0x40000000, sign bit clear; a NaN or either infinity leaves 0x7F800000 and
            // sums to 0x80000000, sign bit set. OR-ing keeps that bit for the rest of the pass.
            bad |= (w & exponent) + step;
            w ^= signs[v];
            std::memcpy(words + i + v * 4, &w, sizeof w);
        }
    }
    std::uint32_t tail = 0;
    // The words left over after the last whole block. i stands on a block boundary, hence on an
    // element's first word, so the mask restarts at j = 0; fewer than kBlock words remain, so j
    // stays inside kSigns.
    for (std::size_t j = 0; i < total; ++i, ++j) {
        tail |= (words[i] & kExponent) + kStep;
        words[i] ^= kSigns[j];
    }
    // Only the sign bits carry the answer; the lower bits of the sums are leftovers and are masked
    // away.
    return ((bad[0] | bad[1] | bad[2] | bad[3] | tail) & 0x80000000u) != 0;
}

// Appends an accessor's VEC2/VEC3 floats to out in one pass; returns the element count.
template <typename T, bool FlipZ>
std::size_t AppendFloats(std::vector<T>& out, const tinygltf::Model& model, int index,
                         const std::string& what) {
    // The component count comes from T itself, so T must be a plain struct of 2 or 3 floats. It
    // also chooses the accessor type that ViewOf insists on.
    constexpr std::size_t N = sizeof(T) / sizeof(float);
    const int type = N == 2 ? TINYGLTF_TYPE_VEC2 : TINYGLTF_TYPE_VEC3;
    const AccessorView view = ViewOf(model, index, type, {TINYGLTF_COMPONENT_TYPE_FLOAT}, what);
    // An accessor without data still adds its count of default elements, so the counts that
    // callers compare stay right.
    if (!view.data) {
        out.resize(out.size() + view.count);
        return view.count;
    }
    std::uint32_t notFinite = 0;
    // Packed data takes the block path below; interleaved data, such as 12-byte positions at
    // stride 32, falls through to the element reader.
    if (view.stride == sizeof(T)) {
        // Tightly packed (what writers produce): one block copy, then word passes the compiler vectorizes.
        const std::size_t start = out.size();
        // Reading through a T pointer needs an address aligned for T. A bundle can place a view at
        // any offset, so other addresses go through the byte copy.
        if (reinterpret_cast<std::uintptr_t>(view.data) % alignof(T) == 0) {
            // Copied straight into new storage: no zero-fill first.
            const T* first = reinterpret_cast<const T*>(view.data);
            out.insert(out.end(), first, first + view.count);
        } else {
            out.resize(start + view.count);
            std::memcpy(static_cast<void*>(out.data() + start), view.data, view.count * sizeof(T));
        }
        // start is taken before the append, so the pass touches the new elements and leaves
        // earlier primitives alone. Running it over old ones would flip their z back.
        std::uint32_t* words = reinterpret_cast<std::uint32_t*>(out.data() + start);
        notFinite = FixFloatWords<N, FlipZ>(words, view.count * N) ? 1u : 0u;
        if (notFinite) {
            // Drops what was appended before throwing, so out is as it was on entry.
            out.resize(start);
            throw BundleError(what + ": a value is not a finite number");
        }
        return view.count;
    }
    using Reader = FloatElements<T, N, FlipZ>;
    const Reader first{view.data, view.stride, &notFinite};
    // Used as an end marker only and never read: it stands one stride past the last element's
    // start, which can be beyond the view.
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
    // The sign bit means that every index so far was in range. Results are AND-ed in, so one bad
    // index clears it for good, and a count of 0 leaves it set.
    std::uint32_t good = 0x80000000u;
    std::size_t k = 0;
    if (stride == sizeof(Index)) {
        // Packed: four triangles per block, a fixed shuffle the compiler vectorizes.
        constexpr std::size_t kBlock = 12;
        // Swaps the second and third index of each of four triangles: 0 1 2 3 4 5 becomes 0 2 1 3
        // 5 4. Mirroring z turns a triangle's facing round, and this swap turns it back.
        constexpr std::array<std::size_t, kBlock> kFlip = {0, 2, 1, 3, 5, 4, 6, 8, 7, 9, 11, 10};
        const Lanes vertices = {vertexCount, vertexCount, vertexCount, vertexCount};
        const Lanes offset = {std::uint32_t(base), std::uint32_t(base), std::uint32_t(base),
                              std::uint32_t(base)};
        Lanes goodLanes = {good, good, good, good};
        for (; k + kBlock <= count; k += kBlock) {
            std::uint32_t in[kBlock];
            if constexpr (sizeof(Index) == 4) {
                std::memcpy(in, data + k * 4, sizeof in);
            } else {
                // Narrow indices are widened to 32 bits first, so one range test and one shuffle
                // serve all three index types.
                Index narrow[kBlock];
                std::memcpy(narrow, data + k * sizeof(Index), sizeof narrow);
                for (std::size_t j = 0; j < kBlock; ++j) in[j] = narrow[j];
            }
            std::uint32_t flipped[kBlock];
            for (std::size_t j = 0; j < kBlock; ++j) flipped[j] = in[kFlip[j]];
            for (std::size_t v = 0; v < kBlock / 4; ++v) {
                Lanes x;
                std::memcpy(&x, flipped + v * 4, sizeof x);
                // With 3 vertices, index 2 gives 2 - 3 = 0xFFFFFFFF, sign bit set, so it passes;
                // index 3 gives 0 and fails. The & ~x part fails values of 2^31 and above, whose
                // difference can also have the sign bit set.
                goodLanes &= (x - vertices) & ~x;
                // The offset is added after the test, because the indices count from the
                // primitive's own first vertex and vertexCount does too.
                x += offset;
                std::memcpy(out + k + v * 4, &x, sizeof x);
            }
        }
        // Folds the four lanes into the scalar flag that the loop below continues with.
        good &= goodLanes[0] & goodLanes[1] & goodLanes[2] & goodLanes[3];
    }
    // Finishes what the blocks left, or does all the work when the stride is not packed, since k
    // is then still 0. It steps by whole triangles; the caller has already refused counts that are
    // not a multiple of 3.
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
    return (good & 0x80000000u) != 0;
}

// Appends a primitive's triangles (its indices, or 0..vertexCount-1 without any) to out, flipped and
// offset by base; every index must name one of the primitive's vertexCount vertices.
void AppendTriangles(std::vector<int>& out, const tinygltf::Model& model, int index, std::size_t vertexCount,
                     int base, const std::string& what) {
    // Without indices, each three vertices in a row form a triangle. Six vertices with base 10
    // give 10 12 11 13 15 14, the same swap as for indexed data.
    if (index < 0) {
        if (vertexCount % 3 != 0) throw BundleError(what + ": the index count is not a multiple of 3");
        const std::size_t start = out.size();
        out.resize(start + vertexCount);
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
    // Must come before the call to FlippedTriangles, which would leave the slots of an incomplete
    // last triangle unwritten.
    if (view.count % 3 != 0) throw BundleError(what + ": the index count is not a multiple of 3");
    const std::size_t start = out.size();
    if (!view.data || view.count == 0) {  // without a bufferView every index is 0
        if (view.count > 0 && vertexCount == 0) throw BundleError(what + ": index 0 past the vertices");
        // Index 0 of this primitive is vertex base of the mesh, so each new slot gets base.
        out.resize(start + view.count, base);
        return;
    }
    // All slots must exist before dst is taken, because the loops write through a raw pointer and
    // a later growth would move the storage.
    out.resize(start + view.count);
    int* dst = out.data() + start;
    const auto vertices = static_cast<std::uint32_t>(vertexCount);
    bool inRange = false;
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
            // Subtracting base gives back the index as stored. An index of 4294967295 was written
            // as base - 1 and comes back as -1; adding 2^32 restores the number for the message.
            // The slots are already in flipped order, so "first" is by that order.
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
    // Defaults to no movement, no turn and unit scale. PoseOf fills it with values already in the
    // engine's left-handed space.
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    Vector3 scale{1, 1, 1};
};

// glTF (right-handed) -> engine (left-handed).
Pose PoseOf(const tinygltf::Node& node, const std::string& what) {
    // Starts from the identity pose, so any part the node leaves out keeps its neutral value. The
    // work is done in double and narrowed once at the end.
    double t[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    // A full matrix takes precedence; translation, rotation and scale are then not looked at.
    if (node.matrix.size() == 16) {
        const auto& m = node.matrix;  // column-major
        // In column-major order the fourth column starts at element 12 and holds the translation.
        for (int i = 0; i < 3; ++i) t[i] = m[static_cast<std::size_t>(12 + i)];
        double c[3][3];
        for (int col = 0; col < 3; ++col) {
            double len = 0;
            for (int row = 0; row < 3; ++row)
                len +=
                    m[static_cast<std::size_t>(col * 4 + row)] * m[static_cast<std::size_t>(col * 4 + row)];
            // A column's length is the scale along that axis, and dividing by it leaves the pure
            // rotation. A column (0, 2, 0) gives scale 2 and direction (0, 1, 0). A column of
            // length 0 stays zero, which avoids a division by zero.
            s[col] = std::sqrt(len);
            for (int row = 0; row < 3; ++row)
                c[col][row] = s[col] > 0 ? m[static_cast<std::size_t>(col * 4 + row)] / s[col] : 0;
        }
        // c[col][row] is R(row, col).
        const double trace = c[0][0] + c[1][1] + c[2][2];
        // Each branch takes a square root of the component it expects to be large and divides the
        // others by it, so a rotation never divides by something near 0. The identity has trace 3:
        // k = 4, w = 1. A half turn about y has trace -1 and takes the third branch: k = 4, y = 1,
        // w = 0.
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
        // An empty list means that the part was not given; any other wrong length is refused
        // before the loops below copy into the fixed arrays.
        if (!node.translation.empty() && node.translation.size() != 3)
            throw BundleError(what + ": bad translation");
        if (!node.rotation.empty() && node.rotation.size() != 4) throw BundleError(what + ": bad rotation");
        if (!node.scale.empty() && node.scale.size() != 3) throw BundleError(what + ": bad scale");
        for (std::size_t i = 0; i < node.translation.size(); ++i) t[i] = node.translation[i];
        for (std::size_t i = 0; i < node.rotation.size(); ++i) r[i] = node.rotation[i];
        for (std::size_t i = 0; i < node.scale.size(); ++i) s[i] = node.scale[i];
    }
    // Checked once for both forms. An infinity or NaN among the matrix values used spreads into
    // the lengths or the quaternion and is caught here too.
    for (double v : {t[0], t[1], t[2], r[0], r[1], r[2], r[3], s[0], s[1], s[2]}) {
        if (!std::isfinite(v)) throw BundleError(what + ": the pose has a value that is not a finite number");
    }
    Pose pose;
    // Mirroring z negates z in positions. In the quaternion, x and y change sign while z and w
    // stay: a quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707). Scale is
    // the same in both systems. This has to match the z flip of the vertices in AppendFloats, or
    // meshes and nodes would disagree.
    pose.position = Vector3(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(-t[2]));
    pose.rotation = Quaternion(static_cast<float>(-r[0]), static_cast<float>(-r[1]), static_cast<float>(r[2]),
                               static_cast<float>(r[3]));
    pose.scale = Vector3(static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2]));
    return pose;
}

}  // namespace

// ---- the importer ----------------------------------------------------------------------------------

struct BundleImporter {
    // Holds references only: the model, registry and bundle must outlive the importer, and all
    // results go into the bundle.
    const tinygltf::Model& model;
    const ComponentRegistry& registry;
    AssetBundle& bundle;
    // Its lookups capture this importer, so they are valid only while it lives at the same
    // address.
    ComponentContext assets;  // asset lookups shared by every scene

    template <typename T>
    static std::shared_ptr<T> At(const std::vector<std::shared_ptr<T>>& table, int index) {
        // A miss is a null result, not an error, because an index of -1 is how glTF data says
        // "none". Callers for which a miss is wrong throw with their own message.
        if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return nullptr;
        return table[static_cast<std::size_t>(index)];
    }

    // The order of the steps matters. Textures need images, materials look up textures, and scenes
    // need everything before them. The lookups read the tables when they are called, so they can
    // be set while the tables are still empty.
    void Run() {
        assets.mesh = [this](int i) { return At(bundle.meshes_, i); };
        assets.material = [this](int i) { return At(bundle.materials_, i); };
        assets.texture = [this](int i) { return At(bundle.textures_, i); };
        assets.audioClip = [this](int i) { return At(bundle.audioClips_, i); };
        assets.animatorController = [this](int i) { return At(bundle.controllers_, i); };
        ReadImages();
        ReadTextures();
        ReadRootExtras();
        ReadMaterials();
        ReadMeshes();
        std::set<std::string> names;
        for (std::size_t i = 0; i < model.scenes.size(); ++i) {
            const tinygltf::Scene& scene = model.scenes[i];
            const std::string what = "scene " + std::to_string(i);
            if (scene.name.empty()) throw BundleError(what + " has no name");
            // LoadAsset finds a scene by name and returns the first match, so a second one with
            // the same name could never be reached.
            if (!names.insert(scene.name).second)
                throw BundleError(what + ": a second scene named '" + scene.name + "'");
            bundle.assets_.push_back({scene.name, BuildScene(scene, what + " '" + scene.name + "'")});
        }
    }

    void ReadImages() {
        for (std::size_t i = 0; i < model.images.size(); ++i) {
            const tinygltf::Image& image = model.images[i];
            const std::string what = "image " + std::to_string(i);
            const std::string_view bytes =
                image.bufferView >= 0
                    ? BufferViewBytes(model, image.bufferView, what)
                    : std::string_view(reinterpret_cast<const char*>(image.image.data()), image.image.size());
            // Catches an empty view as well as an image for which the loader callback stored
            // nothing.
            if (bytes.empty()) throw BundleError(what + ": no embedded image data");
            // Created with size 0 × 0, as the real size is known only once LoadImage has decoded
            // the bytes.
            auto texture = std::make_shared<Texture2D>(0, 0, TextureFormat::RGBA32, image.name);
            if (!texture->LoadImage(bytes)) throw BundleError(what + ": not a readable PNG or JPEG image");
            bundle.images_.push_back(std::move(texture));
        }
    }

    void ReadTextures() {
        for (std::size_t i = 0; i < model.textures.size(); ++i) {
            auto image = At(bundle.images_, model.textures[i].source);
            if (!image)
                throw BundleError("texture " + std::to_string(i) + ": no image " +
                                  std::to_string(model.textures[i].source));
            // A texture entry is the image's own Texture2D, not a copy. Two entries with the same
            // source are one object, and a change to it shows through both.
            bundle.textures_.push_back(std::move(image));
        }
    }

    void ReadRootExtras() {
        Json extras = ExtrasOf(model.extras_json_string, "the bundle");
        if (extras.is_null()) return;
        if (!extras.is_object()) throw BundleError("the bundle's extras must be an object");
        // An empty context: clips and controllers are read without any asset or node lookup, as
        // materials, meshes and scenes do not exist yet.
        ComponentContext none;
        ComponentFields f(extras, none, "extras");
        try {
            f.ReadArray("audioClips", [&](ComponentFields& c) {
                auto clip = std::make_shared<AudioClip>();
                std::string name;
                c.Read("name", name);
                clip->SetName(std::move(name));
                c.Read("length", clip->length);
                c.Read("frequency", clip->frequency);
                c.Read("channels", clip->channels);
                // The stated values are checked even when an embedded sound is about to replace
                // them.
                if (clip->length < 0 || clip->frequency <= 0 || clip->channels <= 0)
                    c.Fail("length", "a clip needs a length >= 0, a frequency and channels > 0");
                if (c.Has("bufferView")) {
                    // The encoded sound: decoded now, so playing never waits for it.
                    int view = -1;
                    std::string mimeType;  // the bytes tell their format themselves
                    c.Read("bufferView", view);
                    c.Read("mimeType", mimeType);
                    const std::string_view bytes =
                        BufferViewBytes(model, view, "audio clip '" + clip->name() + "'");
                    std::string why;
                    const std::shared_ptr<AudioClip> decoded = DecodeAudioClip(bytes, clip->name(), &why);
                    // The lines below use decoded at once, so they depend on Fail leaving by
                    // exception. It is caught at the end of this method.
                    if (!decoded) c.Fail("bufferView", why);
                    // The samples are moved out of the temporary clip, and length, frequency and
                    // channels are taken from the decoder. They describe those samples, so the
                    // stated values must not survive beside them.
                    clip->samples = std::move(decoded->samples);
                    clip->length = decoded->length;
                    clip->frequency = decoded->frequency;
                    clip->channels = decoded->channels;
                }
                bundle.audioClips_.push_back(std::move(clip));
            });
            if (const Json* list = f.Raw("animatorControllers")) {
                if (!list->is_array()) f.Fail("animatorControllers", "expected an array");
                // The Animator entry already reads inline controllers: borrow it on a scratch object.
                auto scratch = GameObject::CreateDetached("controllers");
                for (std::size_t i = 0; i < list->size(); ++i) {
                    const Json entry{{"controller", (*list)[i]}};
                    ComponentResult made = registry.Create(*scratch, "Animator", entry, none);
                    if (!made)
                        throw BundleError("extras.animatorControllers[" + std::to_string(i) +
                                          "]: " + made.error);
                    // The cast relies on the registry creating an Animator for the name
                    // "Animator"; a registry that maps this name to another type would break it.
                    auto* animator = static_cast<Animator*>(made.component);
                    // Creation can succeed without yielding a controller. Storing nothing would
                    // shift later indices or leave a null entry, so it is an error.
                    if (!animator->runtimeAnimatorController())
                        throw BundleError("extras.animatorControllers[" + std::to_string(i) +
                                          "]: expected an object");
                    bundle.controllers_.push_back(animator->runtimeAnimatorController());
                }
            }
            f.CheckAllRead();
        } catch (const ComponentFieldError& e) {
            throw BundleError(std::string("the bundle's ") + e.what());
        }
    }

    void ReadMaterials() {
        for (std::size_t i = 0; i < model.materials.size(); ++i) {
            const tinygltf::Material& m = model.materials[i];
            const std::string what = "material " + std::to_string(i) + " '" + m.name + "'";
            Json description = ExtrasOf(m.extras_json_string, what);
            if (description.is_null()) description = Json::object();
            if (!description.is_object()) throw BundleError(what + ": extras must be an object");
            // The glTF name is a fallback: a name in the extras wins.
            if (!description.contains("name")) description["name"] = m.name;
            std::string reason;
            auto material = MaterialFromJson(description, assets, &reason);
            if (!material) throw BundleError(what + ": " + reason);
            // Applied after MaterialFromJson, so glTF's base color and texture replace any _Color
            // or _MainTex that the extras set.
            const auto& c = m.pbrMetallicRoughness.baseColorFactor;
            if (c.size() == 4) {
                material->SetColor("_Color", Color(static_cast<float>(c[0]), static_cast<float>(c[1]),
                                                   static_cast<float>(c[2]), static_cast<float>(c[3])));
            }
            const int texture = m.pbrMetallicRoughness.baseColorTexture.index;
            if (texture >= 0) {
                auto t = At(bundle.textures_, texture);
                if (!t) throw BundleError(what + ": no texture " + std::to_string(texture));
                material->SetTexture("_MainTex", t);
            }
            bundle.materials_.push_back(std::move(material));
        }
    }

    void ReadMeshes() {
        for (std::size_t i = 0; i < model.meshes.size(); ++i) {
            const tinygltf::Mesh& source = model.meshes[i];
            const std::string what = "mesh " + std::to_string(i) + " '" + source.name + "'";
            auto mesh = std::make_shared<Mesh>(source.name);
            for (std::size_t p = 0; p < source.primitives.size(); ++p) {
                const tinygltf::Primitive& prim = source.primitives[p];
                const std::string at = what + " primitive " + std::to_string(p);
                // A mode of -1 means that the file gave none, for which glTF's default is
                // triangles.
                if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
                    throw BundleError(at + ": only triangles are supported");
                auto attribute = [&](const char* name) {
                    auto it = prim.attributes.find(name);
                    return it == prim.attributes.end() ? -1 : it->second;
                };
                const int positionIndex = attribute("POSITION");
                if (positionIndex < 0) throw BundleError(at + ": no POSITION");
                // The number of vertices from earlier primitives. All primitives share one vertex
                // list, so their indices are shifted by it: after a first primitive of 4 vertices,
                // index 2 of the second becomes 6.
                const std::size_t base = mesh->vertices.size();
                const std::size_t count =
                    AppendFloats<Vector3, true>(mesh->vertices, model, positionIndex, at + " POSITION");
                if (base + count > static_cast<std::size_t>(std::numeric_limits<int>::max()))
                    throw BundleError(at + ": too many vertices");
                if (const int n = attribute("NORMAL"); n >= 0) {
                    // Earlier primitives may have had no normals. Filling up to base first makes
                    // this primitive's normals start at the same position as its vertices.
                    mesh->normals.resize(base);
                    const std::size_t normals =
                        AppendFloats<Vector3, true>(mesh->normals, model, n, at + " NORMAL");
                    if (normals != count) throw BundleError(at + ": NORMAL and POSITION counts differ");
                }
                if (const int t = attribute("TEXCOORD_0"); t >= 0) {
                    // The same alignment as for normals. The uv values keep their sign, since z
                    // mirroring does not concern them.
                    mesh->uv.resize(base);
                    const std::size_t uvs =
                        AppendFloats<Vector2, false>(mesh->uv, model, t, at + " TEXCOORD_0");
                    if (uvs != count) throw BundleError(at + ": TEXCOORD_0 and POSITION counts differ");
                }
                // One sub-mesh per primitive, even for a primitive without triangles. BuildScene
                // lists one material per primitive in the same order, so the two lists match by
                // position. indexStart and indexCount count indices, not triangles.
                SubMeshDescriptor sub;
                sub.indexStart = static_cast<int>(mesh->triangles.size());
                AppendTriangles(mesh->triangles, model, prim.indices, count, static_cast<int>(base), at);
                sub.indexCount = static_cast<int>(mesh->triangles.size()) - sub.indexStart;
                mesh->subMeshes.push_back(sub);
            }
            // Attributes present on some primitives only: pad so every vertex has one.
            if (!mesh->normals.empty()) mesh->normals.resize(mesh->vertices.size());
            if (!mesh->uv.empty()) mesh->uv.resize(mesh->vertices.size());
            // Runs last, when all vertices are in and already mirrored.
            mesh->RecalculateBounds();
            bundle.meshes_.push_back(std::move(mesh));
        }
    }

    std::shared_ptr<Material> PrimitiveMaterial(const tinygltf::Primitive& prim, const std::string& what) {
        // Each call makes a fresh default material, so two primitives without one do not share it.
        if (prim.material < 0) return std::make_shared<Material>("Standard", "Default");
        auto material = At(bundle.materials_, prim.material);
        if (!material) throw BundleError(what + ": no material " + std::to_string(prim.material));
        return material;
    }

    // Builds the tree in passes: all objects with their poses, then components, then links between
    // them, then the active flags. An exception on the way releases root and with it the
    // unfinished tree.
    std::unique_ptr<GameObject> BuildScene(const tinygltf::Scene& scene, const std::string& what) {
        std::map<int, GameObject*> objects;  // node index -> object of this scene
        std::vector<int> order;              // nodes in creation order
        std::unique_ptr<GameObject> root;
        GameObject* parentOfRoots = nullptr;
        // A scene with exactly one root node uses that node as the asset's root. With none or
        // several, an extra object named after the scene is created to hold them.
        const bool single = scene.nodes.size() == 1;
        if (!single) {
            root = GameObject::CreateDetached(scene.name);
            parentOfRoots = root.get();
        }
        // Nodes first: the whole tree exists before any component does.
        std::vector<std::pair<int, GameObject*>> pending;  // node, parent
        for (int n : scene.nodes) pending.emplace_back(n, parentOfRoots);
        // Breadth first: children are added to the list while it is being walked. It is walked by
        // index because growing it can move the storage.
        for (std::size_t k = 0; k < pending.size(); ++k) {
            // Copied, not referenced, for the same reason: emplace_back below could leave a
            // reference dangling.
            const auto [n, parent] = pending[k];
            if (n < 0 || static_cast<std::size_t>(n) >= model.nodes.size())
                throw BundleError(what + ": no node " + std::to_string(n));
            // Refuses a node with two parents as well as a cycle. Without this a cycle would keep
            // adding children and the loop would never end.
            if (objects.count(n))
                throw BundleError(what + ": node " + std::to_string(n) + " appears twice in the tree");
            const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(n)];
            const std::string at = "node " + std::to_string(n) + " '" + node.name + "'";
            const Pose pose = PoseOf(node, at);
            GameObject* go = nullptr;
            // Only the root node of a single-root scene has no parent here; it becomes the root
            // that is returned.
            if (parent) {
                go = GameObject::Create(node.name, parent->transform());
            } else {
                root = GameObject::CreateDetached(node.name);
                go = root.get();
            }
            go->transform()->SetLocalPosition(pose.position);
            go->transform()->SetLocalRotation(pose.rotation);
            go->transform()->SetLocalScale(pose.scale);
            objects[n] = go;
            order.push_back(n);
            for (int child : node.children) pending.emplace_back(child, go);
        }
        if (!root) root = GameObject::CreateDetached(scene.name);

        ComponentLinks links;
        // A copy of the shared lookups, extended with what belongs to this scene alone, so node
        // indices of one scene never resolve in another.
        ComponentContext context = assets;
        // Gives null for a node that exists in the file but is not part of this scene's tree.
        context.node = [&objects](int i) {
            auto it = objects.find(i);
            return it == objects.end() ? nullptr : it->second;
        };
        context.links = &links;
        std::vector<std::pair<GameObject*, bool>> activity;
        for (int n : order) {
            const tinygltf::Node& node = model.nodes[static_cast<std::size_t>(n)];
            GameObject* go = objects[n];
            const std::string at = what + ", node " + std::to_string(n) + " '" + node.name + "'";
            if (node.mesh >= 0) {
                auto mesh = At(bundle.meshes_, node.mesh);
                if (!mesh) throw BundleError(at + ": no mesh " + std::to_string(node.mesh));
                // Mesh components are added before those from the extras, so the entries below are
                // created on an object that already has its filter and renderer.
                go->AddComponent<MeshFilter>()->sharedMesh = mesh;
                std::vector<std::shared_ptr<Material>> materials;
                for (const auto& prim : model.meshes[static_cast<std::size_t>(node.mesh)].primitives)
                    materials.push_back(PrimitiveMaterial(prim, at));
                go->AddComponent<MeshRenderer>()->SetSharedMaterials(std::move(materials));
            }
            Json extras = ExtrasOf(node.extras_json_string, at);
            // No extras: the object keeps its default tag, layer and active state and gets no
            // activity entry.
            if (extras.is_null()) continue;
            if (!extras.is_object()) throw BundleError(at + ": extras must be an object");
            ComponentFields f(extras, context, "extras");
            bool active = true;
            // The object's current values serve as defaults, so setting them again below changes
            // nothing when a field is absent.
            int layer = go->layer();
            std::string tag = go->tag();
            try {
                f.Read("active", active);
                f.Read("layer", layer);
                f.Read("tag", tag);
                if (layer < 0 || layer > 31) f.Fail("layer", "expected a layer in [0, 31]");
                const Json* components = f.Raw("components");
                if (components && !components->is_array())
                    f.Fail("components", "expected an array of entries");
                // Called before any component is created, so a field that nobody read is reported
                // first.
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
            // The flag is only noted here and applied after the links are resolved.
            activity.emplace_back(go, active);
        }
        // A reference may point at a component of a later node, so links are resolved only when
        // all components exist. A link that fails stops the whole load.
        if (std::string error = links.Resolve(); !error.empty()) throw BundleError(what + ": " + error);
        for (auto& [go, active] : activity) go->SetActive(active);
        return root;
    }
};

// ---- AssetBundle -----------------------------------------------------------------------------------

ComponentRegistry& AssetBundle::DefaultComponentRegistry() {
    // Built on first use and shared by all callers. The reference is not const, so types added to
    // it count for later loads that name no registry.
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
    // Gives each early exit the same shape: the reason is stored if the caller wants it, and the
    // result is null.
    auto fail = [error](std::string reason) -> std::shared_ptr<AssetBundle> {
        if (error) *error = std::move(reason);
        return nullptr;
    };
    if (bytes.empty()) return fail("the bundle is empty");
    // 12 bytes are the fixed glb header: magic, version and total length. The size is tested first
    // so that the header fields can be read.
    if (bytes.size() < 12 || bytes.substr(0, 4) != "glTF")
        return fail("not a glTF binary (.glb): the header is missing");
    // tinygltf takes the size as an unsigned int, so a larger bundle would be cut short by the
    // cast below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) return fail("the bundle is too large");
    // tinygltf turns extras into values recursively: a deep JSON chunk must be refused before it looks.
    if (bytes.size() >= 20) {
        std::uint32_t jsonLength = 0;
        std::memcpy(&jsonLength, bytes.data() + 12, 4);  // GLB is little-endian, like every target
        // The JSON chunk's text starts at byte 20, after the 12-byte header and 8 bytes of chunk
        // header. The length is the file's own claim, so it is limited to the bytes present.
        const std::string_view json = bytes.substr(20, std::min<std::size_t>(jsonLength, bytes.size() - 20));
        if (auto deep = JsonTooDeep(json)) return fail("the bundle's glTF JSON is " + *deep);
    }
    try {
        tinygltf::Model model;
        tinygltf::TinyGLTF loader;
        loader.SetImageLoader(&KeepImageBytes, nullptr);
        loader.SetFsCallbacks({&NoFileExists, &NoExpand, &NoRead, &NoWrite, nullptr});
        // Makes tinygltf keep the extras as text. ExtrasOf parses those strings; without this
        // setting they would be empty and all extras would be ignored.
        loader.SetStoreOriginalJSONForExtrasAndExtensions(true);
        std::string err, warn;
        if (!loader.LoadBinaryFromMemory(&model, &err, &warn,
                                         reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned int>(bytes.size()))) {
            // The parser can fail with only a warning to show for it, so that is used when err is
            // empty.
            return fail("not a readable glTF binary: " + Trimmed(err.empty() ? warn : err));
        }
        // Only glTF 2.x: another major version may mean anything.
        if (model.asset.version.rfind("2.", 0) != 0)
            return fail("unsupported glTF version '" + model.asset.version + "' (2.x expected)");
        // Filled in place by the importer. If Run throws, this pointer goes out of scope and the
        // partly filled bundle with it, so callers get a complete bundle or none.
        std::shared_ptr<AssetBundle> bundle(new AssetBundle());
        BundleImporter importer{model, registry, *bundle, {}};
        importer.Run();
        return bundle;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

AssetBundle::~AssetBundle() = default;

// Names come in the order of the scenes in the file. After Unload the list is empty, even if the
// trees are still held.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    if (unloaded_) return names;
    for (const auto& asset : assets_) names.push_back(asset.name);
    return names;
}

// Goes through LoadAsset, so it turns false after Unload as well.
bool AssetBundle::Contains(std::string_view name) const {
    return LoadAsset(name) != nullptr;
}

// Exact, case-sensitive match. The result is the bundle's own template, not a copy: the bundle
// keeps ownership, and the pointer ends with it or with Unload(true).
GameObject* AssetBundle::LoadAsset(std::string_view name) const {
    if (unloaded_) return nullptr;
    for (const auto& asset : assets_) {
        if (asset.name == name) return asset.root.get();
    }
    return nullptr;
}

// With false the bundle only stops giving out assets, while its objects stay alive. A later call
// with true still destroys them, and repeating that finds empty lists.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    unloaded_ = true;
    if (!unloadAllLoadedObjects) return;
    // The trees go first, as their components refer to the meshes and materials destroyed after
    // them. Each list is cleared only after its loop, so the pointers stay valid while they are
    // used.
    for (auto& asset : assets_) Object::DestroyImmediate(asset.root.get());
    assets_.clear();
    for (auto& mesh : meshes_) Object::DestroyImmediate(mesh.get());
    for (auto& material : materials_) Object::DestroyImmediate(material.get());
    // Covers the textures too: textures_ holds the same objects, so destroying its entries as well
    // would hit them twice.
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
