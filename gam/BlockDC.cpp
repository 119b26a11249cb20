/*
 * Derives a DC blocker's coefficient from its width and the shared rate, again on each change of
 * either; the filter state is kept.
 */
#include "gam/BlockDC.h"

#include <cmath>

namespace gam
{

    BlockDC::BlockDC (float width)
        : widthHz (width)
    {
        updateCoefficient();
        observeDomain();
    }

    BlockDC::~BlockDC()
    {
        stopObservingDomain();
    }

    void BlockDC::setWidth (float width) noexcept
    {
        widthHz = width;
        updateCoefficient();
    }

    void BlockDC::onDomainChange (double)
    {
        updateCoefficient();
    }

    void BlockDC::updateCoefficient() noexcept
    {
        constexpr double pi = 3.141592653589793238463;
        // 35 Hz at 48000 gives about 0.9977; a greater width forgets an offset sooner.
        b1 = (float) std::exp (-pi * (double) widthHz / getDomainRate());
    }

} // namespace gam
