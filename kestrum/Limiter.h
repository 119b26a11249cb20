#pragma once

#include "kestrum/Compressor.h"

/**
    The output limiter: a peak-reading compressor at -1 dB with a ratio of
    3000, a near-instant attack (20 us) and a 0.5 s release, without delay.
*/
class Limiter final : public Compressor
{
public:
    Limiter();
    ~Limiter() override;

    CvStereoPair processStereo (CvStereoPair x) override;
    double processMono (double x) override;
    void computeGain (double levelDb) override;
};
