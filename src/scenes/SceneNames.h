#pragma once
// The scene names live in src/core (the UI loads one of them); this name keeps older includes working.
#include "core/SceneNames.h"
