#pragma once
// SampleCode: a test-scene button that opens the device gallery app and logs how it went.
// Threads: main thread. Ownership: a component of the sample scene.

#include "capture/GalleryOpener.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/routines/Routine.h"

namespace vellora {

class SampleCode : public engine::MonoBehaviour {
public:
    GalleryOpener openNativeGallery;  // see GalleryOpener.h

    void OnOpenGalleryButtonClick();

private:
    engine::Routine CoOpenGallery();
};

}  // namespace vellora
