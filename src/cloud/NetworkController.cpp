/*
 * Gives the pure virtual destructor the body that derived destructors call.
 */
#include "cloud/NetworkController.h"

namespace UtilModule::Network {

NetworkController::~NetworkController() = default;

}  // namespace UtilModule::Network
