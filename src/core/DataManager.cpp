#include "core/DataManager.h"

#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/services/Debug.h"

namespace vellora {

DataManager* DataManager::Instance() {
    std::lock_guard lock(_lock);
    instance = engine::FindObjectOfType<DataManager>();
    if (!engine::FindObjectsOfType<DataManager>().empty()) return instance.get();
    if (!instance) {
        auto* go = engine::GameObject::Create();
        instance = go->AddComponent<DataManager>();
        go->SetName("DataManager");
    }
    return instance.get();
}

void DataManager::Awake() {
    if (engine::FindObjectsOfType<DataManager>().size() > 1) {
        engine::Object::Destroy(gameObject());
        engine::Object::Destroy(this);
        return;
    }
    engine::DontDestroyOnLoad(gameObject());
    if (guestSignIn) guestSignIn();
}

void DataManager::OnDisable() {
    engine::Debug::Log("Disabled");
}

void DataManager::OnDestroy() {
    instance.Reset();
}

}  // namespace vellora
