#pragma once
// GalleryOpener: how capture code opens the device gallery app (the platform helper's
// OpenNativeGalleryTask): it answers once, on the main thread, whether the app opened. The scene wires
// the platform's; without one, capture code answers false at once.

#include <functional>

namespace vellora {

using GalleryOpener = std::function<void(std::function<void(bool opened)> onAnswer)>;

}  // namespace vellora
