/*
 * Starts the tap clocks half a cycle apart, so tap moves alternate.
 */
#include "pendrel/PendrelTapCrossfader.h"

PendrelTapCrossfader::PendrelTapCrossfader (PendrelTapWindows& sharedWindows)
    : windows (sharedWindows),
      clockA (clockHz, 0.0),
      clockB (clockHz, 0.5),
      dcBlocker (35.0f)
{
}
