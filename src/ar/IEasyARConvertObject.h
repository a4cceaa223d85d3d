#pragma once
// IEasyARConvertObject: how the UI chooses the museum branch whose exhibits are shown.

namespace vellora {

class IEasyARConvertObject {
public:
    virtual ~IEasyARConvertObject() = default;
    virtual int RegionIndex() const = 0;
    virtual void SetRegionIndex(int value) = 0;
};

}  // namespace vellora
