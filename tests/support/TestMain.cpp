#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

// Every test process gets a HOME of its own below the one CTest gives its
// binary (JUCE keeps the options file under HOME, and CTest runs the tests of
// one binary in parallel), and runs with a JUCE message manager on the main
// thread, as a host would provide, so posted messages and timers behave as in
// a plug-in.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

#if JUCE_LINUX
    // As a host does: JUCE asks the display for properties that only a
    // window manager sets, and the tests' virtual display has none. Xlib's
    // own handler would end the process at the first such error.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // As many hosts do: JUCE posts messages by writing to a socket pair, and a
    // thread still posting while the message manager shuts down would
    // otherwise end the process with SIGPIPE instead of losing the message.
    std::signal (SIGPIPE, SIG_IGN);
#endif

    juce::File home;

    if (const char* base = std::getenv ("HOME"))
    {
        home = juce::File (base).getChildFile ("run-" + juce::String ((int) getpid()));
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        // The options file follows XDG_CONFIG_HOME when it is set: keep it
        // under this HOME too.
        unsetenv ("XDG_CONFIG_HOME");
    }

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    if (home.isDirectory())
        home.deleteRecursively();

    return result;
}
