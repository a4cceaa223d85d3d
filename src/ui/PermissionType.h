#pragma once
// PermissionType: the kind of the pending permission question (the value kept in permissionMode); Exit
// marks the exit question of the confirmation popup.

namespace vellora {

enum class PermissionType { Camera = 0, WriteStorage = 1, PhotoVideo = 2, MicroPhone = 3, Exit = 4 };

}  // namespace vellora
