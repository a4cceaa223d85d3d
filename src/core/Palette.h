#pragma once
// Palette: the colours of every screen the guide draws, the visitor's and the staff's, each written once
// and named for its role. Staff mode keeps one colour of its own (kStaffAccent) so staff can tell at a
// glance that the editor, not the visitor's screen, is open. It lives in core because the visitor's screen
// (ui) and staff mode (devmode) both read it and ui already reaches devmode through ar.
//
// Threads: constant data, readable from any thread.

#include "engine/math/Color.h"

namespace vellora::palette {

using engine::Color;

inline constexpr Color kInk{0.09f, 0.11f, 0.16f, 1};          // the start-up screen's background
inline constexpr Color kPanel{0.09f, 0.11f, 0.16f, 0.92f};    // menus, popups, the staff editor
inline constexpr Color kDim{0, 0, 0, 0.6f};                   // behind a popup or notice
inline constexpr Color kBar{0, 0, 0, 0.35f};                  // the top and bottom bars over the camera
inline constexpr Color kToast{0, 0, 0, 0.8f};                 // toasts and the staff toast
inline constexpr Color kHint{0, 0, 0, 0.7f};                  // the "point the camera" hint
inline constexpr Color kAccent{0.93f, 0.42f, 0.20f, 1};       // buttons that act, the spinner, a selection
inline constexpr Color kStaffAccent{0.20f, 0.55f, 0.93f, 1};  // staff mode's buttons
inline constexpr Color kLight{0.96f, 0.96f, 0.96f, 1};        // text and icons on dark
inline constexpr Color kSoft{0.8f, 0.82f, 0.86f, 1};          // secondary text on dark
inline constexpr Color kDark{0.15f, 0.15f, 0.18f, 1};         // text on light, plain buttons over the camera
inline constexpr Color kButton{0.18f, 0.20f, 0.25f, 1};       // plain buttons on a panel
inline constexpr Color kWarning{1, 0.45f, 0.45f, 1};          // a branch not chosen, a failed step
inline constexpr Color kRecord{0.85f, 0.1f, 0.1f, 1};         // the record button while recording
inline constexpr Color kStill{0.55f, 0.55f, 0.55f, 1};        // the camera's last picture, greyed
inline constexpr Color kTrack{1, 1, 1, 0.3f};                 // slider and progress tracks
inline constexpr Color kFaint{1, 1, 1, 0.25f};                // check boxes, the staff top bar
inline constexpr Color kRow{1, 1, 1, 0.06f};                  // list rows
inline constexpr Color kOption{1, 1, 1, 0.08f};               // the branch menu's options
inline constexpr Color kPale{1, 1, 1, 0.85f};                 // the link buttons
inline constexpr Color kClear{1, 1, 1, 0};                    // a button drawn by its icons alone
inline constexpr Color kSelectedRow{0.93f, 0.42f, 0.20f, 0.85f};
inline constexpr Color kHitArea{1, 1, 1, 0.001f};  // invisible, yet it takes taps

}  // namespace vellora::palette
