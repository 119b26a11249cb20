#include "tools/corvane-host/CvHostTool.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Plug-ins expect a message thread. Only "snapshot" opens a window and
    // needs a display.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return CvHostTool().run (arguments);
}
