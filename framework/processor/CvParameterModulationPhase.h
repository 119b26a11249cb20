#pragma once

#include "framework/processor/CvParameter.h"

// The phase knob of the LFO family, 0 to 100 %; the base text for "%" shows it.
class CvParameterModulationPhase : public CvParameter
{
public:
    explicit CvParameterModulationPhase (float defaultNormalised);
};
