/*
 * Tests reachability once more than checkTime has built up and, when online, invokes the confirm
 * button's click and deactivates its own object.
 */
#include "core/AutoConnectionCheck.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/services/Application.h"

namespace vellora {

void AutoConnectionCheck::OnEnable() {
    currentTime = 0.0f;
}

void AutoConnectionCheck::Update() {
    currentTime += engine::Time::deltaTime();
    if (!gameObject()->activeInHierarchy() || !confirmButton || currentTime <= checkTime) return;
    // Reset before the test, so an offline result waits another interval instead of retesting
    // every frame.
    currentTime = 0.0f;
    if (engine::Application::internetReachability() != engine::NetworkReachability::NotReachable) {
        confirmButton->onClick.Invoke();
        gameObject()->SetActive(false);
    }
}

}  // namespace vellora
