#pragma once

#include "framework/dsp/SampleRate.h"
#include "gam/Domain.h"

#include <gtest/gtest.h>

// Kestrum's engine follows two process-wide rates (its own observers' and the
// DSP kit's); tests set both and put 44100 back afterwards.
class KestrumRateFixture : public ::testing::Test
{
protected:
    static void setRates (double rate)
    {
        SampleRate::instance().setRate (rate);
        gam::Domain::setSampleRate (rate);
    }

    void SetUp() override { setRates (48000.0); }
    void TearDown() override { setRates (44100.0); }
};
