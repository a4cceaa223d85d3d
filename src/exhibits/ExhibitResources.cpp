/*
 * Builds in code the objects that exhibits copy into their content, and hands them out by name.
 * Register gives engine::Resources a builder for each name, and InstantiateUnder loads the
 * template and clones it under a parent. The builders return detached objects, which are templates
 * and not part of a content.
 */
#include "exhibits/ExhibitResources.h"

#include <memory>
#include <string>

#include "engine/content/Resources.h"
#include "engine/core/Instantiate.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "engine/services/Debug.h"
#include "exhibits/MovePath.h"

namespace vellora {

namespace {

using engine::Vector3;

// The mesh is made once and shared by the mask templates, which differ only in their scale;
// changing it would change them all.
std::shared_ptr<engine::Mesh> UnitCube() {
    static const std::shared_ptr<engine::Mesh> cube = [] {
        auto mesh = std::make_shared<engine::Mesh>("DepthMaskCube");
        const Vector3 c[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                              {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                              {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
        mesh->vertices.assign(std::begin(c), std::end(c));
        // Two triangles for each of the six faces. The corners run so that (b - a) x (c - a)
        // points out of the cube, as in 0, 2, 1, which gives -z for the face at z = -0.5; a new
        // triangle must keep this order or it faces the other way.
        mesh->SetTriangles({0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                            3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5});
        mesh->RecalculateBounds();
        return mesh;
    }();
    return cube;
}

// A cube around the exhibit's frame: a hole the size of the marker, depth written before the content.
std::unique_ptr<engine::GameObject> DepthMaskCube(const std::string& name, Vector3 scale) {
    auto root = engine::GameObject::CreateDetached(name);
    root->transform()->SetLocalScale(scale);
    root->AddComponent<engine::MeshFilter>()->sharedMesh = UnitCube();
    auto material = std::make_shared<engine::Material>("DepthMask", name + "_Mat");
    // Lower queues are drawn first, so materials at 2000 or above come after the mask and are
    // tested against the depth it wrote.
    material->SetRenderQueue(1999);
    root->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    return root;
}

// Two gentle loops over the marker: the butterfly picks one at random.
std::unique_ptr<engine::GameObject> DefaultPath() {
    auto root = engine::GameObject::CreateDetached("Path");
    auto* movePath = root->AddComponent<MovePath>();
    const Vector3 routes[2][5] = {
        {{0, 0.05f, 0}, {0.1f, 0.15f, 0.05f}, {0.05f, 0.25f, -0.1f}, {-0.1f, 0.3f, 0}, {0, 0.45f, 0.1f}},
        {{0, 0.05f, 0},
         {-0.12f, 0.12f, -0.04f},
         {-0.02f, 0.22f, 0.1f},
         {0.12f, 0.3f, 0.02f},
         {0.05f, 0.5f, -0.1f}},
    };
    // The points hang under one group per route, and the PathList refers to their transforms in
    // flight order, so the order in the array is the order of the path.
    for (int p = 0; p < 2; ++p) {
        auto* group = engine::GameObject::Create("Path" + std::to_string(p), root->transform());
        PathList list;
        for (int i = 0; i < 5; ++i) {
            auto* point = engine::GameObject::Create("Point" + std::to_string(i), group->transform());
            point->transform()->SetLocalPosition(routes[p][i]);
            list.path.emplace_back(point->transform());
        }
        movePath->pathgroup.push_back(std::move(list));
    }
    return root;
}

}  // namespace

// Names that are registered already are skipped, so a resource registered earlier under one of
// these names is kept.
void ExhibitResources::Register() {
    struct Cube {
        const char* name;
        Vector3 scale;
    };
    for (const Cube& cube :
         {Cube{"DepthMaskCube_msg58", {1.2f, 0.6f, 0.9f}}, Cube{"DepthMaskCube_msg60", {1.1f, 0.5f, 0.8f}},
          Cube{"DepthMaskCube_msg66", {1.0f, 0.5f, 1.0f}}}) {
        if (engine::Resources::IsRegistered(cube.name)) continue;
        std::string name = cube.name;
        Vector3 scale = cube.scale;
        // Captures copies, because the builder can run long after the loop variable is gone.
        engine::Resources::Register(name, [name, scale] { return DepthMaskCube(name, scale); });
    }
    if (!engine::Resources::IsRegistered("Path")) engine::Resources::Register("Path", DefaultPath);
}

engine::GameObject* ExhibitResources::InstantiateUnder(std::string_view name, engine::GameObject* parent) {
    if (engine::IsNull(parent)) return nullptr;
    // Repeated on each call so that the builders are there even if the resources were unloaded
    // since the last one.
    Register();
    engine::GameObject* prefab = engine::Resources::Load<engine::GameObject>(name);
    // An unknown name is logged and gives null, so a caller that uses the result has to test it.
    if (!prefab) {
        engine::Debug::LogWarning("[ExhibitResources] no packaged resource " + std::string(name));
        return nullptr;
    }
    return engine::Instantiate(prefab, parent->transform());
}

}  // namespace vellora
