// The captions the editors show, each in the face and size its control gives
// it and in the box it is drawn in, measured with the embedded faces at the
// interface scales an editor offers: shown whole, not squeezed, and clear of
// the box's outline. The boxes and sizes are fixed by the controls; what this
// guards is the choice of the embedded faces.

#include "framework/lookandfeel/CvFonts.h"
#include "tests/support/CvCaptionFit.h"

namespace
{
    enum class Kind
    {
        label,       // juce::Label, 5-pixel side border, centred
        headingLeft, // juce::Label, left-justified, wrapped onto its lines
        switchBox,   // toggle filled with its caption (editor look, boxed)
        panelSwitch, // modulation header toggle (flat look, boxed)
        rowToggle,   // toggle with a tick square on the left, one row of a list
        choice,      // choice box: its text label left of the arrows
    };

    struct Caption
    {
        const char* where;
        const char* text;
        juce::Font (*face)();
        float size; // font height in pixels, or points where `points`
        bool points;
        Kind kind;
        int width;
        int height;
        // How far the caption may be squeezed: 1 means not at all. Only the
        // modulation panel's narrow boxes and the options menu's two-line
        // heading narrow their longest captions a little.
        float leastNarrowing;
    };

    juce::Font fontFor (const Caption& c)
    {
        const auto face = c.face();
        return c.points ? face.withPointHeight (c.size) : face.withHeight (c.size);
    }

    // The text area the control hands to drawFittedText and where the ink may
    // fall: inside the box's outline.
    CvCaptionFit::Area areaFor (const Caption& c, const juce::Font& font)
    {
        const auto w = c.width;
        const auto h = c.height;
        CvCaptionFit::Area a;
        const auto linesIn = [&font] (int height) { return juce::jmax (1, (int) ((float) height / font.getHeight())); };

        switch (c.kind)
        {
            case Kind::label:
            case Kind::headingLeft:
                a.text = { 5, 1, w - 10, h - 2 };
                a.maximumLines = linesIn (h - 2);
                a.justification =
                    c.kind == Kind::label ? juce::Justification::centred : juce::Justification::centredLeft;
                a.clear = { 0.0f, 0.0f, (float) w, (float) h };
                break;

            case Kind::switchBox:
                a.text = { 0, 0, w, h };
                a.maximumLines = 10;
                a.clear = { 1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f };
                break;

            case Kind::panelSwitch:
                a.text = { 2, 0, w - 4, h };
                a.maximumLines = 10;
                a.clear = { 1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f };
                break;

            case Kind::rowToggle:
                // At 14 points in rows 15 pixels apart a descender reaches a
                // pixel past the row's bottom outline, in any face; capitals
                // and the rest stay inside.
                a.text = { h + 5, 0, w - h - 7, h };
                a.maximumLines = 10;
                a.justification = juce::Justification::centredLeft;
                a.clear = { (float) h + 1.0f, 1.0f, (float) (w - h - 2), (float) h + 1.0f };
                break;

            case Kind::choice:
            {
                // The box's label is (1, 1, w + 3 - h, h - 2) with the label's
                // own border; the arrows start where it ends.
                const auto labelWidth = w + 3 - h;
                a.text = { 6, 2, labelWidth - 10, h - 4 };
                a.maximumLines = linesIn (h - 4);
                a.justification = juce::Justification::centredLeft;
                a.clear = { 1.0f, 1.0f, (float) (labelWidth - 1), (float) h - 2.0f };
                break;
            }
        }

        return a;
    }

    auto* const futura = &CvFonts::getFuturaTypeface;
    auto* const etica = &CvFonts::getEticaTypeface;

    // Sizes as the looks compute them: Kestrum's labels 15 x 1.0, its
    // switches 10 x 1.4, its boxes 12 x 1.1; Pendrel's labels 15 x 1.2 (title
    // 18 x 1.2), its switch 10 x 1.7, its boxes 12 x 1.0; the modulation
    // panel's header 14 points, type boxes 0.8 of 17 pixels, knob names 12;
    // the lock panel's heading 10 x 1.2 and its rows 14 points; the options
    // menu's heading 12 x 1.2 and its rows 10 x 1.2.
    // clang-format off
    const Caption captions[] {
        { "Kestrum label", "Mix", futura, 15.0f, false, Kind::label, 64, 24, 1.0f },
        { "Kestrum label", "Threshold", futura, 15.0f, false, Kind::label, 72, 24, 1.0f },
        { "Kestrum label", "Ratio", futura, 15.0f, false, Kind::label, 64, 24, 1.0f },
        { "Kestrum label", "Attack", futura, 15.0f, false, Kind::label, 64, 24, 1.0f },
        { "Kestrum label", "Release", futura, 15.0f, false, Kind::label, 64, 24, 1.0f },
        { "Kestrum label", "Lookahead", futura, 15.0f, false, Kind::label, 80, 24, 1.0f },
        { "Kestrum label", "Knee", futura, 15.0f, false, Kind::label, 64, 24, 1.0f },
        { "Kestrum label", "Filter", futura, 15.0f, false, Kind::label, 64, 24, 1.0f },
        { "Kestrum label", "Gain", futura, 15.0f, false, Kind::label, 64, 24, 1.0f },
        { "Kestrum label", "Color", futura, 15.0f, false, Kind::label, 72, 24, 1.0f },

        { "Kestrum switch", "Expand", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "Audition", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "Auto", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "Bypass", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "Peak", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "RMS", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "AGC 0.0dB", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "AGC 8.8dB", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },
        { "Kestrum switch", "AGC 88dB", futura, 14.0f, false, Kind::switchBox, 64, 24, 1.0f },

        { "Kestrum analysis box", "Amplitude", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum analysis box", "Quietness", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum analysis box", "Brightness", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum analysis box", "Darkness", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum analysis box", "Noisiness", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum analysis box", "Tonalness", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum envelope box", "Classic", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum envelope box", "Extreme", futura, 13.2f, false, Kind::choice, 98, 24, 1.0f },
        { "Kestrum color mode box", "Contrast", futura, 13.2f, false, Kind::choice, 86, 24, 1.0f },
        { "Kestrum color mode box", "Saturation", futura, 13.2f, false, Kind::choice, 86, 24, 1.0f },
        { "Kestrum color mode box", "High-Pass", futura, 13.2f, false, Kind::choice, 86, 24, 1.0f },
        { "Kestrum color mode box", "Bitcrush", futura, 13.2f, false, Kind::choice, 86, 24, 1.0f },
        { "Kestrum input box", "Sidechain", futura, 13.2f, false, Kind::choice, 86, 24, 1.0f },
        { "Kestrum zoom box", "80dB", futura, 13.2f, false, Kind::choice, 64, 24, 1.0f },

        { "Kestrum panel header", "MODULATION", futura, 14.0f, true, Kind::panelSwitch, 80, 16, 0.85f },
        { "Kestrum panel header", "MUTE ALL", futura, 14.0f, true, Kind::panelSwitch, 80, 16, 1.0f },
        { "Kestrum panel header", "+", futura, 14.0f, true, Kind::panelSwitch, 20, 16, 1.0f },
        { "Kestrum type box", "Sine LFO", futura, 13.6f, false, Kind::choice, 86, 17, 1.0f },
        { "Kestrum type box", "Saw/Tri LFO", futura, 13.6f, false, Kind::choice, 86, 17, 1.0f },
        { "Kestrum type box", "Square LFO", futura, 13.6f, false, Kind::choice, 86, 17, 1.0f },
        { "Kestrum type box", "Input Follower", futura, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Kestrum type box", "Macro Control", futura, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Kestrum type box", "S+H Noise", futura, 13.6f, false, Kind::choice, 86, 17, 1.0f },
        { "Kestrum type box", "Step Sequencer", futura, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Kestrum type box", "ROLI Lightpad", futura, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Kestrum type box", "Gain Reduction", futura, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Kestrum knob name", "AMP", futura, 12.0f, false, Kind::label, 44, 10, 1.0f },
        { "Kestrum knob name", "FREQ", futura, 12.0f, false, Kind::label, 44, 10, 1.0f },
        { "Kestrum knob name", "PHASE", futura, 12.0f, false, Kind::label, 44, 10, 0.85f },
        { "Kestrum knob name", "SMOOTH", futura, 12.0f, false, Kind::label, 44, 10, 0.85f },
        { "Kestrum knob name", "LENGTH", futura, 12.0f, false, Kind::label, 44, 10, 0.85f },
        { "Kestrum knob name", "START", futura, 12.0f, false, Kind::label, 44, 10, 1.0f },
        { "Kestrum knob name", "SLEW", futura, 12.0f, false, Kind::label, 44, 10, 1.0f },
        { "Kestrum knob name", "DUR", futura, 12.0f, false, Kind::label, 44, 10, 1.0f },

        { "lock panel heading", "Lock the following parameter groups on preset change:", futura, 12.0f, false, Kind::headingLeft, 112, 48, 1.0f },
        { "lock panel row", "Gain", futura, 14.0f, true, Kind::rowToggle, 112, 16, 1.0f },
        { "lock panel row", "Threshold", futura, 14.0f, true, Kind::rowToggle, 112, 16, 1.0f },
        { "lock panel row", "Lookahead", futura, 14.0f, true, Kind::rowToggle, 112, 16, 1.0f },
        { "lock panel row", "Analysis Mode", futura, 14.0f, true, Kind::rowToggle, 112, 16, 1.0f },
        { "lock panel row", "Env. Style", futura, 14.0f, true, Kind::rowToggle, 112, 16, 1.0f },
        { "lock panel row", "Env. Speed", futura, 14.0f, true, Kind::rowToggle, 112, 16, 1.0f },
        { "lock panel row", "Delay Time", futura, 14.0f, true, Kind::rowToggle, 112, 16, 1.0f },

        { "options heading", "The following options will persist between all instances of the plug-in.", futura, 14.4f, false, Kind::headingLeft, 184, 40, 0.85f },
        { "options row", "Use Dark Skin", futura, 12.0f, false, Kind::rowToggle, 123, 16, 1.0f },
        { "options row", "Enable Tooltips", futura, 12.0f, false, Kind::rowToggle, 123, 16, 1.0f },
        { "options row", "Average Stereo Analysis", futura, 12.0f, false, Kind::rowToggle, 123, 16, 1.0f },

        { "Pendrel title", "Pendrel", etica, 21.6f, false, Kind::label, 112, 24, 1.0f },
        { "Pendrel label", "Drive", etica, 18.0f, false, Kind::label, 64, 24, 1.0f },
        { "Pendrel label", "Out", etica, 18.0f, false, Kind::label, 64, 24, 1.0f },
        { "Pendrel label", "Mix", etica, 18.0f, false, Kind::label, 64, 24, 1.0f },
        { "Pendrel label", "Delay Time", etica, 18.0f, false, Kind::label, 96, 24, 1.0f },
        { "Pendrel label", "Feedback", etica, 18.0f, false, Kind::label, 80, 24, 1.0f },
        { "Pendrel label", "Jitter", etica, 18.0f, false, Kind::label, 64, 24, 1.0f },
        { "Pendrel label", "Cutoff", etica, 18.0f, false, Kind::label, 64, 24, 1.0f },
        { "Pendrel label", "Rez", etica, 18.0f, false, Kind::label, 64, 24, 1.0f },
        { "Pendrel label", "Left", etica, 18.0f, false, Kind::label, 80, 24, 1.0f },
        { "Pendrel label", "Right", etica, 18.0f, false, Kind::label, 80, 24, 1.0f },
        { "Pendrel switch", "Tempo Sync", etica, 17.0f, false, Kind::switchBox, 96, 24, 1.0f },
        { "Pendrel spread box", "Independent", etica, 12.0f, false, Kind::choice, 150, 24, 1.0f },
        { "Pendrel filter box", "Band-Pass", etica, 12.0f, false, Kind::choice, 136, 24, 1.0f },

        { "Pendrel panel header", "MODULATION", etica, 14.0f, true, Kind::panelSwitch, 80, 16, 0.85f },
        { "Pendrel panel header", "MUTE ALL", etica, 14.0f, true, Kind::panelSwitch, 80, 16, 1.0f },
        { "Pendrel type box", "Input Follower", etica, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Pendrel type box", "Macro Control", etica, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Pendrel type box", "Step Sequencer", etica, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Pendrel type box", "ROLI Lightpad", etica, 13.6f, false, Kind::choice, 86, 17, 0.85f },
        { "Pendrel knob name", "PHASE", etica, 12.0f, false, Kind::label, 44, 10, 0.85f },
        { "Pendrel knob name", "SMOOTH", etica, 12.0f, false, Kind::label, 44, 10, 0.85f },
        { "Pendrel knob name", "LENGTH", etica, 12.0f, false, Kind::label, 44, 10, 0.85f },
    };
    // clang-format on

    TEST (CaptionFit, EveryCaptionFitsItsBoxAtEveryScale)
    {
        for (const auto& caption : captions)
        {
            const auto font = fontFor (caption);
            const auto area = areaFor (caption, font);

            for (const auto scale : { 1.0f, 1.5f, 2.0f })
                EXPECT_TRUE (CvCaptionFit::fits (font, caption.text, area, scale, caption.leastNarrowing))
                    << caption.where << ", " << caption.width << " x " << caption.height;
        }
    }
}
