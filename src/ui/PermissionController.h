#pragma once
// PermissionController: maps a permission name to the name to test on the running Android version and
// to its PermissionType, filled on its first frame from the API level.
// Threads: main thread only. Ownership: a component of the scene.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "engine/core/MonoBehaviour.h"

namespace vellora {

class IPermissionController {
public:
    virtual ~IPermissionController() = default;
    virtual std::pair<std::string, int> PermissionUISet(const std::string& permission) = 0;
    virtual void PermissionRequest(int permissionMode) = 0;
};

class PermissionController : public engine::MonoBehaviour, public IPermissionController {
public:
    std::map<std::string, std::string> permissionType;  // name -> name tested here
    std::map<std::string, int> permissionMode;          // name -> PermissionType
    std::map<int, std::function<void()>> permissionFunctionMap;

    void Start() override;
    // ("", -1) when granted, else (tested name, PermissionType). A name not in the table throws.
    std::pair<std::string, int> PermissionUISet(const std::string& permission) override;
    void PermissionRequest(int permissionMode) override;

    int apiLevel() const { return apiLevel_; }

private:
    int apiLevel_ = 0;
};

// IOSPermissionChecker: the iOS counterpart has no behaviour of its own.
class IOSPermissionChecker : public engine::MonoBehaviour {};

}  // namespace vellora
