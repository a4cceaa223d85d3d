#pragma once
// The engine's JSON type by name only, for headers that pass values along without reading them.

#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::ordered_json;

}  // namespace engine
