/*
 * Wraps a product editor in the component the host holds, keeping both the same size and handing
 * the host's queries through. With OpenGL on, the new context reads its renderer's name on the
 * OpenGL thread and posts it to the message thread, where rendererReported decides whether the
 * context stays attached.
 */
#include "framework/editor/CvPluginEditorWindow.h"

#include "framework/editor/CvPluginEditor.h"
#include "framework/processor/CvPluginProcessor.h"

namespace
{
    // Shared by all windows in the process and read only when a renderer reports, so setting it
    // later does not re-attach a window that has already detached.
    std::atomic<bool> leaveSoftwareRenderers { false };
}

CvPluginEditorWindow::CvPluginEditorWindow (CvPluginProcessor& processorToEdit, CvPluginEditor* productEditor)
    : juce::AudioProcessorEditor (processorToEdit),
      editor (productEditor)
{
    if (editor == nullptr)
        return;

    if (editor->getUseOpenGL())
    {
        // JUCE's context renders on every repaint of the window; rendering
        // continuously as well would draw the same picture again and again.
        openGLContext.setContinuousRepainting (false);
        // JUCE requires the renderer to be set before the context is attached.
        openGLContext.setRenderer (this);
        openGLContext.attachTo (*this);
        openGLAttached = true;
    }

    addAndMakeVisible (*editor);
    editor->setTopLeftPosition (0, 0);
    setSize (editor->getWidth(), editor->getHeight());
}

CvPluginEditorWindow::~CvPluginEditorWindow()
{
    if (openGLAttached)
        openGLContext.detach();

    if (editor != nullptr)
        removeChildComponent (editor.get());

    editor.reset();
}

void CvPluginEditorWindow::resized()
{
    // Undoes any size other than the editor's. The nested call ends at once, because setSize with
    // an unchanged size does not call resized again.
    if (editor != nullptr)
        setSize (editor->getWidth(), editor->getHeight());
}

void CvPluginEditorWindow::setControlHighlight (ParameterControlHighlightInfo info)
{
    if (editor != nullptr)
        editor->setControlHighlight (info);
}

int CvPluginEditorWindow::getControlParameterIndex (juce::Component& component)
{
    return editor != nullptr ? editor->getControlParameterIndex (component) : -1;
}

//==============================================================================
bool CvPluginEditorWindow::isSoftwareRenderer (const juce::String& glRenderer)
{
    // Matches anywhere in the name, in any case: "LLVMpipe (256 bits)" counts, an empty name does
    // not.
    for (auto* name : { "llvmpipe", "softpipe", "swrast" })
        if (glRenderer.containsIgnoreCase (name))
            return true;

    return false;
}

void CvPluginEditorWindow::setLeavesSoftwareRenderers (bool leave) noexcept
{
    leaveSoftwareRenderers = leave;
}

void CvPluginEditorWindow::newOpenGLContextCreated()
{
    // OpenGL thread, with the new context current.
    const auto* name = reinterpret_cast<const char*> (juce::gl::glGetString (juce::gl::GL_RENDERER));
    const auto text = juce::String::fromUTF8 (name != nullptr ? name : "");

    // The window may be gone before the message runs, hence the SafePointer.
    juce::MessageManager::callAsync (
        [window = juce::Component::SafePointer<CvPluginEditorWindow> (this), text]
        {
            if (window != nullptr)
                window->rendererReported (text);
        });
}

void CvPluginEditorWindow::renderOpenGL()
{
    // OpenGL thread; JUCE draws the components after this.
    renderedFrames.fetch_add (1, std::memory_order_relaxed);
}

void CvPluginEditorWindow::rendererReported (const juce::String& name)
{
    rendererName = name;

    if (! openGLAttached || ! isSoftwareRenderer (name) || leaveSoftwareRenderers)
        return;

    openGLContext.detach();
    openGLAttached = false;
    repaint();
}
