#pragma once
// ExhibitClasses: the table of the exhibit classes whose set-up is more than data (the rest are edits in
// the museum table, see ExhibitEdits), by class name, which the registry loads.
//
// Threads: any thread (a constant table). Ownership: static.

#include <utility>
#include <vector>

#include "exhibits/ExhibitRegistry.h"

namespace vellora {

const std::vector<std::pair<const char*, ExhibitRegistry::Factory>>& ExhibitClassTable();

}  // namespace vellora
