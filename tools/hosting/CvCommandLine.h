#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <initializer_list>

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

    /** Runs this program again for each product name in turn, with the same
        words and "--product <name>", and prints the lines each prints but the
        first skippedLines. True when every run started and succeeded. Gives
        each product a process of its own, as a host that sandboxes plug-ins
        does: the two modules export the same JUCE symbols.
    */
    bool runForEachProduct (std::initializer_list<const char*> productNames, int skippedLines = 0) const
    {
        bool allRan = true;

        for (const char* name : productNames)
        {
            juce::StringArray command (arguments);
            command.insert (0, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName());
            command.addArray ({ "--product", name });

            juce::ChildProcess child;

            if (! child.start (command))
            {
                allRan = false;
                continue;
            }

            const auto lines = juce::StringArray::fromLines (child.readAllProcessOutput());

            for (int i = skippedLines; i < lines.size(); ++i)
                if (lines[i].isNotEmpty())
                    std::printf ("%s\n", lines[i].toRawUTF8());

            allRan = allRan && child.getExitCode() == 0;
        }

        return allRan;
    }

private:
    juce::StringArray arguments;
};
