/*
 * Builds the advanced-controls card: a titled panel with a close button over a viewport that
 * scrolls a grid of FenwaControl widgets. There is one widget for each parameter of scope "P"
 * whose id starts with any of the given prefixes. The constructor picks and creates the controls
 * once, and resized lays them out three to a row inside the grid. Close only hides the card.
 */
#include "editor/AdvancedControls.h"

#include "core/PluginProcessor.h"
#include "editor/FenwaControl.h"
#include "editor/FenwaLook.h"
#include "editor/TitleFont.h"

namespace
{
// Every host parameter of the page's sections, three to a row, scrolling when they do not fit.
class AdvancedControls : public juce::Component
{
public:
    AdvancedControls (FenwaProcessor& processor, const juce::StringArray& prefixes)
    {
        setName ("Advanced controls panel");
        title.setText ("Fine-tune your sound", juce::dontSendNotification);
        title.setFont (fenwa::titleFont (27.0f));
        addAndMakeVisible (title);
        closeButton.getProperties().set ("chrome", "nav");
        closeButton.onClick = [this] { setVisible (false); };
        addAndMakeVisible (closeButton);
        // The grid is a member, so the viewport is told not to delete it. Because it is declared
        // after grid, the viewport is destroyed first and never outlives it.
        viewport.setViewedComponent (&grid, false);
        viewport.setScrollBarsShown (true, false);
        addAndMakeVisible (viewport);

        const auto& registry = fenwa::registry();
        for (int i = 0; i < fenwa::parameterCount; ++i)
        {
            const auto& p = registry[(size_t) i];
            const bool inSection = std::any_of (prefixes.begin(), prefixes.end(),
                                                [&p] (const juce::String& prefix) { return p.id.startsWith (prefix); });
            if (! inSection || p.scope != "P")
                continue;
            controls.push_back (std::make_unique<FenwaControl> (processor, i, false));
            grid.addAndMakeVisible (*controls.back());
        }
    }

    void paint (juce::Graphics& g) override
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (fenwa::surface);
        g.fillRoundedRectangle (bounds, 14.0f);
        g.setColour (fenwa::border);
        g.drawRoundedRectangle (bounds.reduced (0.5f), 14.0f, 1.0f);
        // This rule at y 66 separates the title from the viewport, which starts at y 76.
        g.drawHorizontalLine (66, 24.0f, bounds.getWidth() - 24.0f);
    }

    void resized() override
    {
        const int w = getWidth(), h = getHeight();
        title.setBounds (24, 14, w - 140, 45);
        closeButton.setBounds (w - 98, 18, 78, 36);
        viewport.setBounds (16, 76, w - 32, h - 94);

        const int a = viewport.getWidth() - 18; // room for the scroll bar
        const int n = (int) controls.size();
        // Rows are 180 pixels, and the row count rounds up: seven controls need three rows, 540
        // pixels. In a 650-pixel card the viewport is 618 wide, leaving 600 for columns of 200,
        // each holding a control 192 wide.
        grid.setSize (a, 180 * ((n + 2) / 3));
        for (int k = 0; k < n; ++k)
            controls[(size_t) k]->setBounds ((a / 3) * (k % 3), 180 * (k / 3), a / 3 - 8, 174);
    }

private:
    juce::Label title;
    juce::TextButton closeButton { "Close" };
    juce::Component grid;
    juce::Viewport viewport;
    // Declared last, the controls are destroyed before the grid they sit in.
    std::vector<std::unique_ptr<FenwaControl>> controls;
};
} // namespace

std::unique_ptr<juce::Component> makeAdvancedControls (FenwaProcessor& processor, const juce::StringArray& prefixes)
{
    return std::make_unique<AdvancedControls> (processor, prefixes);
}
