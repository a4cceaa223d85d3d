#pragma once
// Event lives in engine/services (below the routines, which use it); this name keeps older includes working.
#include "engine/services/Event.h"
