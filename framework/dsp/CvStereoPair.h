#pragma once

/** One stereo sample, as the per-sample stereo code passes it around. */
struct CvStereoPair
{
    double left = 0.0;
    double right = 0.0;
};
