#pragma once
// IAssetTransfer: transfer progress of bundle and placement downloads, 0 to 1, for a progress bar.

#include <functional>

#include "engine/services/Event.h"

namespace UtilModule::AssetBundle {

class IAssetTransfer {
public:
    using TransferHandler = std::function<void(float)>;

    virtual ~IAssetTransfer() = default;

    // The TransferUIShow event: handlers run on the main thread.
    virtual engine::Event<float>::Token AddTransferUIShow(TransferHandler handler) = 0;
    virtual bool RemoveTransferUIShow(engine::Event<float>::Token token) = 0;
};

}  // namespace UtilModule::AssetBundle
