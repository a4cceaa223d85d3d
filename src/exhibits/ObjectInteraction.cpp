#include "exhibits/ObjectInteraction.h"
