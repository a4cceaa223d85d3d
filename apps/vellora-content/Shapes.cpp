/*
 * Builds indexed triangle meshes from profiles and outlines, and the palette picture that colours
 * them. The round shapes only compute a (radius, height) profile and hand it to Lathe, while
 * Extrude builds flat plates itself; both finish in Orient, which settles the winding.
 * ShapeModel::Add copies parts, transformed, into one shared mesh and squeezes their UVs into a
 * palette cell, until Take moves the mesh out. Add and PalettePNG must agree on the cell layout:
 * column cell % kCells, row cell / kCells counted from the top.
 */
#include "Shapes.h"

#include <cmath>

#include "SeededRandom.h"
#include "engine/rendering/Texture2D.h"

namespace vellora::content::shapes {

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

constexpr float kPi = 3.14159265f;

// Front faces wind so that Cross(b - a, c - a) points out (the engine's clockwise seen from the front);
// shapes are built without care for it and turned here by their normals.
void Orient(Mesh& mesh) {
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const int a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        const Vector3 face =
            Vector3::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        const Vector3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
        // Swapping two corners reverses the winding. The zero-area triangles between repeated
        // profile points give a dot product of 0 and stay as they are.
        if (Vector3::Dot(face, normal) < 0) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
    }
}

// The outward normal of a profile segment in the (radius, height) plane, walked top to bottom.
Vector2 SegmentNormal(Vector2 from, Vector2 to) {
    const Vector2 d = to - from;
    // A quarter turn of the direction: a wall going down, d = (0, -1), gives (1, 0), away from the
    // axis. A profile walked bottom to top would get inward normals, and Orient would then turn
    // its faces inward too.
    const Vector2 n(-d.y, d.x);
    const float length = std::sqrt(n.x * n.x + n.y * n.y);
    // A segment too short to have a direction adds nothing to the sum in Lathe.
    return length > 1e-7f ? Vector2(n.x / length, n.y / length) : Vector2(0, 0);
}

}  // namespace

Mesh Lathe(const std::vector<Vector2>& profile, int segments) {
    Mesh mesh;
    const int rows = int(profile.size());
    for (int j = 0; j < rows; ++j) {
        const bool sameAsPrevious = j > 0 && profile[j - 1] == profile[j];
        const bool sameAsNext = j + 1 < rows && profile[j + 1] == profile[j];
        Vector2 n(0, 0);
        // Summing the normals of both neighbouring segments shades smoothly across the point. At a
        // repeated point each copy takes only the segment on its own side: in Cylinder the first
        // (radius, height) gets (0, 1) from the lid, the second (1, 0) from the wall.
        if (j > 0 && !sameAsPrevious) n = n + SegmentNormal(profile[j - 1], profile[j]);
        if (j + 1 < rows && !sameAsNext) n = n + SegmentNormal(profile[j], profile[j + 1]);
        if (n.x == 0 && n.y == 0) n = Vector2(0, 1);
        // One column more than segments: the last repeats the first one's place with u = 1, so the
        // texture does not run backwards across the seam.
        for (int i = 0; i <= segments; ++i) {
            const float phi = 2 * kPi * float(i) / float(segments);
            const float c = std::cos(phi), s = std::sin(phi);
            mesh.positions.push_back(Vector3(profile[j].x * c, profile[j].y, profile[j].x * s));
            mesh.normals.push_back(Vector3(n.x * c, n.y, n.x * s).normalized());
            // v falls from 1 to 0 by point count, not by length along the profile; the division
            // needs at least two points.
            mesh.uvs.push_back(Vector2(float(i) / float(segments), 1 - float(j) / float(rows - 1)));
        }
    }
    for (int j = 0; j + 1 < rows; ++j) {
        for (int i = 0; i < segments; ++i) {
            // Each row holds segments + 1 vertices. With segments = 4, j = 1 and i = 2 the quad is
            // a = 7, b = 8 and, one row down, c = 12, d = 13.
            const int a = j * (segments + 1) + i, b = a + 1, c = a + segments + 1, d = c + 1;
            for (int k : {a, b, d, a, d, c}) mesh.indices.push_back(k);
        }
    }
    Orient(mesh);
    return mesh;
}

Mesh Sphere(float radius, int rings, int segments) {
    std::vector<Vector2> profile;
    for (int j = 0; j <= rings; ++j) {
        const float theta = kPi * float(j) / float(rings);
        profile.push_back(Vector2(radius * std::sin(theta), radius * std::cos(theta)));
    }
    return Lathe(profile, segments);
}

Mesh Capsule(float radius, float length, int segments) {
    std::vector<Vector2> profile;
    const int cap = 6;
    for (int j = 0; j <= cap; ++j) {
        const float theta = 0.5f * kPi * float(j) / float(cap);
        profile.push_back(Vector2(radius * std::sin(theta), length / 2 + radius * std::cos(theta)));
    }
    // The lower cap starts again at the equator, so the segment joining the two arcs is the
    // straight wall. Radius 1 and length 2 run from y = 2 to y = -2, with the wall between 1 and
    // -1.
    for (int j = 0; j <= cap; ++j) {
        const float theta = 0.5f * kPi + 0.5f * kPi * float(j) / float(cap);
        profile.push_back(Vector2(radius * std::sin(theta), -length / 2 + radius * std::cos(theta)));
    }
    return Lathe(profile, segments);
}

Mesh Cylinder(float radius, float height, int segments) {
    return Lathe({{0, height}, {radius, height}, {radius, height}, {radius, 0}, {radius, 0}, {0, 0}},
                 segments);
}

Mesh Cone(float radius, float height, int segments) {
    // Only the base rim is repeated; the tip's normal comes from the slanted side alone.
    return Lathe({{0, height}, {radius, 0}, {radius, 0}, {0, 0}}, segments);
}

Mesh Torus(float major, float minor, int segments, int sides) {
    std::vector<Vector2> profile;
    // Going outwards from the tube's top keeps the normals facing out of the tube, also on the
    // inner side, where the profile climbs.
    for (int j = 0; j <= sides; ++j) {
        const float a = 2 * kPi * float(j) / float(sides);
        profile.push_back(Vector2(major + minor * std::sin(a), minor * std::cos(a)));
    }
    return Lathe(profile, segments);
}

Mesh Extrude(const std::vector<Vector2>& outline, float thickness) {
    Mesh mesh;
    Vector2 centre(0, 0), lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (const Vector2& p : outline) {
        centre = centre + p;
        lo = Vector2(std::min(lo.x, p.x), std::min(lo.y, p.y));
        hi = Vector2(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
    // The mean of the corners, not the centre of area. The outline must not be empty.
    centre = centre / float(outline.size());
    const auto uv = [&](Vector2 p) {
        return Vector2((p.x - lo.x) / std::max(hi.x - lo.x, 1e-6f),
                       (p.y - lo.y) / std::max(hi.y - lo.y, 1e-6f));
    };
    const int n = int(outline.size());
    for (const float side : {1.0f, -1.0f}) {  // the two faces: a fan round the centre
        const int base = int(mesh.positions.size());
        mesh.positions.push_back(Vector3(centre.x, side * thickness / 2, centre.y));
        mesh.normals.push_back(Vector3(0, side, 0));
        mesh.uvs.push_back(uv(centre));
        for (const Vector2& p : outline) {
            mesh.positions.push_back(Vector3(p.x, side * thickness / 2, p.y));
            mesh.normals.push_back(Vector3(0, side, 0));
            mesh.uvs.push_back(uv(p));
        }
        // The modulo closes the fan: with n = 4 and i = 3 the triangle is base, base + 4, base +
        // 1.
        for (int i = 0; i < n; ++i)
            for (int k : {base, base + 1 + i, base + 1 + (i + 1) % n}) mesh.indices.push_back(k);
    }
    for (int i = 0; i < n; ++i) {  // the rim
        const Vector2 p = outline[i], q = outline[(i + 1) % n];
        // The sign depends on which way round the outline was given, so the direction from the
        // centre decides it below.
        const Vector3 normal = Vector3(q.y - p.y, 0, -(q.x - p.x)).normalized();
        const Vector3 out =
            Vector3::Dot(normal, Vector3(p.x - centre.x, 0, p.y - centre.y)) < 0 ? normal * -1.0f : normal;
        // Each edge gets its own four vertices, so the rim's corners stay sharp. Their order is p
        // top, p bottom, q top, q bottom.
        const int base = int(mesh.positions.size());
        for (const Vector2& e : {p, q}) {
            for (const float side : {1.0f, -1.0f}) {
                mesh.positions.push_back(Vector3(e.x, side * thickness / 2, e.y));
                mesh.normals.push_back(out);
                mesh.uvs.push_back(uv(e));
            }
        }
        for (int k : {base, base + 2, base + 3, base, base + 3, base + 1}) mesh.indices.push_back(k);
    }
    Orient(mesh);
    return mesh;
}

void ShapeModel::Add(const Mesh& shape, Vector3 position, Quaternion rotation, Vector3 scale, int cell) {
    const int base = int(mesh_.positions.size());
    const float cellSize = 1.0f / float(kCells);
    const Vector2 corner(float(cell % kCells) * cellSize, float(cell / kCells) * cellSize);
    for (std::size_t i = 0; i < shape.positions.size(); ++i) {
        const Vector3 p = shape.positions[i];
        mesh_.positions.push_back(position + rotation * Vector3(p.x * scale.x, p.y * scale.y, p.z * scale.z));
        const Vector3 n = shape.normals[i];
        // Dividing by the scale keeps normals perpendicular to a stretched surface: scale (2, 1,
        // 1) turns (1, 1, 0) towards (0.5, 1, 0). No scale component may be zero.
        mesh_.normals.push_back(
            (rotation * Vector3(n.x / scale.x, n.y / scale.y, n.z / scale.z)).normalized());
        // Solid cells are sampled at their centre; the pattern cell keeps the part's own UVs, inset.
        const Vector2 uv = cell == kPatternCell ? shape.uvs[i] : Vector2(0.5f, 0.5f);
        // Texture rows run top down in the picture, UVs bottom up.
        const Vector2 at = corner + Vector2(0.1f + 0.8f * uv.x, 0.1f + 0.8f * uv.y) * cellSize;
        // The inset keeps samples off neighbouring cells. Solid cell 6 has its corner at (0.5,
        // 0.25) and its centre at (0.625, 0.375), stored as (0.625, 0.625).
        mesh_.uvs.push_back(Vector2(at.x, 1 - at.y));
    }
    // An odd number of negative axes turns the triangles inside out, so their last two corners are
    // exchanged.
    const bool mirrored = scale.x * scale.y * scale.z < 0;
    for (std::size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
        mesh_.indices.push_back(base + shape.indices[t]);
        mesh_.indices.push_back(base + shape.indices[t + (mirrored ? 2 : 1)]);
        mesh_.indices.push_back(base + shape.indices[t + (mirrored ? 1 : 2)]);
    }
}

Mesh ShapeModel::Take(std::string name) {
    Mesh mesh = std::move(mesh_);
    // A moved-from mesh has no guaranteed content; a new one lets the model be filled again.
    mesh_ = Mesh();
    mesh.name = std::move(name);
    return mesh;
}

std::string PalettePNG(const std::vector<Color>& colours, const Color* spotBase, const Color* spots,
                       unsigned seed) {
    const int side = kCells * kCellPixels;
    engine::Texture2D texture(side, side, engine::TextureFormat::RGBA32);
    for (int cell = 0; cell < kCells * kCells; ++cell) {
        // Cells without a colour turn white; colours past the last cell are ignored.
        const Color colour = cell < int(colours.size()) ? colours[cell] : Color(1, 1, 1, 1);
        for (int y = 0; y < kCellPixels; ++y)
            for (int x = 0; x < kCellPixels; ++x)
                texture.SetPixel((cell % kCells) * kCellPixels + x, (cell / kCells) * kCellPixels + y,
                                 colour);
    }
    if (spotBase && spots) {
        // Patches: each pixel takes the patch colour near a few seeded centres, with a pale net between.
        SeededRandom random(seed);
        std::vector<Vector2> centres;
        for (int i = 0; i < 9; ++i)
            centres.push_back(Vector2(random.Range(0.0f, 1.0f), random.Range(0.0f, 1.0f)));
        const int x0 = (kPatternCell % kCells) * kCellPixels, y0 = (kPatternCell / kCells) * kCellPixels;
        for (int y = 0; y < kCellPixels; ++y) {
            for (int x = 0; x < kCellPixels; ++x) {
                const Vector2 p((float(x) + 0.5f) / kCellPixels, (float(y) + 0.5f) / kCellPixels);
                float nearest = 9, second = 9;
                for (const Vector2& c : centres) {
                    const float dx = std::fabs(p.x - c.x), dy = std::fabs(p.y - c.y);
                    // Distances wrap round the cell's edges, so the pattern meets itself there: x
                    // = 0.95 and 0.05 are 0.1 apart, not 0.9.
                    const float d = std::hypot(std::min(dx, 1 - dx), std::min(dy, 1 - dy));
                    if (d < nearest) {
                        second = nearest;
                        nearest = d;
                    } else if (d < second) {
                        second = d;
                    }
                }
                // Nearly equal distances mean the pixel lies between two patches: 0.30 and 0.34
                // differ by 0.04 and take the base colour.
                texture.SetPixel(x0 + x, y0 + y, second - nearest < 0.06f ? *spotBase : *spots);
            }
        }
    }
    return texture.EncodeToPNG();
}

}  // namespace vellora::content::shapes
