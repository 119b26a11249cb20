#include "framework/controls/CvThreadSafeRepainter.h"

namespace
{
    // Copying a shared string only counts a reference, so a request from the
    // audio thread allocates nothing but its message.
    const juce::String repaintText ("repaint");
} // namespace

CvThreadSafeRepainter::ThreadSafeRepaintMessage::ThreadSafeRepaintMessage()
    : text (repaintText)
{
}

void CvThreadSafeRepainter::repaintFromAnyThread()
{
    postMessage (new ThreadSafeRepaintMessage());
}

void CvThreadSafeRepainter::handleMessage (const juce::Message& message)
{
    if (auto* request = dynamic_cast<const ThreadSafeRepaintMessage*> (&message))
        if (request->text == repaintText)
            repaint();
}
