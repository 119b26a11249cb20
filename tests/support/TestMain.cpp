#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test binary runs with a JUCE message manager on the main thread, as a
// host would provide, so posted messages and timers behave as in a plug-in.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
