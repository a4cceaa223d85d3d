#pragma once
// Names under which the app's scenes are registered (src/scenes builds them; the UI loads the overlay by
// name).

namespace vellora::scenes {

inline constexpr const char* kStartUp = "StartUp";
inline constexpr const char* kMain = "ARMain";
inline constexpr const char* kLoadUIAdditive = "LoadUIAdditive";

}  // namespace vellora::scenes
