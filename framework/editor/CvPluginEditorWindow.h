#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

class CvPluginEditor;
class CvPluginProcessor;

// What a product's createEditor hands to the host: a thin editor that holds
// the product editor as its only child, takes on its size, passes the host's
// control highlighting on and, when the editor chose OpenGL as it opened,
// draws through OpenGL.
//
// Through OpenGL a frame is rendered only when something was repainted, so a
// still face (or a hidden one) costs the renderer nothing. A renderer that
// rasterises in software (Mesa's, on machines without a graphics driver and in
// virtual machines) would only add its own copy of every frame to JUCE's, so
// once the context names one the window draws without OpenGL; the user's
// option stays as it is, for the machine that has a graphics driver.
class CvPluginEditorWindow : public juce::AudioProcessorEditor, private juce::OpenGLRenderer
{
public:
    // Takes ownership of the editor.
    CvPluginEditorWindow (CvPluginProcessor& processor, CvPluginEditor* editor);
    ~CvPluginEditorWindow() override;

    void resized() override;
    void setControlHighlight (ParameterControlHighlightInfo info) override;
    int getControlParameterIndex (juce::Component& component) override;

    CvPluginEditor* getEditor() const noexcept { return editor.get(); }
    juce::OpenGLContext& getOpenGLContext() noexcept { return openGLContext; }
    bool isUsingOpenGL() const noexcept { return openGLAttached; }

    // The context's GL_RENDERER, once it has reported it (message thread).
    const juce::String& getOpenGLRendererName() const noexcept { return rendererName; }
    // Frames rendered through OpenGL since the window opened (any thread).
    int getRenderedFrameCount() const noexcept { return renderedFrames.load (std::memory_order_relaxed); }

    // Whether a renderer name is one of the software rasterisers.
    static bool isSoftwareRenderer (const juce::String& glRenderer);
    // Tests that look at OpenGL's own behaviour on a machine without a
    // graphics driver keep the context on the software renderer.
    static void setLeavesSoftwareRenderers (bool leave) noexcept;

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override {}
    void rendererReported (const juce::String& name);

    juce::OpenGLContext openGLContext;
    std::unique_ptr<CvPluginEditor> editor;
    bool openGLAttached = false;
    juce::String rendererName;
    std::atomic<int> renderedFrames { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CvPluginEditorWindow)
};
