/*
 * Gives access to a mesh's triangle indices by submesh, builds a unit quad and computes the
 * bounding box. Replacing the indices or recomputing the bounds raises the revision counter.
 * Bounds are not refreshed by SetTriangles, so code that changes vertices calls RecalculateBounds
 * itself, as UnitQuad does.
 */
#include "engine/rendering/Mesh.h"

#include <algorithm>
#include <cstring>

namespace engine {

std::vector<int> Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return {};
    const SubMeshDescriptor& d = subMeshes[static_cast<std::size_t>(subMesh)];
    const int size = static_cast<int>(triangles.size());
    // Clamping keeps the range inside the index array: with 6 indices, a start of 3 and a count of
    // 6 give an end of 6, hence 3 indices. A negative count gives none.
    const int start = std::clamp(d.indexStart, 0, size);
    const int end = std::clamp(d.indexStart + d.indexCount, start, size);
    return {triangles.begin() + start, triangles.begin() + end};
}

void Mesh::SetTriangles(std::vector<int> indices) {
    ++revision_;
    triangles = std::move(indices);
    // Replaces whatever submeshes there were with one that covers all the indices.
    subMeshes = {SubMeshDescriptor{0, static_cast<int>(triangles.size())}};
}

std::shared_ptr<Mesh> Mesh::UnitQuad(std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Both triangles wind so that the cross product of their edges points along -z, matching the
    // normals above.
    mesh->SetTriangles({0, 3, 2, 0, 2, 1});
    mesh->RecalculateBounds();
    return mesh;
}

void Mesh::RecalculateBounds() {
    ++revision_;
    if (vertices.empty()) {
        bounds = {};
        return;
    }
    Vector3 lo = vertices.front();
    Vector3 hi = lo;
    // Four vertices at a time as three lanes of floats, [x0 y0 z0 x1] [y1 z1 x2 y2] [z2 x3 y3 z3], so the
    // loop is SIMD min/max (a mesh's bounds are made on every import). Same comparisons as std::min/max.
    using Floats = float __attribute__((vector_size(16)));
    const Floats start[3] = {{lo.x, lo.y, lo.z, lo.x}, {lo.y, lo.z, lo.x, lo.y}, {lo.z, lo.x, lo.y, lo.z}};
    Floats low0 = start[0], low1 = start[1], low2 = start[2];
    Floats high0 = start[0], high1 = start[1], high2 = start[2];
    // The loop reads 48 bytes as four vertices, which holds only if Vector3 has no padding.
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    const auto* words = reinterpret_cast<const unsigned char*>(vertices.data());
    std::size_t i = 0;
    for (; i + 4 <= vertices.size(); i += 4) {
        Floats v0, v1, v2;
        // memcpy because the vertex array need not have the 16-byte alignment of Floats.
        std::memcpy(&v0, words + i * sizeof(Vector3), sizeof v0);
        std::memcpy(&v1, words + i * sizeof(Vector3) + 16, sizeof v1);
        std::memcpy(&v2, words + i * sizeof(Vector3) + 32, sizeof v2);
        low0 = v0 < low0 ? v0 : low0;
        low1 = v1 < low1 ? v1 : low1;
        low2 = v2 < low2 ? v2 : low2;
        high0 = high0 < v0 ? v0 : high0;
        high1 = high1 < v1 ? v1 : high1;
        high2 = high2 < v2 ? v2 : high2;
    }
    const Floats low[3] = {low0, low1, low2}, high[3] = {high0, high1, high2};
    const auto fold = [](const Floats* lanes, int a, int b, int c, int d, float acc, auto pick) {
        // Float n of the twelve sits in lane n / 4, element n % 4: 7 is lane 1, element 3, which
        // is y2.
        for (const int at : {a, b, c, d}) acc = pick(acc, lanes[at / 4][at % 4]);
        return acc;
    };
    const auto min = [](float a, float b) { return std::min(a, b); };
    const auto max = [](float a, float b) { return std::max(a, b); };
    lo = {fold(low, 0, 3, 6, 9, lo.x, min), fold(low, 1, 4, 7, 10, lo.y, min),
          fold(low, 2, 5, 8, 11, lo.z, min)};
    hi = {fold(high, 0, 3, 6, 9, hi.x, max), fold(high, 1, 4, 7, 10, hi.y, max),
          fold(high, 2, 5, 8, 11, hi.z, max)};
    // The up to three vertices left over: with 10, the loop above stops at 8.
    for (; i < vertices.size(); ++i) {
        const Vector3& v = vertices[i];
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds.center = (lo + hi) * 0.5f;
    bounds.size = hi - lo;
}

}  // namespace engine
