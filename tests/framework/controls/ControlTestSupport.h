/*
 * Builds mouse input that tests hand straight to a control's handlers, records what a processor
 * reports to its listeners, and renders a control's overlay into an image whose pixels can be
 * read. A HostLog must be added to the processor before the action under test and removed before
 * it goes out of scope, because the processor keeps only a pointer to it. Entries stay in call
 * order, so a whole gesture can be compared as one string.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Helpers for exercising controls off screen.
namespace ControlTestSupport
{
    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods,
                                        juce::Point<float> position = {})
    {
        const auto now = juce::Time::getCurrentTime();
        // Press and event share one time and position, so this reads as a single click without a
        // drag.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                 &component, now, position, now, 1, false);
    }

    inline juce::MouseWheelDetails wheel (float deltaX, float deltaY, bool reversed = false)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = false;
        return details;
    }

    // What the host hears from a processor: values and change gestures.
    struct HostLog : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // Three decimals keep comparisons exact: 0.25 on index 4 becomes "value 4 0.250".
            entries.add ("value " + juce::String (index) + " " + juce::String (value, 3));
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            entries.add ("begin " + juce::String (index));
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            entries.add ("end " + juce::String (index));
        }

        juce::String text() const { return entries.joinIntoString (", "); }

        juce::StringArray entries;
    };

    // Renders a component's paintOverChildren into an image.
    inline juce::Image paintOver (juce::Component& component)
    {
        // The image starts fully transparent, so a pixel with alpha above zero was painted by the
        // overlay.
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintOverChildren (g);
        return image;
    }
}
