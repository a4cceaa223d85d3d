#pragma once
// Where text sits in its rectangle and what happens to what does not fit: shared by the text engine and
// the UI toolkit's Text, so a label's settings reach the layout as they are.

namespace engine::text {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

}  // namespace engine::text
