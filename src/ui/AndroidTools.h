#pragma once
// AndroidTools: opens the device gallery app and this app's system settings page (where its
// permissions are granted), through the platform stand-in's intents.
// Threads: main thread only.

#include <functional>

#include "engine/tasks/Task.h"

namespace vellora {

class AndroidTools {
public:
    // On Android, OpenGalleryTask; elsewhere awaitOpen(false) at once.
    static void OpenNativeGalleryTask(std::function<void(bool)> awaitOpen = {});
    // Opens the gallery app; then awaitOpen(true), or awaitOpen(false) after a failure (logged).
    static engine::Task<void> OpenGalleryTask(std::function<void(bool)> awaitOpen = {});
    // Opens the app's details settings page; an error reaches the caller.
    static void OpenSettings();
};

}  // namespace vellora
