// Visibility: one writer of isVisible, one rule per camera (its culling mask and view), one call per change.

#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "support/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Counts visibility callbacks and compares them with the renderer's isVisible flag. The fixture
// sets up one camera and places quads with a Watcher in front of it; a test then changes a mask,
// position, enabled or active state and runs frames, because the callbacks are checked after
// frames have passed. The last test looks at the player's component lists instead, which react
// without a frame.
struct Watcher : engine::MonoBehaviour {
    int shown = 0, hidden = 0;
    void OnBecameVisible() override { ++shown; }
    void OnBecameInvisible() override { ++hidden; }
};

class VisibilityTest : public testing_support::EngineTest {
protected:
    VisibilityTest() { camera_ = GameObject::Create("Camera")->AddComponent<engine::Camera>(); }

    // A quad 5 units before the camera on the given layer, with a watcher.
    Watcher* Quad(const char* name, int layer, Vector3 offset = {}) {
        auto* go = GameObject::Create(name);
        go->SetLayer(layer);
        // Only the x and y of offset are used; z stays 5 so that the quad is in front of the
        // camera.
        go->transform()->SetPosition(Vector3(offset.x, offset.y, 5.0f));
        go->AddComponent<engine::MeshFilter>()->sharedMesh = quad_;
        go->AddComponent<engine::MeshRenderer>();
        return go->AddComponent<Watcher>();
    }

    std::shared_ptr<engine::Mesh> quad_ = engine::Mesh::UnitQuad();
    engine::Camera* camera_ = nullptr;
};

TEST_F(VisibilityTest, AnObjectOnALayerTheCameraSkipsGetsNoVisibilityCall) {
    // Clears bit 9 and leaves the other 31 set, so layer 9 alone is skipped.
    camera_->cullingMask = ~(1 << 9);
    Watcher* skipped = Quad("Skipped", 9);
    Watcher* seen = Quad("Seen", 0);
    player().RunFrames(10);
    // The sum covers both callbacks: an object that was never visible must not be told that it
    // became invisible either.
    EXPECT_EQ(skipped->shown + skipped->hidden, 0);
    EXPECT_FALSE(skipped->GetComponent<engine::MeshRenderer>()->isVisible);
    EXPECT_EQ(seen->shown, 1) << "raised once, not on every frame";
    EXPECT_EQ(seen->hidden, 0);
    EXPECT_TRUE(seen->GetComponent<engine::MeshRenderer>()->isVisible);
}

TEST_F(VisibilityTest, EachChangeIsRaisedOnce) {
    Watcher* w = Quad("Quad", 0);
    auto* renderer = w->GetComponent<engine::MeshRenderer>();
    player().RunFrames(3);
    ASSERT_EQ(w->shown, 1);

    w->transform()->SetPosition(Vector3(0, 0, -5));  // behind the camera
    player().RunFrames(3);
    EXPECT_EQ(w->hidden, 1);
    EXPECT_FALSE(renderer->isVisible);

    w->transform()->SetPosition(Vector3(0, 0, 5));
    player().RunFrames(3);
    EXPECT_EQ(w->shown, 2);

    renderer->SetEnabled(false);  // leaves the player's list: seen by no camera
    player().RunFrames(3);
    EXPECT_EQ(w->hidden, 2);
    EXPECT_FALSE(renderer->isVisible);

    renderer->SetEnabled(true);
    player().RunFrames(3);
    EXPECT_EQ(w->shown, 3);

    // Deactivating the whole object still delivers the invisible call to the Watcher on it.
    w->gameObject()->SetActive(false);
    player().RunFrames(3);
    EXPECT_EQ(w->hidden, 3);
    EXPECT_EQ(w->shown, 3);
}

TEST_F(VisibilityTest, ASecondCameraThatSeesTheLayerMakesItVisible) {
    camera_->cullingMask = ~(1 << 9);
    Watcher* w = Quad("Quad", 9);
    player().RunFrames(2);
    EXPECT_EQ(w->shown, 0);
    auto* other = GameObject::Create("Other")->AddComponent<engine::Camera>();
    // The exact complement of the first camera's mask, so this camera alone can see layer 9 and
    // disabling it must hide the quad again.
    other->cullingMask = 1 << 9;
    player().RunFrames(2);
    EXPECT_EQ(w->shown, 1);
    other->SetEnabled(false);
    player().RunFrames(2);
    EXPECT_EQ(w->hidden, 1);
}

TEST_F(VisibilityTest, TheListsHoldLiveEnabledComponentsOnly) {
    Watcher* w = Quad("Quad", 0);
    // These are references to the live lists, so the sizes below follow enabling, activation,
    // cloning and destruction at once, with no frame in between.
    auto& renderers = player().Components<engine::Renderer>();
    auto& cameras = player().Components<engine::Camera>();
    EXPECT_EQ(renderers.size(), 1u);
    EXPECT_EQ(cameras.size(), 1u);
    w->gameObject()->SetActive(false);
    camera_->SetEnabled(false);
    EXPECT_EQ(renderers.size(), 0u);
    EXPECT_EQ(cameras.size(), 0u);
    w->gameObject()->SetActive(true);
    camera_->SetEnabled(true);
    EXPECT_EQ(renderers.size(), 1u);
    EXPECT_EQ(cameras.size(), 1u);
    auto* copy = engine::Instantiate(w->gameObject());
    EXPECT_EQ(renderers.size(), 2u) << "a live copy joins";
    engine::Object::DestroyImmediate(copy);
    engine::Object::DestroyImmediate(w->gameObject());
    EXPECT_EQ(renderers.size(), 0u);
    player().RunFrames(1);  // the holes close
    // The size was already 0 before the frame; tidying the list must not change what it reports.
    EXPECT_EQ(renderers.size(), 0u);
}

}  // namespace
