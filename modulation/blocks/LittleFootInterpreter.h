#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <memory>

namespace blocks
{
    // Runs LittleFoot programs where no block runs them: a small C-like
    // language of int, float and bool globals and functions, with if, else,
    // while, for, break, continue and return, the C operators (no pointers,
    // arrays or structs), int() and float() casts, and built-in functions.
    //
    // Built-ins: min, max, abs, clamp (low, high, value) and
    // makeARGB (a, r, g, b), computed here; the block's own (display, heap,
    // messages) go to the Host.
    //
    // Not thread-safe: one thread at a time compiles and calls.
    class LittleFootInterpreter
    {
    public:
        struct Value
        {
            bool isFloat = false;
            juce::int32 i = 0;
            float f = 0.0f;

            static Value ofInt (juce::int32 v) noexcept { return { false, v, 0.0f }; }
            static Value ofFloat (float v) noexcept { return { true, 0, v }; }
            float asFloat() const noexcept { return isFloat ? f : (float) i; }
            juce::int32 asInt() const noexcept;
        };

        // What the program's block offers it. Colours are ARGB.
        class Host
        {
        public:
            virtual ~Host() = default;
            virtual void clearDisplay (juce::uint32 colour) = 0;
            virtual void fillRect (juce::uint32 colour, int x, int y, int w, int h) = 0;
            virtual void blendRect (juce::uint32 colour, int x, int y, int w, int h) = 0;
            virtual void drawPressureMap() = 0;
            virtual void fadePressureMap() = 0;
            virtual void addPressurePoint (juce::uint32 colour, float x, float y, float z) = 0;
            virtual void sendMessageToHost (int a, int b, int c) = 0;
            virtual void setHeapByte (int index, int value) = 0;
            virtual int getHeapByte (int index) = 0;
        };

        LittleFootInterpreter();
        ~LittleFootInterpreter();

        // Parses a program; a failure says where and why, and leaves no program.
        juce::Result compile (const juce::String& source);
        bool hasFunction (const juce::String& name) const;

        // Runs the program's function of that name, when it has one. False
        // when it has none, or when the run went wrong (too deep, too long, a
        // wrong number of arguments); the globals keep what it did until then.
        bool call (const juce::String& name, std::initializer_list<Value> arguments, Host& host);

        // A global's value, for inspection; 0 for a name the program lacks.
        Value getGlobal (const juce::String& name) const;

    private:
        struct Program;
        std::unique_ptr<Program> program;

        JUCE_DECLARE_NON_COPYABLE (LittleFootInterpreter)
    };
} // namespace blocks
