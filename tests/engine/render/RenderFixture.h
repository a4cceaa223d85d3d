#pragma once
// A player with a headless device and renderer, and small scene builders for pixel tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/SceneRenderer.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/Renderer.h"
#include "support/EngineFixture.h"

namespace render_test {

// A unit quad in the XY plane facing -Z (towards a camera at the origin looking down +Z), wound clockwise
// as seen from the front.

inline int Channel(engine::Color32 c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : c.b;
}

// Within tolerance of an expected colour, channel by channel.
inline ::testing::AssertionResult Near(engine::Color32 actual, int r, int g, int b, int tolerance = 12) {
    const int want[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        // The bound is inclusive: with the default of 12, a wanted 255 accepts 243 and refuses
        // 242. The first channel that is off ends the loop, but the message shows the whole pixel.
        if (std::abs(Channel(actual, i) - want[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                   << ") is not near (" << r << ", " << g << ", " << b << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class RenderTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        std::string error;
        device_ = engine::render::CreateHeadlessDevice(64, 64, &error);
        // A failed ASSERT leaves SetUp at once, so the null device is not dereferenced below, and
        // the test body is skipped.
        ASSERT_TRUE(device_) << error;
        renderer_ = std::make_unique<engine::render::SceneRenderer>(*device_);
        ASSERT_TRUE(renderer_->valid()) << renderer_->error();
        renderer_->Install();
    }
    // The renderer was built on the device, so it goes first. Resetting an empty pointer is
    // harmless, which matters because TearDown also runs after a failed SetUp.
    void TearDown() override {
        renderer_.reset();
        device_.reset();
    }

    engine::Camera* MakeCamera(engine::Color background = engine::Color(0, 0, 0, 1)) {
        auto* go = engine::GameObject::Create("Camera");
        go->SetTag("MainCamera");
        auto* camera = go->AddComponent<engine::Camera>();
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = background;
        // Half the view height at distance z is z * tan(30°), about 0.577 z. At z = 5 the 64
        // pixels span 5.77 units, about 11 pixels per unit, and the square target makes this hold
        // for both axes. Changing the angle moves the pixels that the tests probe.
        camera->fieldOfView = 60;
        return camera;
    }

    // A quad of the given size at distance z in front of the camera, drawn with the material.
    engine::GameObject* MakeQuad(const std::string& name, std::shared_ptr<engine::Material> material, float z,
                                 float size = 1.0f, engine::Vector3 offset = {}) {
        auto* go = engine::GameObject::Create(name);
        // The distance comes from z; the z part of offset is ignored.
        go->transform()->SetPosition(engine::Vector3(offset.x, offset.y, z));
        go->transform()->SetLocalScale(engine::Vector3(size, size, size));
        go->AddComponent<engine::MeshFilter>()->sharedMesh = quad_;
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(std::move(material));
        return go;
    }

    static std::shared_ptr<engine::Material> Mat(const std::string& shader, engine::Color color) {
        // The shader's name doubles as the material's name.
        auto m = std::make_shared<engine::Material>(std::string_view(shader), shader);
        m->SetColor(color);
        return m;
    }

    std::shared_ptr<engine::Texture2D> Frame() {
        renderer_->RenderFrame();
        return renderer_->ReadScreen();
    }

    std::unique_ptr<engine::render::RenderDevice> device_;
    std::unique_ptr<engine::render::SceneRenderer> renderer_;
    std::shared_ptr<engine::Mesh> quad_ = engine::Mesh::UnitQuad();
};

}  // namespace render_test
