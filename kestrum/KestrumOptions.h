/*
 * Defines three global on/off options, each of which sets its key, name, description and default
 * in its constructor. The first two start at 1, the limiter at 0. The processor reads the stereo
 * and limiter options by comparing value with 0.
 */
#pragma once

#include "framework/processor/CvOption.h"

// Kestrum's own global options.

class CvKestrumOptionEnableDisplay : public CvOption
{
public:
    CvKestrumOptionEnableDisplay()
    {
        setKey ("EnableDisplay");
        setName ("Enable Display");
        setDescription ("When enabled, Kestrum will show a live waveform display.");
        value = 1.0f;
    }
};

// Picks how the engine reduces a stereo pair for detection: on selects the mean, off the louder
// channel.
class CvKestrumOptionAverageStereoAnalysis : public CvOption
{
public:
    CvKestrumOptionAverageStereoAnalysis()
    {
        setKey ("AverageStereo");
        setName ("Average Stereo Analysis");
        setDescription ("When enabled, Kestrum will use the average of the left and right channels for analysis on "
                        "each sample. When disabled, Kestrum will select the loudest.");
        value = 1.0f;
    }
};

class CvKestrumOptionLimiter : public CvOption
{
public:
    CvKestrumOptionLimiter()
    {
        setKey ("Limiter");
        setName ("Limit Output");
        setDescription ("When enabled, a soft limiter will be used to keep the output within a safe range.");
        value = 0.0f;
    }
};
