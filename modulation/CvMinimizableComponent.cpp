/*
 * Records the folded state and applies the matching stored size, cutting fractions to whole
 * pixels.
 */
#include "modulation/CvMinimizableComponent.h"

void CvMinimizableComponent::setMinimized (bool shouldBeMinimized)
{
    minimized = shouldBeMinimized;

    if (minimized)
        setSize ((int) minimizedWidth, (int) minimizedHeight);
    else
        setSize ((int) normalWidth, (int) normalHeight);
}
