/*
 * Changes only the unit and random range; CvParameterPercent still supplies the text, ending in
 * "%".
 */
#include "framework/processor/CvParameterDryWet.h"

CvParameterDryWet::CvParameterDryWet (float defaultNormalised)
    : CvParameterPercent ("Dry/Wet", defaultNormalised, "DryWet")
{
    unit = "% Wet";
    randomMin = 0.4f;
    randomMax = 1.0f;
}
