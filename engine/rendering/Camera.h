#pragma once
// Camera: projection and what it sees (culling mask, target texture). Render() records a request that
// a drawing back end, when one is attached, carries out.
//
// A live, enabled camera is in its player's list (Player::Components<Camera>()).
// Ownership: a component of its game object; the target texture is shared (see Texture2D).
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ComponentList.h"
#include "engine/math/Color.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/rendering/Texture2D.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
public:
    // The first enabled camera tagged "MainCamera" in the loaded scenes, or null.
    static Camera* main();
    // The live, enabled cameras, in the order they were enabled.
    static std::vector<Camera*> allCameras();

    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float depth = 0.0f;
    int cullingMask = -1;  // every layer
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    std::shared_ptr<Texture2D> targetTexture;

    // The world ray through a screen point (pixels, origin bottom-left) for the Screen's size.
    Ray ScreenPointToRay(Vector2 screenPoint) const;
    // A copy has the same settings and no render requests.
    static const FieldTable& Fields();  // see FieldTable.h

    // Renders once now, outside the frame's own pass.
    void Render();
    int renderRequests() const { return renderRequests_; }
    // Who carries out Render() (a drawing back end); none by default.
    static void SetRenderHandler(std::function<void(Camera&)> handler);

protected:
    void OnLiveChanged(bool live) override;
    void OnEnabledChanged() override;

private:
    int renderRequests_ = 0;
    ListEntry listed_;
};

}  // namespace engine
