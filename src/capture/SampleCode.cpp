#include "capture/SampleCode.h"

#include <memory>

#include "engine/services/Debug.h"

namespace vellora {

void SampleCode::OnOpenGalleryButtonClick() {
    engine::Debug::Log("Start");
    StartCoroutine("CoOpenGallery", CoOpenGallery());
}

engine::Routine SampleCode::CoOpenGallery() {
    // Shared with the callback, which may answer after this routine was stopped.
    auto waiting = std::make_shared<bool>(true);
    engine::Debug::Log("Task Start OpenNativeGalleryTask");
    auto answer = [waiting](bool opened) {
        *waiting = false;
        engine::Debug::Log(std::string("Task End OpenNativeGalleryTask: ") + (opened ? "True" : "False"));
    };
    if (openNativeGallery) {
        openNativeGallery(answer);
    } else {
        answer(false);
    }
    // A plain pointer in the awaited lambda: GCC 12 destroys owning captures of a co_await temporary twice.
    const bool* pending = waiting.get();
    co_await engine::WaitWhile{[pending] { return *pending; }};
    engine::Debug::Log("End");
}

}  // namespace vellora
