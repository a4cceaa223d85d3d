#include "engine/rendering/Mesh.h"

#include <algorithm>

namespace engine {

std::vector<int> Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return {};
    const SubMeshDescriptor& d = subMeshes[static_cast<std::size_t>(subMesh)];
    const int size = static_cast<int>(triangles.size());
    const int start = std::clamp(d.indexStart, 0, size);
    const int end = std::clamp(d.indexStart + d.indexCount, start, size);
    return {triangles.begin() + start, triangles.begin() + end};
}

void Mesh::SetTriangles(std::vector<int> indices) {
    ++revision_;
    triangles = std::move(indices);
    subMeshes = {SubMeshDescriptor{0, static_cast<int>(triangles.size())}};
}

std::shared_ptr<Mesh> Mesh::UnitQuad(std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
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
    for (const Vector3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds.center = (lo + hi) * 0.5f;
    bounds.size = hi - lo;
}

}  // namespace engine
