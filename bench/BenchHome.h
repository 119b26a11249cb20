#pragma once

#include "framework/processor/CvOptionsFile.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

// What the benchmarks share about the products' global options, which live
// in a file under HOME (or XDG_CONFIG_HOME).
namespace BenchHome
{
    // Keeps the user's own options out of a benchmark: HOME becomes a new
    // temporary folder, which is returned.
    inline juce::File useOwnHome (const char* name)
    {
        const auto home = juce::File::createTempFile (name);
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
        return home;
    }

    // Kestrum's output limiter is a global option, read when an instance is
    // created.
    inline void setKestrumLimiter (bool limiter)
    {
        const auto file = CvOptionsFile::open ("Corvane Kestrum");
        file->setValue ("Limiter", limiter ? 1 : 0);
        file->saveIfNeeded();
    }
} // namespace BenchHome
