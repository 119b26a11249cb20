#pragma once

#include "gam/Domain.h"

#include <gtest/gtest.h>

// The DSP kit's rate is process-wide: tests that change it put 44100 back.
class DspKitRateFixture : public ::testing::Test
{
protected:
    void SetUp() override { gam::Domain::setSampleRate (44100.0); }
    void TearDown() override { gam::Domain::setSampleRate (44100.0); }
};
