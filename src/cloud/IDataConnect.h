#pragma once
// IDataConnect: the cloud data reader as the AR controller and the main UI hold it.

#include "cloud/IDataLink.h"
#include "cloud/IDataRotation.h"
#include "cloud/IGetHome.h"

namespace UtilModule::Network {

class IDataConnect : public IDataLink, public IDataRotation, public IGetHome {
public:
    ~IDataConnect() override = default;
};

}  // namespace UtilModule::Network
