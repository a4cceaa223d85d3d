/*
 * Starts platform pages and tells the caller how it went. The gallery path runs as a task that
 * answers through a callback, one scheduler turn after a successful start but at once after a
 * failure; the settings path throws instead.
 */
#include "ui/AndroidTools.h"

#include <exception>
#include <stdexcept>

#include "engine/services/Application.h"
#include "engine/services/Debug.h"
#include "engine/tasks/MainThread.h"
#include "sdk/android/AndroidPlatform.h"

namespace vellora {

void AndroidTools::OpenNativeGalleryTask(std::function<void(bool)> awaitOpen) {
    if (engine::Application::platform() == engine::RuntimePlatform::Android) {
        // No one awaits this task, so the callback is the caller's only news of the result.
        OpenGalleryTask(std::move(awaitOpen)).Forget();
        return;
    }
    if (awaitOpen) awaitOpen(false);
}

engine::Task<void> AndroidTools::OpenGalleryTask(std::function<void(bool)> awaitOpen) {
    bool opened = false;
    try {
        opened = sdk::android::AndroidPlatform::OpenGalleryApp();
        // Turns a plain refusal into an exception, so that both kinds of failure share one
        // handler.
        if (!opened) throw std::runtime_error("the gallery app did not start");
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("갤러리 앱 실행 실패 ") + e.what());
        if (awaitOpen) awaitOpen(false);
        co_return;
    }
    // Yield once to the scheduler: the rest runs with the next frame's posted work.
    engine::TaskCompletionSource<void> next;
    engine::MainThread::Post([next]() mutable { next.TrySetResult(); });
    co_await next.task();
    if (awaitOpen) awaitOpen(true);
}

void AndroidTools::OpenSettings() {
    if (!sdk::android::AndroidPlatform::OpenAppSettings())
        throw std::runtime_error("the settings page did not open");
}

}  // namespace vellora
