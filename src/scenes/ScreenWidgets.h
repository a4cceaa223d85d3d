#pragma once
// The building blocks the visitor's and the staff screens are made of: UI objects placed in their parent,
// filled rectangles, labels, buttons. Each screen keeps its own colours and passes them in.
//
// Objects are created in the active scene. Thread safety: main thread only.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/TextTypes.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace vellora::scenes::widgets {

// A UI object at a point of its parent: anchor = pivot = at (so the offset moves its edge at that point),
// with a size. Without a parent it is a root.
engine::GameObject* Node(const std::string& name, engine::GameObject* parent, engine::Vector2 at,
                         engine::Vector2 size, engine::Vector2 offset = {});
// A UI object covering its parent.
engine::GameObject* Stretched(const std::string& name, engine::GameObject* parent);
engine::ui::Image* Fill(engine::GameObject* object, engine::Color color);
// A label over the whole parent, shrinking to fit down to half its size.
engine::ui::Text* Label(engine::GameObject* parent, const std::string& text, int size, engine::Color color,
                        engine::ui::TextAnchor align = engine::ui::TextAnchor::MiddleCenter,
                        const std::string& name = "Label");
// A filled button, with a label when text is given.
engine::ui::Button* Button(const std::string& name, engine::GameObject* parent, engine::Vector2 at,
                           engine::Vector2 size, engine::Vector2 offset, engine::Color color,
                           const std::string& text, int textSize, engine::Color textColor);

// An icon of the Material Icons font (Debian's fonts-material-design-icons-iconfont), over the parent.
engine::ui::Text* Icon(engine::GameObject* parent, const char* glyph, int size, engine::Color color,
                       const std::string& name = "Icon");

// Code points of the Material Icons font, as UTF-8.
namespace icons {
inline constexpr const char* kMenu = "\uE5D2";
inline constexpr const char* kClose = "\uE5CD";
inline constexpr const char* kArOn = "\uE9FE";          // view_in_ar
inline constexpr const char* kArOff = "\uE8F5";         // visibility_off
inline constexpr const char* kSwitchCamera = "\uEA37";  // flip_camera_android
inline constexpr const char* kAlbum = "\uE413";         // photo_library
inline constexpr const char* kStop = "\uE047";
inline constexpr const char* kRing = "\uE40C";  // panorama_fish_eye: the shutter's rim
inline constexpr const char* kDisc = "\uE3FA";  // lens: the shutter's face
inline constexpr const char* kHome = "\uE88A";
inline constexpr const char* kPhoto = "\uE412";  // photo_camera
inline constexpr const char* kVideo = "\uE04B";  // videocam
inline constexpr const char* kRetry = "\uE5D5";  // refresh
}  // namespace icons

}  // namespace vellora::scenes::widgets
