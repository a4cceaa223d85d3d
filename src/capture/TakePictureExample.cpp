/*
 * Saves the rendered screen to the gallery and picks media back out of it through NativeGallery,
 * which delivers each picked path to a callback. A picked image takes the longest way: PickImage
 * passes the path to ShowImage, which decodes the file, shrinks it with ScaledDown, puts it on a
 * quad before the main camera and leaves the quad's removal to CoRemoveAfter. Picked videos go out
 * as a file URL, while a mixed pick is only logged by kind.
 */
#include "capture/TakePictureExample.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "capture/CaptureFileName.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/io/Files.h"
#include "engine/math/Quaternion.h"
#include "engine/rendering/Camera.h"
#include "engine/rendering/Material.h"
#include "engine/rendering/Mesh.h"
#include "engine/rendering/MeshFilter.h"
#include "engine/rendering/RenderTexture.h"
#include "engine/rendering/Renderer.h"
#include "engine/rendering/Shader.h"
#include "engine/rendering/Texture2D.h"
#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/services/Screen.h"
#include "sdk/gallery/NativeGallery.h"

namespace vellora {

namespace {

using sdk::gallery::NativeGallery;

// The final return covers a value outside the three enumerators, which then reads as "Denied".
const char* PermissionText(NativeGallery::Permission permission) {
    switch (permission) {
        case NativeGallery::Permission::Denied:
            return "Denied";
        case NativeGallery::Permission::Granted:
            return "Granted";
        case NativeGallery::Permission::ShouldAsk:
            return "ShouldAsk";
    }
    return "Denied";
}

// The image scaled down (box average) so its longer side is at most maxSize; smaller images unchanged.
std::shared_ptr<engine::Texture2D> ScaledDown(const engine::Texture2D& image, int maxSize) {
    const int longer = std::max(image.width(), image.height());
    // A maxSize of zero or less means no limit. The caller gets a copy here too, so the result
    // never shares its lifetime with the image passed in.
    if (maxSize <= 0 || longer <= maxSize) return std::make_shared<engine::Texture2D>(image);
    const double scale = double(maxSize) / longer;
    // With maxSize 1000, a 4000 x 3000 image has scale 0.25 and becomes 1000 x 750. A 5000 x 2
    // strip would round to a height of 0 (0.4), so each side is held to at least 1.
    const int w = std::max(1, int(std::lround(image.width() * scale)));
    const int h = std::max(1, int(std::lround(image.height() * scale)));
    auto out = std::make_shared<engine::Texture2D>(w, h, image.format(), image.name());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each target pixel averages the source pixels from x0 up to but not including x1, and
            // the next box starts where this one ends. Going from 5 columns to 2 gives columns 0-1
            // and 2-4. The max keeps a box at least one pixel wide, so n is never zero in the
            // division below.
            const int x0 = x * image.width() / w, x1 = std::max(x0 + 1, (x + 1) * image.width() / w);
            const int y0 = y * image.height() / h, y1 = std::max(y0 + 1, (y + 1) * image.height() / h);
            int sum[4] = {0, 0, 0, 0}, n = 0;
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx, ++n) {
                    const engine::Color32 c = image.GetPixel(sx, sy);
                    sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
                }
            }
            // Integer division drops the fraction, and alpha is averaged like a colour channel,
            // without weighting the colours.
            out->SetPixel(x, y,
                          engine::Color32(std::uint8_t(sum[0] / n), std::uint8_t(sum[1] / n),
                                          std::uint8_t(sum[2] / n), std::uint8_t(sum[3] / n)));
        }
    }
    out->Apply();
    return out;
}

}  // namespace

engine::Routine TakePictureExample::TakeScreenshotSave() {
    // Before the end of the frame the screen would not yet hold the finished picture.
    co_await delayendframe;
    // A camera fills the screen here: its pixel size is the screen's.
    const int width = engine::Screen::width();
    const int height = engine::Screen::height();
    auto picture = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA32);
    // With no active render texture, ReadPixels reads the screen rather than a target left active
    // by other code.
    engine::RenderTexture::SetActive(nullptr);
    if (!picture->ReadPixels(0, 0, width, height, 0, 0)) {
        engine::Debug::LogError("[TakePictureExample] nothing drawn on the screen to save");
        co_return;
    }
    picture->Apply();
    NativeGallery::SaveImageToGallery(picture->EncodeToPNG(), "Quenta",
                                      PhotoFileName(std::chrono::system_clock::now()),
                                      [](bool, const std::string&) { engine::Debug::Log("저장 완료"); });
    picture.reset();
}

void TakePictureExample::PickImage(int maxSize) {
    // The answer may come after this component is destroyed; the reference then reads null, where
    // a captured this would dangle.
    engine::Ref<TakePictureExample> self(this);
    const auto permission = NativeGallery::GetImageFromGallery(
        [self, maxSize](const std::string& path) {
            if (!self || path.empty()) return;
            engine::Debug::Log("Image path: " + path);
            self->ShowImage(path, maxSize);
        },
        "", "image/*");
    engine::Debug::Log(std::string("Permission result: ") + PermissionText(permission));
}

// Reading, decoding and the camera lookup all come before the quad is created, so an early return
// leaves nothing behind in the scene.
void TakePictureExample::ShowImage(const std::string& path, int maxSize) {
    // The 1 x 1 size is a placeholder; LoadImage replaces it with the picture's own, which
    // ScaledDown relies on.
    engine::Texture2D loaded(1, 1);
    const std::optional<std::string> bytes = engine::ReadFileBytes(path);
    if (!bytes || !loaded.LoadImage(*bytes)) {
        engine::Debug::Log("Couldn't load texture from " + path);
        return;
    }
    std::shared_ptr<engine::Texture2D> texture = ScaledDown(loaded, maxSize);
    engine::Camera* main = engine::Camera::main();
    if (!main) {
        engine::Debug::LogWarning("[TakePictureExample] no main camera to show the image before");
        return;
    }
    auto* quad = engine::GameObject::Create("Quad");
    engine::Transform* view = main->transform();
    // The pose is set once and the quad is not parented to the camera, so it stays put when the
    // camera moves on.
    quad->transform()->SetPosition(view->position() + view->forward() * kQuadDistance);
    quad->transform()->SetRotation(engine::Quaternion::LookRotation(view->forward()));
    // Width stays 1 and height follows the picture's ratio: 1000 x 750 gives 0.75.
    quad->transform()->SetLocalScale(
        engine::Vector3(1, float(texture->height()) / float(texture->width()), 1));
    quad->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::UnitQuad();
    // Unlit, so the picture shows its own colours whatever the scene's light; else the lit fallback.
    engine::Shader* shader = engine::Shader::Find("Mobile/Unlit (Supports Lightmap)");
    if (!shader || !shader->isSupported()) shader = engine::Shader::Find("Legacy Shaders/Diffuse");
    auto material = std::make_shared<engine::Material>(shader, "Picked image");
    material->SetTexture("_MainTex", texture);
    quad->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    quad_ = engine::Ref(quad);
    // A later pick overwrites quad_, but the earlier quad still goes on time because its routine
    // holds its own reference.
    StartCoroutine(CoRemoveAfter(quad_, kQuadSeconds));
}

// The quad is taken by value so that it lives in the routine across the wait; a C++ reference to
// quad_ would follow it to a newer quad.
engine::Routine TakePictureExample::CoRemoveAfter(engine::Ref<engine::GameObject> quad, double seconds) {
    co_await engine::WaitForSeconds{seconds};
    // The image goes with the quad's material, the last holder of it.
    if (quad) engine::Object::Destroy(quad.get());
}

void TakePictureExample::PickVideo() {
    const auto permission = NativeGallery::GetVideoFromGallery(
        [](const std::string& path) {
            // An empty path means there is nothing to open. The callback uses no member, so it
            // needs no reference to the component.
            if (path.empty()) return;
            engine::Debug::Log("Video path: " + path);
            // The desktop's player shows it full screen.
            engine::Application::OpenURL("file://" + path);
        },
        "Select a video", "video/*");
    engine::Debug::Log(std::string("Permission result: ") + PermissionText(permission));
}

void TakePictureExample::PickImageOrVideo() {
    if (!NativeGallery::CanSelectMultipleMediaTypesFromGallery()) return;
    // The media kinds are bit flags, combined as integers and cast back to ask for both in one
    // request.
    const auto both =
        static_cast<NativeGallery::MediaType>(static_cast<int>(NativeGallery::MediaType::Image) |
                                              static_cast<int>(NativeGallery::MediaType::Video));
    const auto permission = NativeGallery::GetMixedMediaFromGallery(
        [](const std::string& path) {
            if (path.empty()) return;
            engine::Debug::Log("Media path: " + path);
            // The callback receives only a path, so the kind has to be worked out from the file.
            switch (NativeGallery::GetMediaTypeOfFile(path)) {
                case NativeGallery::MediaType::Image:
                    engine::Debug::Log("Picked image");
                    break;
                case NativeGallery::MediaType::Video:
                    engine::Debug::Log("Picked video");
                    break;
                default:
                    engine::Debug::Log("Probably picked something else");
                    break;
            }
        },
        both, "Select an image or video");
    engine::Debug::Log(std::string("Permission result: ") + PermissionText(permission));
}

}  // namespace vellora
