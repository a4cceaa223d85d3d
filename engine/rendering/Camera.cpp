/*
 * Keeps each camera's place in its player's component list in step with its live and enabled
 * states, and answers camera lookups from that list. Render requests go through one handler shared
 * by the whole process.
 */
#include "engine/rendering/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"

namespace engine {

namespace {
std::function<void(Camera&)>& Handler() {
    static std::function<void(Camera&)> handler;
    return handler;
}
}  // namespace

// Takes the first tagged entry in list order, so when several cameras carry the tag the one
// enabled earliest wins.
Camera* Camera::main() {
    for (Camera* camera : allCameras()) {
        if (camera->CompareTag("MainCamera")) return camera;
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    Player* player = Player::TryCurrent();
    if (!player) return {};
    return player->Components<Camera>().Snapshot<Camera>();
}

// Both hooks store the same condition, live and enabled, so the order in which the two states
// change does not matter.
void Camera::OnLiveChanged(bool live) {
    listed_.Set(*this, ComponentListKind<Camera>(), live && enabled());
}

void Camera::OnEnabledChanged() {
    listed_.Set(*this, ComponentListKind<Camera>(), enabled() && IsLiveNow());
}

void Camera::Render() {
    ++renderRequests_;
    // The request is counted even with no handler; the test is needed because calling an empty
    // std::function throws.
    if (Handler()) Handler()(*this);
}

void Camera::SetRenderHandler(std::function<void(Camera&)> handler) {
    Handler() = std::move(handler);
}

const FieldTable& Camera::Fields() {
    static const FieldTable table = FieldTable::Of<Camera>(
        "Camera", &Behaviour::Fields(),
        {
            Field::Of("fieldOfView", &Camera::fieldOfView),
            Field::Of("nearClipPlane", &Camera::nearClipPlane),
            Field::Of("farClipPlane", &Camera::farClipPlane),
            Field::Of("orthographic", &Camera::orthographic),
            Field::Of("orthographicSize", &Camera::orthographicSize),
            Field::Of("depth", &Camera::depth),
            Field::Of("cullingMask", &Camera::cullingMask),
            Field::Of("clearFlags", &Camera::clearFlags, {"Skybox", "SolidColor", "Depth", "Nothing"}),
            Field::Of("backgroundColor", &Camera::backgroundColor),
            Field::Of("targetTexture", &Camera::targetTexture),
        });
    return table;
}

}  // namespace engine
