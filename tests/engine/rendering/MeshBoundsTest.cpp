// Mesh bounds: four vertices at a time in lanes, the rest one by one; every count gives the exact box.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/rendering/Mesh.h"

namespace {

using engine::Vector3;

TEST(MeshBoundsTest, EveryCountGivesTheExactBox) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (std::size_t count : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u, 64u, 1001u}) {
        SCOPED_TRACE(count);
        engine::Mesh mesh("m");
        for (std::size_t i = 0; i < count; ++i)
            mesh.vertices.emplace_back(coordinate(random), coordinate(random), coordinate(random));
        // The extremes anywhere: in the first vertex, in any lane, in the tail.
        mesh.vertices[count / 2].x = 99.0f;
        mesh.vertices[count - 1].z = -99.0f;
        Vector3 lo = mesh.vertices[0], hi = lo;
        for (const Vector3& v : mesh.vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        mesh.RecalculateBounds();
        const Vector3 center = (lo + hi) * 0.5f, size = hi - lo;
        EXPECT_EQ(mesh.bounds.center.x, center.x);
        EXPECT_EQ(mesh.bounds.center.y, center.y);
        EXPECT_EQ(mesh.bounds.center.z, center.z);
        EXPECT_EQ(mesh.bounds.size.x, size.x);
        EXPECT_EQ(mesh.bounds.size.y, size.y);
        EXPECT_EQ(mesh.bounds.size.z, size.z);
    }
}

}  // namespace
