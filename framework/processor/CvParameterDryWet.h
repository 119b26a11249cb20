#pragma once

#include "framework/processor/CvParameterPercent.h"

// The product's dry/wet mix, "Dry/Wet" to the host. Randomising never makes
// it drier than 40 % wet.
class CvParameterDryWet : public CvParameterPercent
{
public:
    explicit CvParameterDryWet (float defaultNormalised);
};
