#pragma once

#include <juce_core/juce_core.h>

/**
    The words of a command line after the program's name, with "--name value"
    options looked up by name.
*/
class CvCommandLine
{
public:
    CvCommandLine (int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            arguments.add (argv[i]);
    }

    /** The word after the first "name", or fallback when there is none. */
    juce::String getOption (const juce::String& name, const juce::String& fallback = {}) const
    {
        const auto index = arguments.indexOf (name);
        return index >= 0 && index + 1 < arguments.size() ? arguments[index + 1] : fallback;
    }

    const juce::StringArray& getArguments() const noexcept { return arguments; }

private:
    juce::StringArray arguments;
};
