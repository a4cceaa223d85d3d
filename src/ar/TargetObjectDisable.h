#pragma once
// TargetObjectDisable lives in src/util (exhibit set-ups add it); this name keeps older includes working.
#include "util/TargetObjectDisable.h"
