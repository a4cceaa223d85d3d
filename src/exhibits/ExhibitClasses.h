#pragma once
// ExhibitClasses: the table of the 60 exhibit behaviour classes by class name, which the registry loads.
//
// Threads: any thread (a constant table). Ownership: static.

#include <utility>
#include <vector>

#include "exhibits/ExhibitRegistry.h"

namespace vellora {

const std::vector<std::pair<const char*, ExhibitRegistry::Factory>>& ExhibitClassTable();

}  // namespace vellora
