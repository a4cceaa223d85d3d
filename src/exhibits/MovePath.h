#pragma once
// MovePath: flight paths (lists of way-point nodes) and the 8-second flight of an object along a randomly
// chosen one, after which the object is hidden. PathList is one path.
//
// Threads: main thread only. Ownership: owned by its game object; way points are borrowed handles
// (re-pointed into copies by Instantiate).

#include <vector>

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace vellora {

struct PathList {
    std::vector<engine::Ref<engine::Transform>> path;  // in flight order
};

class MovePath : public engine::MonoBehaviour {
public:
    static constexpr float kFlightSeconds = 8.0f;

    std::vector<PathList> pathgroup;

    // The path at index; an empty one when out of range.
    PathList GetPath(int index) const;
    // Places tr at the first way point of a random path, shows it and flies it along that path, facing
    // ahead; hidden when the flight ends. Nothing happens without paths or way points.
    void DoMovePath(engine::Transform* tr);

protected:
    void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace vellora
