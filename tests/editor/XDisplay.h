#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace fenwa::test
{
// Opens the display for real windows. JUCE installs its forgiving X error handlers only inside a
// JUCEApplication; without them Xlib's default handler ends the process on the harmless errors
// that a window gets from a display without a window manager (as under xvfb-run). False when
// there is no display.
inline bool openDisplayForWindows()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
    juce::Desktop::getInstance();
    using Handler = int (*) (void*, void*);
    if (void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
    return true;
}
} // namespace fenwa::test
