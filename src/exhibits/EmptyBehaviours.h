#pragma once
// Behaviours with no fields and no steps that content bundles may name: they exist so that such bundles
// load. ArContent_msg64 is a plain behaviour, not an exhibit behaviour of the dispatch.
//
// Threads: main thread only. Ownership: owned by their game objects.

#include "engine/core/MonoBehaviour.h"

namespace vellora {

class SoundPlayTime : public engine::MonoBehaviour {};
class ArContent_msg64 : public engine::MonoBehaviour {};

}  // namespace vellora

namespace KADRO {

class Balloon : public engine::MonoBehaviour {};
class Butterfly : public engine::MonoBehaviour {};
class Dinosaur_AniFrameEvent : public engine::MonoBehaviour {};
class Dinosaur_Manager : public engine::MonoBehaviour {};
class DragLine : public engine::MonoBehaviour {};
class EventManager : public engine::MonoBehaviour {};
class FlowerJoystickMgr : public engine::MonoBehaviour {};
class BalloonWallManager : public engine::MonoBehaviour {};

}  // namespace KADRO
