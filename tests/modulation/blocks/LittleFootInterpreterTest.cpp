/*
 * Tests the interpreter by compiling small programs and watching them from outside, through their
 * globals, the host calls they make and the result of each call. A program is compiled first, a
 * call then gets the host it may act on, and getGlobal() reads what it left behind. RecordingHost
 * turns most host calls into text entries, so that their order can be compared as one string. The
 * cases go from single expressions through whole functions and refused or endless programs to the
 * Lightpad program itself.
 */
#include "modulation/CvBlocksProgram.h"
#include "modulation/blocks/LittleFootInterpreter.h"

#include <gtest/gtest.h>

namespace
{
    using blocks::LittleFootInterpreter;
    using Value = LittleFootInterpreter::Value;

    // Records what a program asks of its block.
    struct RecordingHost : public LittleFootInterpreter::Host
    {
        void clearDisplay (juce::uint32 colour) override
        {
            log.add ("clear " + juce::String::toHexString ((int) colour));
        }
        void fillRect (juce::uint32 colour, int x, int y, int w, int h) override
        {
            log.add ("fill " + juce::String::toHexString ((int) colour) + " " + juce::String (x) + ","
                     + juce::String (y) + " " + juce::String (w) + "x" + juce::String (h));
        }
        void blendRect (juce::uint32, int, int, int, int) override { log.add ("blend"); }
        void drawPressureMap() override { log.add ("draw map"); }
        void fadePressureMap() override { log.add ("fade map"); }
        void addPressurePoint (juce::uint32, float, float, float) override { log.add ("point"); }
        void sendMessageToHost (int a, int b, int c) override
        {
            log.add ("message " + juce::String (a) + " " + juce::String (b) + " " + juce::String (c));
        }
        // The mask keeps any index inside the sixteen entries, so 17 lands on 1 and -1 on 15.
        // getHeapByte() folds the index the same way. The value is kept as a whole int, not cut to
        // a byte.
        void setHeapByte (int index, int value) override { heap[index & 15] = value; }
        int getHeapByte (int index) override { return heap[index & 15]; }

        juce::StringArray log;
        int heap[16] = {};
    };

    // Evaluates one expression as the result of a function.
    Value evaluate (const juce::String& type, const juce::String& expression)
    {
        LittleFootInterpreter interpreter;
        RecordingHost host;
        // g is set to 7 first, as a known start for the expressions that change it. The type given
        // to r decides how the result is converted on assignment.
        const auto result = interpreter.compile (type + " r; int g; void f() { g = 7; r = " + expression + "; }");
        EXPECT_TRUE (result.wasOk()) << expression << ": " << result.getErrorMessage();
        EXPECT_TRUE (interpreter.call ("f", {}, host)) << expression;
        return interpreter.getGlobal ("r");
    }

    TEST (LittleFootInterpreter, ExpressionsAsInC)
    {
        struct Row
        {
            const char* type;
            const char* expression;
            double expected;
        };

        // As float, 7 / 2 is still 3, because both operands are int and the conversion comes after
        // the division. g++ + g is 7 + 8, taken from left to right. clamp takes low, high and
        // value, so the three calls give 15 + 1 + 7 = 23. makeARGB limits 300 to 255, hence the
        // last ff. Division by zero gives 0, and adding 1 to the largest int wraps round.
        const Row rows[] = {
            { "int", "1 + 2 * 3", 7 },
            { "int", "(1 + 2) * 3", 9 },
            { "int", "7 / 2", 3 },
            { "int", "-7 / 2", -3 },
            { "int", "7 % 3", 1 },
            { "int", "1 / 0", 0 },
            { "int", "int (2.9)", 2 },
            { "int", "int (-2.9)", -2 },
            { "int", "2.9", 2 },
            { "float", "7 / 2", 3 },
            { "float", "7.0 / 2", 3.5 },
            { "float", "float (7) / 2", 3.5 },
            { "int", "1 < 2 && 2 < 1", 0 },
            { "int", "1 < 2 || 2 < 1", 1 },
            { "int", "!0 + !5", 1 },
            { "int", "0x0f & 6 | 16", 22 },
            { "int", "1 << 4 >> 2", 4 },
            { "int", "3 > 2 ? 10 : 20", 10 },
            { "int", "2147483647 + 1", -2147483648.0 },
            { "int", "g += 3", 10 },
            { "int", "g++ + g", 15 },
            { "int", "++g * 2", 16 },
            { "int", "min (3, -2) + max (4, 9) + abs (-5)", 12 },
            { "float", "min (1.5, 2)", 1.5 },
            { "int", "clamp (1, 15, 40) + clamp (1, 15, -3) + clamp (1, 15, 7)", 23 },
            { "int", "makeARGB (255, 1, 2, 300) == 0xff0102ff", 1 },
            { "bool", "5", 1 },
        };

        for (const auto& row : rows)
        {
            const auto value = evaluate (row.type, row.expression);
            EXPECT_EQ (value.isFloat, juce::String (row.type) == "float") << row.expression;
            // isFloat says which of the two members to read; a bool is read from the int. A double
            // holds every expected value in the table exactly, so comparing for equality works.
            EXPECT_EQ (value.isFloat ? (double) value.f : (double) value.i, row.expected) << row.expression;
        }
    }

    TEST (LittleFootInterpreter, StatementsCallsAndTheBlock)
    {
        LittleFootInterpreter interpreter;
        RecordingHost host;
        // With n = 10 the loop adds 0, 1, 9 and 16: continue skips 2 and break ends it at 5. k
        // reaches 3, so ratio is 0.5 * 3. later() is used above its definition and gives 265, of
        // which & 255 leaves 9.
        const auto source = R"(
            int total;
            float ratio;

            int square (int x) { return x * x; }

            void run (int n, float scale)
            {
                total = 0;
                for (int i = 0; i < n; ++i)
                {
                    if (i == 2)
                        continue;
                    if (i == 5)
                        break;
                    total += square (i);
                }
                int k = 0;
                while (k < 3) { k = k + 1; }
                ratio = scale * k;
                clearDisplay();
                fillPixel (makeARGB (255, 0, 0, 255), 3, 4);
                setHeapByte (2, later() & 255);
                sendMessageToHost (1, getHeapByte (2), 3);
            }

            int later() { return 256 + 9; }
        )";

        ASSERT_TRUE (interpreter.compile (source).wasOk());
        EXPECT_TRUE (interpreter.hasFunction ("later"));
        ASSERT_TRUE (interpreter.call ("run", { Value::ofInt (10), Value::ofFloat (0.5f) }, host));
        EXPECT_EQ (interpreter.getGlobal ("total").i, 0 + 1 + 9 + 16);
        EXPECT_EQ (interpreter.getGlobal ("ratio").f, 1.5f);
        // clearDisplay() without a colour arrives as opaque black, and fillPixel() as a fill one
        // pixel wide and high.
        EXPECT_EQ (host.log.joinIntoString ("|"), "clear ff000000|fill ff0000ff 3,4 1x1|message 1 9 3");

        EXPECT_FALSE (interpreter.call ("run", { Value::ofInt (1) }, host)) << "wrong number of arguments";
        EXPECT_FALSE (interpreter.call ("missing", {}, host));
    }

    TEST (LittleFootInterpreter, BadProgramsAreRefusedOrStopped)
    {
        struct Row
        {
            const char* source;
            const char* error;
        };

        // Each error is a part of the message, looked for with contains(). The first row also
        // fixes the line number, which counts from 1.
        const Row rows[] = {
            { "int a;\nvoid f() { b = 1; }", "line 2: unknown name 'b'" },
            { "void f() { g(); }", "unknown function 'g'" },
            { "void f() { int x = 1 }", "expected ';'" },
            { "int f() { return; }", "must return a value" },
            { "void f() { break; }", "'break' outside a loop" },
            { "int a; int a;", "declared twice" },
            { "void f() { 3 = 4; }", "cannot assign" },
            { "void f() { /* never closed }", "unclosed comment" },
            { "void f() { int x = 1 @ 2; }", "unexpected character '@'" },
            { "void f() { min (1); }", "wrong number of arguments to 'min'" },
        };

        for (const auto& row : rows)
        {
            LittleFootInterpreter interpreter;
            const auto result = interpreter.compile (row.source);
            EXPECT_TRUE (result.failed()) << row.source;
            EXPECT_TRUE (result.getErrorMessage().contains (row.error))
                << row.source << ": " << result.getErrorMessage();
            EXPECT_FALSE (interpreter.hasFunction ("f")) << "no program after a failure";
        }

        // Runaway programs stop instead of hanging the device.
        LittleFootInterpreter interpreter;
        RecordingHost host;
        // spin loops without end and deep calls itself without end, so both calls can return only
        // if the interpreter stops them.
        ASSERT_TRUE (interpreter.compile ("int n; void spin() { while (1) { n++; } } void deep() { deep(); }").wasOk());
        EXPECT_FALSE (interpreter.call ("spin", {}, host));
        // The global keeps what was counted before the stop, and the limit has to allow more than
        // a thousand rounds.
        EXPECT_GT (interpreter.getGlobal ("n").i, 1000);
        EXPECT_FALSE (interpreter.call ("deep", {}, host));
    }

    TEST (LittleFootInterpreter, TheLightpadProgramCompilesWithEveryCallback)
    {
        LittleFootInterpreter interpreter;
        const auto result = interpreter.compile (CvBlocksProgram::getProgramText());
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

        // A program may compile without one of these functions, so each name is looked up by
        // itself.
        for (const char* callback :
             { "initialise", "repaint", "touchStart", "touchMove", "touchEnd", "handleButtonUp", "handleMessage" })
            EXPECT_TRUE (interpreter.hasFunction (callback)) << callback;

        RecordingHost host;
        ASSERT_TRUE (interpreter.call ("initialise", {}, host));
        // Comparing the whole log also shows that initialise draws nothing and sends a single
        // message.
        EXPECT_EQ (host.log.joinIntoString ("|"), "message 0 0 0") << "the mode goes to the host";
    }
} // namespace
