#pragma once
// Shapes: small procedural meshes for the sample exhibits (spheres, capsules, cylinders, cones, tori,
// lathed and extruded profiles), each with normals and UVs, and ShapeModel, which joins several of them
// into one mesh coloured through a palette texture, so a many-coloured object stays one node.
//
// Ownership: returns values the caller owns. Thread safety: any thread.

#include <string>
#include <vector>

#include "engine/content/AssetBundleWriter.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace vellora::content::shapes {

using Mesh = engine::AssetBundleWriter::MeshData;

// A surface of revolution round Y: profile points (radius, height) from top to bottom; a point given
// twice makes a sharp edge there.
Mesh Lathe(const std::vector<engine::Vector2>& profile, int segments = 20);
Mesh Sphere(float radius, int rings = 12, int segments = 16);
// Along Y, centred; length is the straight part between the caps.
Mesh Capsule(float radius, float length, int segments = 16);
// Closed, base on y = 0.
Mesh Cylinder(float radius, float height, int segments = 16);
Mesh Cone(float radius, float height, int segments = 16);
// Round Y in the XZ plane.
Mesh Torus(float major, float minor, int segments = 20, int sides = 10);
// A star-shaped outline in the XZ plane (around its centroid), thickness along Y, centred.
Mesh Extrude(const std::vector<engine::Vector2>& outline, float thickness);

// Palette cells: a texture of kCells x kCells solid colours; the last cell may hold a pattern.
constexpr int kCells = 4;
constexpr int kCellPixels = 16;
constexpr int kPatternCell = kCells * kCells - 1;

class ShapeModel {
public:
    // cell: the palette cell the part's colour comes from; the pattern cell maps the part's own UVs into it.
    void Add(const Mesh& shape, engine::Vector3 position, engine::Quaternion rotation, engine::Vector3 scale,
             int cell);
    void Add(const Mesh& shape, engine::Vector3 position, engine::Vector3 scale, int cell) {
        Add(shape, position, engine::Quaternion::identity(), scale, cell);
    }
    Mesh Take(std::string name);

private:
    Mesh mesh_;
};

// The palette's PNG: colours fill the cells in order; spots (with base and patch colours) fill the pattern
// cell when given, seeded.
std::string PalettePNG(const std::vector<engine::Color>& colours, const engine::Color* spotBase = nullptr,
                       const engine::Color* spots = nullptr, unsigned seed = 1);

}  // namespace vellora::content::shapes
