#pragma once
// ILocalizationLink: how the localization loader reaches the cloud data reader. Declared beside the
// loader in core/; included here so that the reader's interfaces are found together.

#include "core/ILocalizationLink.h"
