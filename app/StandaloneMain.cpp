// The standalone application's entry point: JUCE's own, once a display is known to be there.
// Without one, JUCE's window code crashes on the first window instead of saying why.
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// JUCE's standalone wrapper defines the application (its StandaloneFilterApp).
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
bool displayCanBeOpened()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;

    // libX11 is opened at run time, as JUCE opens it, so the program links no X library itself.
    juce::DynamicLibrary x11;
    if (! x11.open ("libX11.so.6"))
        return false;
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));
    if (openDisplay == nullptr || closeDisplay == nullptr)
        return false;
    void* display = openDisplay (name);
    if (display == nullptr)
        return false;
    closeDisplay (display);
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (! displayCanBeOpened())
    {
        std::fprintf (stderr, "%s needs a graphical display; DISPLAY is not set or cannot be opened\n", JucePlugin_Name);
        return 1;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
