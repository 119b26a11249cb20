/*
 * Compares two pictures pixel by pixel and returns 0 if they match outside the ignored areas, 1 if
 * they differ. Both are loaded and brought to one pixel format, then their sizes are checked, and
 * only pictures of equal size go on to the pixel loop. That loop counts the differences and grows
 * a box around them, which feed the closing line; --out adds a picture of where they are.
 */
#include "tools/corvane-host/CvHostTool.h"

// corvane-host compare <a.png> <b.png> ...
int CvHostTool::runCompare (const Arguments& arguments)
{
    // The command word counts as one of the three.
    if (arguments.positional.size() != 3)
        throw UsageError { "compare needs two pictures" };

    auto load = [] (const juce::String& path)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! file.existsAsFile())
            throw BadInput { "no such picture: " + file.getFullPathName() };

        auto image = juce::ImageFileFormat::loadFrom (file);

        if (! image.isValid())
            throw BadInput { "cannot read a picture from " + file.getFullPathName() };

        // One common format lets an opaque picture stored without alpha match the same picture
        // stored with it.
        return image.convertedToFormat (juce::Image::ARGB);
    };

    const auto first = load (arguments.positional[1]);
    const auto second = load (arguments.positional[2]);

    auto describeSize = [] (const juce::Image& image)
    { return juce::String (image.getWidth()) + " x " + juce::String (image.getHeight()); };

    // The loops below use the first picture's size to index both, so unequal sizes have to end
    // here. On this path --ignore is not parsed and --out writes nothing.
    if (first.getBounds() != second.getBounds())
    {
        print ("differ: " + describeSize (first) + " against " + describeSize (second) + " pixels");
        return 1;
    }

    // Areas left out: "x,y,w,h" rectangles, separated by spaces or semicolons.
    juce::RectangleList<int> ignored;

    // "0,0,10,20; 5,5,1,1" gives two rectangles; the empty token between the semicolon and the
    // space is dropped. Without --ignore the list stays empty.
    auto rectangles = juce::StringArray::fromTokens (arguments.get ("--ignore"), " ;\n", "");
    rectangles.removeEmptyStrings();

    for (const auto& text : rectangles)
    {
        const auto numbers = juce::StringArray::fromTokens (text, ",", "");

        // Allowing only digits and commas also refuses minus signs and decimals.
        if (numbers.size() != 4 || ! text.containsOnly ("0123456789,"))
            throw UsageError { "--ignore needs x,y,w,h rectangles, not \"" + text + "\"" };

        // "10,20,30,40" covers x from 10 to 39 and y from 20 to 59.
        ignored.add (
            { numbers[0].getIntValue(), numbers[1].getIntValue(), numbers[2].getIntValue(), numbers[3].getIntValue() });
    }

    const juce::Image::BitmapData a (first, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (second, juce::Image::BitmapData::readOnly);
    juce::int64 differing = 0;
    juce::Rectangle<int> where;

    for (int y = 0; y < first.getHeight(); ++y)
    {
        for (int x = 0; x < first.getWidth(); ++x)
        {
            // Colours must match exactly, with no tolerance. The first difference starts the box
            // and later ones widen it: pixels (10, 5) and (14, 8) give 5 x 4 at (10, 5).
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y) && ! ignored.containsPoint ({ x, y }))
            {
                where = differing == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                       : where.getUnion (juce::Rectangle<int> (x, y, 1, 1));
                ++differing;
            }
        }
    }

    if (differing == 0)
    {
        print ("same: " + describeSize (first) + " pixels");
        return 0;
    }

    if (arguments.has ("--out"))
    {
        // The second picture faded, with every differing pixel in magenta.
        juce::Image marked (juce::Image::ARGB, first.getWidth(), first.getHeight(), false);

        // Repeats the test of the counting loop, so the magenta pixels are exactly those counted;
        // a change to one must go into the other. Differences in ignored areas show only as faded.
        // The image is created uncleared, so each pixel has to be set here.
        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                marked.setPixelAt (x, y,
                                   a.getPixelColour (x, y) != b.getPixelColour (x, y)
                                           && ! ignored.containsPoint ({ x, y })
                                       ? juce::Colours::magenta
                                       : b.getPixelColour (x, y).interpolatedWith (juce::Colours::grey, 0.75f));

        writePicture (marked, arguments.get ("--out"));
    }

    // The total is the whole picture, ignored areas included. It is widened to 64 bits before the
    // multiplication so that the product cannot overflow an int.
    print ("differ: " + juce::String (differing) + " of "
           + juce::String ((juce::int64) first.getWidth() * first.getHeight()) + " pixels, within "
           + juce::String (where.getWidth()) + " x " + juce::String (where.getHeight()) + " at ("
           + juce::String (where.getX()) + ", " + juce::String (where.getY()) + ")");
    return 1;
}
