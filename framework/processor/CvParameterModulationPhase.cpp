/*
 * Supplies the percentage curves and "%" unit to CvParameter, with one name for host, XML and
 * short label.
 */
#include "framework/processor/CvParameterModulationPhase.h"

#include "framework/processor/CvMappingCurves.h"

CvParameterModulationPhase::CvParameterModulationPhase (float defaultNormalised)
    : CvParameter ("PHASE", defaultNormalised, CvMappingCurves::percentOf100ToReal,
                   CvMappingCurves::percentOf100ToNormalised, "%", "PHASE")
{
    shortName = xmlName;
}
