#pragma once
// Mesh: geometry data (vertices, normals, uv, indices split into submeshes) and its bounds.
//
// Ownership: owned through std::shared_ptr by whoever loaded it (a bundle, the caller); mesh filters and
// renderers keep shared_ptr copies. Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/rendering/Bounds.h"

namespace engine {

struct SubMeshDescriptor {
    int indexStart = 0;
    int indexCount = 0;
};

// Up to four bones a vertex, by index into the skinned renderer's bones, with weights summing to 1.
struct BoneWeight {
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    float weight0 = 1, weight1 = 0, weight2 = 0, weight3 = 0;
};

// A morph target: offsets added to every vertex (and normal) times the shape's weight.
struct BlendShape {
    std::string name;
    std::vector<Vector3> deltaVertices;
    std::vector<Vector3> deltaNormals;  // empty: normals unchanged
};

class Mesh : public Object {
public:
    explicit Mesh(std::string name = {}) : Object(std::move(name)) {}
    Mesh(const Mesh& other) = default;

    // A unit quad in the XY plane about the origin, facing -Z (seen by a camera looking along +Z), with
    // normals and texture coordinates.
    static std::shared_ptr<Mesh> UnitQuad(std::string name = "Quad");

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Vector2> uv2;             // a second set of texture coordinates; empty: none
    std::vector<Vector4> tangents;        // xyz along +u, w the bitangent's sign; empty: none
    std::vector<Color> colors;            // per vertex; empty: white
    std::vector<BoneWeight> boneWeights;  // per vertex, for skinning; empty: not skinned
    std::vector<Matrix4x4> bindposes;     // per bone: mesh space to the bone's space at bind time
    std::vector<BlendShape> blendShapes;  // morph targets, weighted by the skinned renderer
    std::vector<int> triangles;           // every submesh's indices, back to back
    std::vector<SubMeshDescriptor> subMeshes;
    Bounds bounds;

    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }
    // The indices of one submesh; empty when out of range.
    std::vector<int> GetTriangles(int subMesh) const;
    // Replaces everything with one submesh of these indices.
    void SetTriangles(std::vector<int> indices);
    // Bounds from the vertices (empty box at the origin without vertices).
    void RecalculateBounds();
    // Tells the renderer the vertex data changed (SetTriangles and RecalculateBounds also do).
    void MarkModified() { ++revision_; }
    std::uint64_t revision() const { return revision_; }

private:
    std::uint64_t revision_ = 0;
};

}  // namespace engine
