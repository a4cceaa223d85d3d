/*
 * Gives engine objects their identity and lifetime, and destroys them at once or through the
 * player's queue.
 */
#include "engine/core/Object.h"

#include <atomic>

#include "engine/core/Player.h"

namespace engine {

namespace {
std::atomic<std::int64_t> nextInstanceId{1};
}

Object::Object(std::string name)
    : name_(std::move(name)), id_(nextInstanceId++), lifetime_(std::make_shared<detail::Lifetime>()) {}

Object::Object(const Object& other) : Object(other.name_) {}

Object::~Object() {
    lifetime_->End();
}

void Object::DestroyNow() {
    MarkDestroyed();
}

void Object::Destroy(Object* object) {
    if (IsNull(object)) return;
    if (Player* player = Player::TryCurrent()) {
        player->QueueDestroy(object);
    } else {
        // Without a player there is no end of frame to wait for, so the object is destroyed now.
        object->DestroyNow();
    }
}

void Object::DestroyImmediate(Object* object) {
    if (IsNull(object)) return;
    object->DestroyNow();
}

}  // namespace engine
