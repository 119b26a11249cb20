/*
 * Sets up the mix smoother; the mixing itself is inline in the header.
 */
#include "pendrel/PendrelDryWet.h"

PendrelDryWet::PendrelDryWet()
    : mixSmoother (0.5, 0.01)
{
}
