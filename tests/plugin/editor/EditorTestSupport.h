#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

namespace quorvane::test
{
// Whether an X display is there: CI runs the editor tests under xvfb-run.
inline bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

// On a bare X server (no window manager) JUCE asks for atoms that don't exist yet, and only
// standalone apps get its forgiving X error handler: without one, the first window kills the
// process. Installed once, before any window exists.
inline void ignoreXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
            if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (x11, "XSetErrorHandler")))
                setHandler ([] (void*, void*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
}

// A component shown in a real window, as a host shows the editor.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& componentToShow) : component (componentToShow)
    {
        ignoreXErrors();
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~OnDesktop() { component.removeFromDesktop(); }

    juce::ComponentPeer& peer() const { return *component.getPeer(); }

    // A real mouse event at a position in the component, as the window system delivers it.
    void mouse (juce::Point<int> position, juce::ModifierKeys buttons = {}) const
    {
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position.toFloat(), buttons,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::Time::currentTimeMillis());
    }

    void click (juce::Point<int> position) const
    {
        mouse (position);
        mouse (position, juce::ModifierKeys::leftButtonModifier);
        mouse (position);
    }

private:
    juce::Component& component;
};

#define QUORVANE_SKIP_WITHOUT_DISPLAY()                        \
    if (! ::quorvane::test::hasDisplay())                      \
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

// Where the editor tests leave pictures for people to look at.
inline juce::File testOutputFile (const juce::String& name)
{
    const juce::File directory (QUORVANE_TEST_OUTPUT_DIR);
    directory.createDirectory();
    return directory.getChildFile (name);
}

inline void savePng (const juce::Image& image, const juce::String& name)
{
    auto file = testOutputFile (name);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream)) << file.getFullPathName();
}

inline juce::uint32 pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}
} // namespace quorvane::test
