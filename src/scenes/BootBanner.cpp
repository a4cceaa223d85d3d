/*
 * Writes one log line describing the running app and device when the component wakes.
 */
#include "scenes/BootBanner.h"

#include "engine/services/Application.h"
#include "engine/services/Debug.h"

namespace vellora::scenes {

void BootBanner::Awake() {
    using engine::Application;
    // The first literal is wrapped in std::string so that each + joins text.
    engine::Debug::Log(std::string("Vellora Guide ") + Application::version() + " on " +
                       engine::ToString(Application::platform()) + ", system language " +
                       engine::ToString(Application::systemLanguage()) + ", data " +
                       Application::persistentDataPath().string());
}

}  // namespace vellora::scenes
