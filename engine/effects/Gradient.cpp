/*
 * Samples colour and alpha keys separately, so the alpha track replaces any alpha held in the
 * colour keys. An empty colour list gives white, an empty alpha list full opacity.
 */
#include "engine/effects/Gradient.h"

namespace engine {

namespace {
template <typename Key, typename Value, typename Get>
Value Sample(const std::vector<Key>& keys, float t, Value fallback, Get get) {
    if (keys.empty()) return fallback;
    if (t <= keys.front().time) return get(keys.front());
    // Relies on keys in ascending time. With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25.
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const float span = keys[i].time - keys[i - 1].time;
            const float f = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
            return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
        }
    }
    return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float time) const {
    Color c = Sample(colorKeys, time, Color::white(), [](const GradientColorKey& k) { return k.color; });
    c.a = Sample(alphaKeys, time, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return c;
}

}  // namespace engine
