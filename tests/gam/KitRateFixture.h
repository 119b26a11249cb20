#pragma once

#include "gam/Domain.h"

#include <gtest/gtest.h>

// The kit's rate is process-wide: every test that changes it puts 44100 back.
class KitRateFixture : public ::testing::Test
{
protected:
    void SetUp() override { gam::Domain::setSampleRate (44100.0); }
    void TearDown() override { gam::Domain::setSampleRate (44100.0); }
};
