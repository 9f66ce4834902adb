/*
 * Gives the editor its look by overriding JUCE LookAndFeel drawing hooks, with one small set of
 * colours and fonts used throughout. Components choose their variant by properties set on them: a
 * "chrome" string picks the button background and caption style, an "icon" string picks a drawn
 * icon, and bool flags such as "footswitch", "preset", "tempoField" and the knob-size flags switch
 * other widgets. Every paint reads these properties again, and anything unflagged falls to a
 * default branch or to the JUCE base class. Helpers in the anonymous namespace build the
 * gradients, shadows and vector icons that the methods share. The constructor fills the colour
 * table that stock widgets consult, and alertLook hands out one lazily built instance.
 */
#include "editor/FenwaLook.h"

#include <cmath>

using namespace fenwa;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Arc colour for knobs flagged coolAccent, used in place of copper.
const juce::Colour green { 0xFF637D43 };

// Reads a bool property from the component; a property that was never set reads as false, so
// unflagged components take the default look.
bool flag (const juce::Component& c, const char* name) { return (bool) c.getProperties()[name]; }
// A missing property gives an empty string, which matches none of the chrome or icon names tested
// below.
juce::String text (const juce::Component& c, const char* name) { return c.getProperties()[name].toString(); }

// Curved joints and rounded ends, so the thin icon lines have no sharp corners at their bends or
// tips.
juce::PathStrokeType curved (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Both gradient points sit at x = 0, so the colour changes only with y: top at topY, bottom at
// bottomY, and the end colours hold beyond them. Callers pass the shape's own top and bottom so
// the blend spans exactly the shape.
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, float topY,
                   juce::Colour bottom, float bottomY)
{
    g.setGradientFill ({ top, 0.0f, topY, bottom, 0.0f, bottomY, false });
    g.fillRoundedRectangle (r, corner);
}

// Fills an ellipse with a gradient between two points; with radial set, p is the centre and its
// distance to q the radius, which the knob sheen uses.
void fillGradientCircle (juce::Graphics& g, juce::Rectangle<float> circle, juce::Colour from, juce::Point<float> p,
                         juce::Colour to, juce::Point<float> q, bool radial = false)
{
    g.setGradientFill ({ from, p, to, q, radial });
    g.fillEllipse (circle);
}

// A soft shadow shaped like the circle. Callers draw it before the circle itself, so the fill
// covers its inner part.
void dropShadow (juce::Graphics& g, juce::Rectangle<float> circle, juce::Colour colour, int radius, juce::Point<int> offset)
{
    juce::Path p;
    p.addEllipse (circle);
    juce::DropShadow (colour, radius, offset).drawForPath (g, p);
}

// Joins the points in order into one subpath: the first point starts it, later ones extend it, and
// close adds the segment back to the start. An empty list gives an empty path.
juce::Path polyline (std::initializer_list<juce::Point<float>> points, bool close = false)
{
    juce::Path p;
    bool first = true;

    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }

    if (close)
        p.closeSubPath();

    return p;
}

// A three-point open stroke; callers make it point left, right or down by where they put the
// middle point.
juce::Path chevron (float x0, float y0, float x1, float y1, float x2, float y2)
{
    return polyline ({ { x0, y0 }, { x1, y1 }, { x2, y2 } });
}

juce::Rectangle<float> bodyOf (const juce::Component& c)
{
    // The component's bounds inset by one pixel on every side, so a one-pixel outline drawn on it
    // is not clipped; the size clamps at zero for components under two pixels.
    return { 1.0f, 1.0f, juce::jmax (0.0f, (float) c.getWidth() - 2.0f), juce::jmax (0.0f, (float) c.getHeight() - 2.0f) };
}

// The small icons drawn in place of (or beside) the captions of the header, footer and library buttons.
namespace icons
{
    // Three vertical faders 9 px apart centred on cx, each 24 px tall with a 6 px knob; the middle
    // knob sits low and the outer two sit high.
    void mixer (juce::Graphics& g, float cx, float cy, bool highlighted, bool down)
    {
        const float x0 = cx - 9.0f;
        const float knobY[] { cy - 4.0f, cy + 5.0f, cy - 4.0f };

        for (int i = 0; i < 3; ++i)
        {
            const float x = x0 + 9.0f * (float) i;
            // When pressed but not hovered, only the first fader line turns copper.
            const auto lineColour = highlighted ? copper : (i == 0 && down ? copper : muted);
            g.setColour (lineColour);
            g.drawLine (x, cy - 12.0f, x, cy + 12.0f, 1.4f);

            const juce::Rectangle<float> knob (x - 3.0f, knobY[i] - 3.0f, 6.0f, 6.0f);
            // The knob is filled with surface before its ring is drawn, so the fader line does not
            // show through it.
            g.setColour (surface);
            g.fillEllipse (knob);
            g.setColour (highlighted ? copper : muted);
            g.drawEllipse (knob, 1.4f);
        }
    }

    // An eight-tooth outline around the centre with an 8 px hole in the middle.
    void gear (juce::Graphics& g, float cx, float cy)
    {
        juce::Path p;
        p.startNewSubPath (cx, cy + 10.0f);

        // 48 points around the circle: within each group of six, remainders 1 to 4 sit at radius
        // 13 and the rest at 10, which gives four-point teeth and two-point gaps. Angle 0 points
        // straight down (sin for x, cos for y), so the start point at cy + 10 is the i = 0 point,
        // and closeSubPath joins point 47 back to it.
        for (int i = 1; i <= 47; ++i)
        {
            const float a = (float) i * 2.0f * pi / 48.0f;
            const int m = i % 6;
            const float r = (m >= 1 && m <= 4) ? 13.0f : 10.0f;
            p.lineTo (cx + std::sin (a) * r, cy + std::cos (a) * r);
        }

        p.closeSubPath();
        p.addEllipse (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
        g.strokePath (p, curved (1.5f));
    }

    void heart (juce::Graphics& g, float cx, float cy, bool filled)
    {
        juce::Path p;
        // Built in a local box about 20 wide around (10, 9), then moved so that point lands on
        // (cx, cy).
        p.startNewSubPath (10.0f, 18.0f);
        p.cubicTo (8.0f, 15.0f, 1.0f, 10.0f, 1.0f, 6.0f);
        p.cubicTo (1.0f, -1.0f, 9.0f, -1.0f, 10.0f, 4.0f);
        p.cubicTo (12.0f, -1.0f, 19.0f, -1.0f, 19.0f, 6.0f);
        p.cubicTo (19.0f, 10.0f, 12.0f, 16.0f, 10.0f, 18.0f);
        p.closeSubPath();
        p.applyTransform (juce::AffineTransform::translation (cx - 10.0f, cy - 9.0f));

        // Filled draws a solid copper heart; otherwise it is an ink outline.
        if (filled)
        {
            g.setColour (copper);
            g.fillPath (p);
        }
        else
        {
            g.setColour (ink);
            g.strokePath (p, juce::PathStrokeType (1.4f));
        }
    }

    // Picks the icon path from the sidebar row's caption. The fixed x positions place it in the
    // strip left of the caption text, which starts at x = 49, and cy centres it vertically. Any
    // caption not listed gets a circle with an upward chevron.
    juce::Path sidebar (const juce::String& caption, float cy)
    {
        juce::Path p;

        if (caption == "Favorites")
        {
            p.startNewSubPath (23.0f, cy + 9.0f);
            p.cubicTo (2.0f, cy - 5.0f, 17.0f, cy - 15.0f, 23.0f, cy - 6.0f);
            p.cubicTo (30.0f, cy - 15.0f, 43.0f, cy - 5.0f, 23.0f, cy + 9.0f);
        }
        else if (caption == "Artist Presets")
        {
            p.addEllipse (18.0f, cy - 11.0f, 10.0f, 10.0f);
            p.addRoundedRectangle (14.0f, cy + 2.0f, 18.0f, 10.0f, 4.0f);
        }
        else if (caption == "Recently Used")
        {
            p.addEllipse (13.0f, cy - 10.0f, 20.0f, 20.0f);
            p.startNewSubPath (23.0f, cy - 6.0f);
            p.lineTo (23.0f, cy);
            p.lineTo (28.0f, cy + 3.0f);
        }
        else if (caption == "Sound Banks")
        {
            // Three stacked diamonds 5 px apart, each closed on its own.
            for (float dy : { 0.0f, 5.0f, 10.0f })
                p.addPath (polyline ({ { 13.0f, cy - 5.0f + dy }, { 23.0f, cy - 11.0f + dy },
                                       { 33.0f, cy - 5.0f + dy }, { 23.0f, cy + 1.0f + dy } }, true));
        }
        else if (caption == "My Presets")
        {
            p = polyline ({ { 13.0f, cy + 8.0f }, { 13.0f, cy - 9.0f }, { 21.0f, cy - 9.0f }, { 24.0f, cy - 5.0f },
                            { 34.0f, cy - 5.0f }, { 31.0f, cy + 8.0f } }, true);
        }
        else
        {
            p.addEllipse (13.0f, cy - 10.0f, 20.0f, 20.0f);
            p.addPath (chevron (18.0f, cy + 5.0f, 23.0f, cy - 6.0f, 28.0f, cy + 5.0f));
        }

        return p;
    }

    // Icons for the footer, placed in the 40 px strip left of the caption text. The last branch
    // draws a folder; drawButtonText reaches it only for the "Presets  >" caption, because it
    // filters captions before calling.
    juce::Path footer (const juce::String& caption, float cy)
    {
        juce::Path p;

        if (caption == "Tuner")
        {
            p.startNewSubPath (12.0f, cy - 10.0f);
            p.lineTo (12.0f, cy - 2.0f);
            p.quadraticTo (17.0f, cy + 5.0f, 22.0f, cy - 2.0f);
            p.lineTo (22.0f, cy - 10.0f);
            p.startNewSubPath (17.0f, cy + 2.0f);
            p.lineTo (17.0f, cy + 11.0f);
        }
        else if (caption == "Tone Prompt")
        {
            p.addEllipse (12.0f, cy - 8.0f, 12.0f, 12.0f);
            p.startNewSubPath (22.0f, cy + 3.0f);
            p.lineTo (28.0f, cy + 9.0f);
        }
        else
        {
            p = polyline ({ { 12.0f, cy + 8.0f }, { 12.0f, cy - 8.0f }, { 19.0f, cy - 8.0f }, { 22.0f, cy - 4.0f },
                            { 32.0f, cy - 4.0f }, { 29.0f, cy + 8.0f } }, true);
        }

        return p;
    }
} // namespace icons

// The playlist dot colour of a short sidebar row, by its row position below the playlists heading.
juce::Colour playlistColour (int y)
{
    static const juce::Colour colours[] { juce::Colour (0xFFD95045), juce::Colour (0xFFBD6823),
                                          juce::Colour (0xFFDDA72C), juce::Colour (0xFF547DA7) };
    // Rows are 25 px apart from y = 538. A button at y = 588 is row 2 and gets the third colour;
    // one at y = 638 is row 4 and wraps back to the first. Anything above 538 clamps to row 0: y =
    // 500 gives -38 / 25 = -1, which jmax raises to 0.
    const int row = juce::jmax (0, (y - 538) / 25);
    return colours[row % 4];
}
} // namespace

FenwaLook::FenwaLook()
{
    useInterfaceFonts();

    // Default colours for the stock JUCE widgets. They are set on this look, so any component
    // using it picks them up unless it sets a colour itself. Text-box outline and background and
    // the scrollbar track are transparent so the custom drawing behind them shows.
    const std::pair<int, juce::Colour> defaultColours[] {
        { juce::Slider::textBoxTextColourId, ink },
        { juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack },
        { juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack },
        { juce::Label::textColourId, ink },
        { juce::ComboBox::backgroundColourId, surface },
        { juce::ComboBox::textColourId, ink },
        { juce::ComboBox::outlineColourId, border },
        { juce::ComboBox::arrowColourId, ink },
        { juce::PopupMenu::backgroundColourId, surface },
        { juce::PopupMenu::textColourId, ink },
        { juce::PopupMenu::headerTextColourId, copper },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xFFE7D5BF) },
        { juce::PopupMenu::highlightedTextColourId, ink },
        { juce::TextButton::textColourOffId, ink },
        { juce::TextButton::textColourOnId, juce::Colours::white },
        { juce::ToggleButton::textColourId, ink },
        { juce::TextEditor::backgroundColourId, surface },
        { juce::TextEditor::textColourId, ink },
        { juce::TextEditor::outlineColourId, border },
        { juce::TextEditor::focusedOutlineColourId, copper.withAlpha (0.65f) },
        { juce::TextEditor::highlightColourId, copper.withAlpha (0.18f) },
        { juce::TextEditor::highlightedTextColourId, ink },
        { juce::Slider::thumbColourId, copper },
        { juce::Slider::trackColourId, copper.withAlpha (0.5f) },
        { juce::ComboBox::focusedOutlineColourId, copper },
        { juce::ScrollBar::thumbColourId, copper.withAlpha (0.38f) },
        { juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack },
        { juce::AlertWindow::backgroundColourId, surface },
        { juce::AlertWindow::textColourId, ink },
        { juce::AlertWindow::outlineColourId, border },
    };

    for (const auto& [id, colour] : defaultColours)
        setColour (id, colour);
}

FenwaLook::~FenwaLook() = default;

juce::Typeface::Ptr FenwaLook::getTypefaceForFont (const juce::Font& f)
{
    // interfaceTypeface gives a null pointer for fonts it does not supply, which falls through to
    // the JUCE V4 lookup.
    if (auto face = interfaceTypeface (f))
        return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (f);
}

//==============================================================================
void FenwaLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    // Each button chooses its style through its "chrome" property. The checks run in order and
    // each one returns, so a button matches at most one style, and anything else gets the raised
    // default button at the end. The colour argument JUCE passes is ignored.
    const auto chrome = text (button, "chrome");
    const auto b = bodyOf (button);
    const bool on = button.getToggleState();
    // Passing true counts a child's focus too, so the button also counts as focused while any
    // child of it holds the focus.
    const bool focused = button.hasKeyboardFocus (true);

    if (chrome == "segment")
    {
        // A pill-shaped segment: a lighter gradient when on, a copper-tinted border when on or
        // hovered, and a second ring 2 px inside when focused.
        fillVertical (g, b, 16.0f, on ? surface : juce::Colour (0xFFE9E1D6), b.getY(),
                      on ? juce::Colour (0xFFF0E7DA) : juce::Colour (0xFFE5DDD1), b.getBottom());
        g.setColour ((on || highlighted ? copper : border).withAlpha (on ? 0.5f : 0.28f));
        g.drawRoundedRectangle (b, 16.0f, 1.0f);

        if (focused)
        {
            g.setColour (copper);
            g.drawRoundedRectangle (b.reduced (2.0f), 14.0f, 1.0f);
        }
        return;
    }

    if (chrome == "sidebar")
    {
        // Sidebar rows get a faint copper wash when hovered and a stronger one when selected.
        if (on || highlighted)
        {
            g.setColour (copper.withAlpha (on ? 0.12f : 0.05f));
            g.fillRoundedRectangle (b, 8.0f);
        }

        if (on)
        {
            g.setColour (copper);
            // The accent bar hugs the left edge at x = 2: a 42 px row has a 40 px body and gets a
            // 22 px bar from y = 10 to 32.
            g.fillRoundedRectangle (2.0f, 10.0f, 2.0f, b.getHeight() - 18.0f, 1.0f);
        }
        return;
    }

    if (chrome == "pedal")
    {
        // Only a short 34 px underline centred at the bottom, shown when on, hovered or focused;
        // there is no fill.
        if (on || highlighted || focused)
        {
            g.setColour (juce::Colour (0xFFD4A96E));
            g.fillRoundedRectangle (b.getCentreX() - 17.0f, b.getBottom() - 2.0f, 34.0f, 1.5f, 0.75f);
        }
        return;
    }

    if (chrome == "nav" || chrome == "footer")
    {
        if (highlighted || down)
        {
            // A press tints more strongly than a hover.
            g.setColour (copper.withAlpha (down ? 0.13f : 0.06f));
            g.fillRoundedRectangle (b, 7.0f);
        }

        // The underline means "on" (the page shown, the metronome running); a button keeps the
        // keyboard focus after a click, so focus gets a faint outline instead.
        if (on)
        {
            g.setColour (copper);
            g.fillRoundedRectangle (b.getX() + 12.0f, b.getBottom() - 2.0f, b.getWidth() - 24.0f, 1.5f, 0.75f);
        }
        else if (focused)
        {
            g.setColour (copper.withAlpha (0.45f));
            g.drawRoundedRectangle (b, 7.0f, 1.0f);
        }
        return;
    }

    // The default raised button: a copper-brown gradient when toggled on, a near-white top when
    // hovered, surface otherwise; pressing darkens both ends slightly.
    auto top = on ? juce::Colour (0xFFA65C32) : (highlighted ? juce::Colour (0xFFFFFBF4) : surface);
    auto bottom = on ? juce::Colour (0xFF743617) : juce::Colour (0xFFE9DFD1);

    if (down)
    {
        top = top.darker (0.08f);
        bottom = bottom.darker (0.08f);
    }

    // The corner radius follows the height: a 42 px button has a 40 px body and a 12.8 px corner.
    const float corner = b.getHeight() * 0.32f;
    fillVertical (g, b, corner, top, b.getY(), bottom, b.getBottom());
    g.setColour ((highlighted || focused ? copper : border).withAlpha (0.5f));
    g.drawRoundedRectangle (b, corner, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (on ? 0.16f : 0.55f));
    // A one-pixel highlight at y = 2, just inside the top edge and 12 px short of each side; it is
    // fainter on the dark on-state.
    g.drawHorizontalLine (2, 12.0f, b.getRight() - 12.0f);
}

juce::Font FenwaLook::getTextButtonFont (juce::TextButton&, int)
{
    return textButtonFont();
}

void FenwaLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto caption = button.getButtonText();
    const auto chrome = text (button, "chrome");
    // w, h, cx and cy are float copies for the path maths; wi and hi are the int sizes for text
    // rectangles.
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const float cx = w * 0.5f, cy = h * 0.5f;
    const bool on = button.getToggleState();
    const int wi = button.getWidth(), hi = button.getHeight();
    // Icons go by the button's role, never by its text: a preset or playlist may be called "Settings".
    const auto icon = text (button, "icon");

    // The checks run in order and each one returns: icon roles first, then the preset flag, then
    // the favourite icon, then the chrome styles, and anything unmatched goes to the V2 drawing. A
    // preset button that also has one of these icons therefore draws the icon and not its caption.
    if (icon == "advanced")
    {
        icons::mixer (g, cx, cy, highlighted, down);
        return;
    }

    if (icon == "previous" || icon == "next" || icon == "settings" || icon == "tap")
    {
        const auto colour = on || highlighted ? copper : ink;
        g.setColour (colour);

        if (icon == "settings")
        {
            icons::gear (g, cx, cy);
        }
        else if (icon == "tap")
        {
            // The tap button overrides the colour set above. It draws a 32 px ring and a dot at
            // the left and its own fixed label in the rest of the width, without using the button
            // text.
            g.setColour (border);
            g.drawEllipse (3.0f, cy - 16.0f, 32.0f, 32.0f, 1.0f);
            const auto dot = highlighted || down ? copper : ink;
            g.setColour (dot);
            g.fillEllipse (14.0f, cy - 5.0f, 10.0f, 10.0f);
            g.setFont (font (12.0f));
            g.drawText ("TAP TEMPO", juce::Rectangle<int> (44, 0, wi - 46, hi), juce::Justification::centred, true);
        }
        else
        {
            // d flips the chevron: for next the middle point is 3 px right of the ends, so it
            // points right; for previous it points left.
            const float d = icon == "next" ? 1.0f : -1.0f;
            g.strokePath (chevron (cx - 3.0f * d, cy - 7.0f, cx + 3.0f * d, cy, cx - 3.0f * d, cy + 7.0f), curved (1.5f));
        }
        return;
    }

    if (flag (button, "preset"))
    {
        g.setColour (ink);
        g.setFont (font (18.0f));
        // The preset name is centred between x = 18 and 32 px short of the right edge, which
        // leaves room for the down chevron between w - 27 and w - 17.
        g.drawText (caption, juce::Rectangle<int> (18, 0, wi - 50, hi), juce::Justification::centred, true);
        g.strokePath (chevron (w - 27.0f, h * 0.45f, w - 22.0f, h * 0.55f, w - 17.0f, h * 0.45f), juce::PathStrokeType (1.3f));
        return;
    }

    if (icon == "favorite")
    {
        icons::heart (g, cx, cy, on);
        return;
    }

    if (chrome == "sidebar")
    {
        const auto colour = on || highlighted ? copper : muted;

        // Rows 27 px tall or less get a coloured dot chosen by their y position; taller rows get
        // the caption's icon. The text size switches at 28 px.
        if (h <= 27.0f)
        {
            g.setColour (playlistColour (button.getY()));
            g.fillEllipse (17.0f, cy - 5.0f, 10.0f, 10.0f);
        }
        else
        {
            g.setColour (colour);
            g.strokePath (icons::sidebar (caption, cy), curved (1.5f));
        }

        g.setColour (colour);
        g.setFont (font (h >= 28.0f ? 17.0f : 15.0f));
        g.drawText (caption, juce::Rectangle<int> (49, 0, wi - 54, hi), juce::Justification::left, true);
        return;
    }

    if (chrome == "pedal")
    {
        // GATE and DELAY captions are drawn in ink, and every other pedal caption in a light
        // colour.
        g.setColour (caption == "GATE" || caption == "DELAY" ? ink : juce::Colour (0xFFE9BF83));
        g.setFont (font (23.0f).withExtraKerningFactor (0.19f));
        g.drawText (caption, button.getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // Only these three captions have footer icons; other footer buttons fall through to the stock
    // text drawing below.
    if (chrome == "footer" && (caption == "Tuner" || caption == "Tone Prompt" || caption == "Presets  >"))
    {
        const auto colour = on || highlighted ? copper : ink;
        g.setColour (colour);
        g.strokePath (icons::footer (caption, cy), curved (1.4f));
        g.setFont (font (15.0f));
        g.drawText (caption, juce::Rectangle<int> (40, 0, wi - 46, hi), juce::Justification::centred, true);
        return;
    }

    // V2 picks the text colour from the TextButton on and off colour ids set in the constructor.
    juce::LookAndFeel_V2::drawButtonText (g, button, highlighted, down);
}

void FenwaLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    const bool on = button.getToggleState();
    const bool focused = button.hasKeyboardFocus (true);

    if (flag (button, "footswitch"))
    {
        // The lamp ring with its line is the widest part; a toggle smaller than it draws the whole
        // switch smaller rather than cutting the ring.
        const float outer = footswitchRing + 4.0f; // the ring's line and a pixel of smoothing on each side
        // A toggle whose smaller side is half of outer gets s = 0.5, so the disc, ring offsets,
        // line widths and shadow all halve; a larger toggle keeps s = 1 and does not grow.
        const float s = juce::jmin (1.0f, juce::jmin (w, h) / outer);
        const float size = footswitchDisc * s;
        const juce::Rectangle<float> d ((w - size) * 0.5f, (h - size) * 0.5f, size, size);

        // The shadow is a wider warm glow when on and a tighter dark one when off, and both scale
        // with s.
        dropShadow (g, d, on ? juce::Colour (0xFFE9A64B).withAlpha (0.5f) : ink.withAlpha (0.5f),
                    juce::roundToInt ((on ? 9.0f : 4.0f) * s), { 0, juce::roundToInt (2.0f * s) });
        fillGradientCircle (g, d, juce::Colour (0xFFF4DBC0), d.getTopLeft(), juce::Colour (0xFF79583C), d.getBottomRight());
        g.setColour (juce::Colour (0xFF29211A));
        // A dark ring 3 px inside the disc, then the lamp ring 3 px outside it; the lamp is
        // brighter when on and thicker when hovered.
        g.drawEllipse (d.reduced (3.0f * s), 2.0f * s);
        g.setColour (on ? juce::Colour (0xFFFFCF78) : juce::Colour (0xFFAD8F67));
        g.drawEllipse (d.expanded (3.0f * s), (highlighted ? 2.0f : 1.0f) * s);
        return;
    }

    // The plain toggle is a 44 x 24 track at x = 2, centred vertically, and ty is its top: a 30 px
    // tall toggle gives ty = 3.
    const float ty = (h - 24.0f) * 0.5f;
    fillVertical (g, { 2.0f, ty, 44.0f, 24.0f }, 12.0f, on ? copper : juce::Colour (0xFFA69B8D), ty,
                  on ? juce::Colour (0xFFAD6842) : juce::Colour (0xFFD0C6B8), ty + 24.0f);

    // The knob slides between x = 5 when off and x = 24 when on, 3 px below the track's top.
    const juce::Rectangle<float> knob (on ? 24.0f : 5.0f, ty + 3.0f, 18.0f, 18.0f);
    dropShadow (g, knob, ink.withAlpha (0.25f), 3, { 0, 1 });
    g.setGradientFill ({ juce::Colours::white, 0.0f, ty, juce::Colour (0xFFE9E0D3), 0.0f, ty + 24.0f, false });
    g.fillEllipse (knob);

    g.setColour (muted);
    g.setFont (font (12.0f));
    // The state word is centred in the space right of x = 50, past the track.
    g.drawText (on ? "ON" : "OFF", juce::Rectangle<float> (50.0f, 0.0f, w - 50.0f, h), juce::Justification::centred, true);

    if (highlighted || focused)
    {
        g.setColour (copper.withAlpha (0.45f));
        // The focus ring sits one pixel outside the track on every side.
        g.drawRoundedRectangle (1.0f, ty - 1.0f, 46.0f, 26.0f, 13.0f, 1.0f);
    }
}

//==============================================================================
void FenwaLook::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (surface);
    // Uses the same 10 px radius as the outline below, so nothing is painted outside the outline's
    // corners.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 10.0f);
}

void FenwaLook::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour ((editor.hasKeyboardFocus (true) ? copper : border).withAlpha (0.65f));
    // Inset by half a pixel so the 1 px line lands on whole pixels inside the bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 10.0f, 1.0f);
}

//==============================================================================
void FenwaLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // fillAll also paints the corners, so the menu is filled square with a rounded line drawn on
    // it.
    g.fillAll (surface);
    g.setColour (border.withAlpha (0.45f));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, 8.0f, 1.0f);
}

void FenwaLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                   bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& itemText,
                                   const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    // The content area is 6 px in from each side and 3 px from the top and bottom.
    const auto r = area.toFloat().reduced (6.0f, 3.0f);

    if (isSeparator)
    {
        g.setColour (border.withAlpha (0.35f));
        // The rule runs a further 12 px in on each side; its width clamps at zero for very narrow
        // menus.
        g.fillRect (r.getX() + 12.0f, r.getY() + 3.0f, juce::jmax (0.0f, r.getWidth() - 24.0f), 1.0f);
        return;
    }

    if (isActive && isHighlighted)
    {
        g.setColour (copper.withAlpha (0.1f));
        g.fillRoundedRectangle (r, 6.0f);
    }

    // Ticked items are copper and bold, disabled ones fade to 35% alpha, and the tick dot and
    // submenu arrow take that same colour.
    const auto colour = (isTicked ? copper : ink).withAlpha (isActive ? 1.0f : 0.35f);
    g.setColour (colour);
    g.setFont (isTicked ? font (13.0f).boldened() : font (13.0f));
    // The text starts 18 px in and stops 44 px short of the right edge, which leaves room for the
    // tick dot at right - 23 and the arrow at right - 24.
    g.drawText (itemText, juce::Rectangle<int> (area.getX() + 18, area.getY(), juce::jmax (0, area.getWidth() - 62), area.getHeight()),
                juce::Justification::centredLeft, true);

    const float right = (float) area.getRight();
    const float centreY = (float) (area.getY() + area.getHeight() / 2);

    if (isTicked)
        g.fillEllipse (right - 23.0f, centreY - 3.0f, 6.0f, 6.0f);

    if (hasSubMenu)
        g.strokePath (chevron (right - 24.0f, centreY - 4.0f, right - 20.0f, centreY, right - 24.0f, centreY + 4.0f),
                      juce::PathStrokeType (1.2f));
}

juce::Font FenwaLook::getPopupMenuFont()
{
    return font (13.0f);
}

void FenwaLook::getIdealPopupMenuItemSize (const juce::String& itemText, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    // Each item is 30 px high and each separator 8. The width is the text measured in the menu
    // font, at least 126, plus 54 for padding and the right-hand marks, so a short item is 180 px
    // wide.
    idealHeight = isSeparator ? 8 : 30;
    idealWidth = juce::jmax (126, (int) font (13.0f).getStringWidthFloat (itemText)) + 54;
}

//==============================================================================
void FenwaLook::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int, juce::ComboBox& box)
{
    const juce::Rectangle<float> b (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f);
    // The body runs from surface at the top to a beige at the bottom, and the beige is darker
    // while the button is down.
    fillVertical (g, b, 9.0f, surface, 0.0f, isButtonDown ? juce::Colour (0xFFE2D5C4) : juce::Colour (0xFFEEE5D8), (float) height);

    // The outline turns copper on hover or when the box itself has focus; passing false means a
    // child's focus does not count.
    g.setColour ((box.isMouseOverOrDragging (false) || box.hasKeyboardFocus (false) ? copper : border).withAlpha (0.55f));
    g.drawRoundedRectangle (b, 9.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.65f));
    g.drawHorizontalLine (2, 12.0f, (float) width - 12.0f);

    const float w = (float) width, h = (float) height;
    g.setColour (copper.withAlpha (box.isEnabled() ? 0.9f : 0.35f));
    // The down chevron sits between w - 27 and w - 17; positionComboBoxText ends the label at
    // width - 28, so the text never runs under it.
    g.strokePath (chevron (w - 27.0f, h * 0.47f, w - 22.0f, h * 0.57f, w - 17.0f, h * 0.47f), curved (1.5f));
}

juce::Font FenwaLook::getComboBoxFont (juce::ComboBox&)
{
    return font (16.0f);
}

void FenwaLook::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label spans x = 15 to 28 px short of the right edge, one pixel in from the top and
    // bottom to stay inside the outline.
    label.setBounds (15, 1, box.getWidth() - 43, box.getHeight() - 2);
    label.setFont (font (16.0f));
}

//==============================================================================
void FenwaLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                  float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Sliders flagged tempoField show only their text box: no track or thumb is drawn, and
    // getSliderLayout gives them an empty slider area.
    if (flag (slider, "tempoField"))
        return;

    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

juce::Slider::SliderLayout FenwaLook::getSliderLayout (juce::Slider& slider)
{
    if (! flag (slider, "tempoField"))
        return juce::LookAndFeel_V2::getSliderLayout (slider);

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = {};
    const auto bounds = slider.getLocalBounds();
    // The text box fills the slider, less one pixel at each side and five at the top and bottom,
    // clamped at zero for tiny sliders.
    layout.textBoxBounds = { 1, 5, juce::jmax (0, bounds.getWidth() - 2), juce::jmax (0, bounds.getHeight() - 10) };
    return layout;
}

juce::Label* FenwaLook::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (font (17.0f));
    label->setJustificationType (juce::Justification::centred);
    // The label creates its text editor only when editing starts, so the editor's look is set each
    // time it is shown and not here. Without this the editor would keep its own border, indents
    // and colours, and the text would shift while typing. The callback is stored in the label it
    // captures, so it does not outlive it.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->setBorder ({});
            editor->setIndents (0, 0);
            editor->setColour (juce::TextEditor::textColourId, ink);
            editor->setColour (juce::TextEditor::highlightedTextColourId, ink);
            editor->setColour (juce::TextEditor::highlightColourId, copper.withAlpha (0.18f));
            editor->applyColourToAllText (ink);
            // Copies the label's font so the edited text matches the shown value.
            editor->applyFontToAllText (label->getFont());
        }
    };
    return label;
}

void FenwaLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                  float startAngle, float endAngle, juce::Slider& slider)
{
    const bool outputKnob = flag (slider, "outputKnob");
    const bool pedalKnob = flag (slider, "pedalKnob");
    const bool largeKnob = flag (slider, "largeKnob");
    const bool small = outputKnob || pedalKnob;
    // A knob flagged both outputKnob and pedalKnob is small but not bare, and outputKnob wins the
    // base size.
    const bool bare = pedalKnob && ! outputKnob; // the pedal knob: no dots, no visible arc

    const float base = outputKnob ? 166.0f : pedalKnob ? 86.0f : largeKnob ? 124.0f : 82.0f;
    // 18 px stay free for the dot ring, whose dots sit at r + 8 with a 1 px radius. A 100 x 120
    // slider gives limit 82, the default base 82 gives r = 41, and the outer dot edges reach 50 px
    // from the centre: exactly half the smaller side.
    const float limit = (float) juce::jmin (width, height) - 18.0f;
    const auto& props = slider.getProperties();
    // A "diameter" property overrides the size table but is still capped by limit.
    const float diameter = props.contains ("diameter") ? juce::jmin ((float) props["diameter"], limit) : juce::jmin (base, limit);
    const float r = diameter * 0.5f;
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    // Angles run clockwise from 12 o'clock, matching the sin and -cos used for the dots and the
    // pointer.
    const float angle = startAngle + sliderPos * (endAngle - startAngle);
    const juce::Rectangle<float> circle (cx - r, cy - r, diameter, diameter);
    // Reductions are capped at the radius, so a tiny knob shrinks to a point instead of an
    // inverted rectangle.
    auto inset = [&] (float by) { return circle.reduced (juce::jmin (by, r)); };

    if (! bare)
    {
        g.setColour (ink.withAlpha (0.72f));

        // 21 dots: one at each end of the travel and 19 evenly spaced between them.
        for (int i = 0; i <= 20; ++i)
        {
            const float b = startAngle + (float) i * (endAngle - startAngle) / 20.0f;
            g.fillEllipse (cx + std::sin (b) * (r + 8.0f) - 1.0f, cy - std::cos (b) * (r + 8.0f) - 1.0f, 2.0f, 2.0f);
        }
    }

    juce::Path arc;
    // The value arc runs from the start angle to the current one, 3 px outside the knob, and has
    // zero length at the minimum. On bare knobs it is still built but stroked transparent.
    arc.addCentredArc (cx, cy, r + 3.0f, r + 3.0f, 0.0f, startAngle, angle, true);
    g.setColour (bare ? juce::Colours::transparentBlack : flag (slider, "coolAccent") ? green : copper);
    g.strokePath (arc, juce::PathStrokeType (2.6f));

    // The base face: a shadow, an outer gradient, an inner gradient 4 px in, and a soft radial
    // sheen 5 px in.
    dropShadow (g, circle, juce::Colours::black.withAlpha (0.34f), 10, { 2, 6 });
    fillGradientCircle (g, circle, juce::Colour (0xFFFFFDF8), { cx, cy - r }, juce::Colour (0xFFB2A99C), { cx, cy + r });
    fillGradientCircle (g, inset (4.0f), juce::Colour (0xFFEEE8DF), { cx - 0.45f * r, cy - r },
                        juce::Colour (0xFFC9C0B3), { cx + 0.35f * r, cy + r });
    fillGradientCircle (g, inset (5.0f), juce::Colours::white.withAlpha (0.24f), { cx - 0.3f * r, cy - 0.6f * r },
                        juce::Colours::white.withAlpha (0.0f), { cx + 0.5f * r, cy + 0.5f * r }, true);

    if (small)
    {
        // Small knobs paint over the whole face with a metallic cap: a dark rim 2 px in, then a
        // banded gradient cap 5 px in.
        fillGradientCircle (g, circle, juce::Colour (0xFFFCE1B4), { cx - r, cy - r }, juce::Colour (0xFF765033), { cx + r, cy + r });
        g.setColour (juce::Colour (0xFF39251B));
        g.drawEllipse (inset (2.0f), 2.0f);

        const auto capArea = inset (5.0f);
        juce::ColourGradient cap (juce::Colour (0xFFEED1A4), cx - r, cy - r, juce::Colour (0xFFA57C51), cx + r, cy + r, false);
        cap.addColour (0.45, juce::Colour (0xFFC69C6A));
        cap.addColour (0.55, juce::Colour (0xFFF3D6AA));
        g.setGradientFill (cap);
        g.fillEllipse (capArea);

        {
            // Brushed metal: alternating light and dark wedges around the cap.
            juce::Graphics::ScopedSaveState state (g);
            juce::Path clip;
            clip.addEllipse (capArea);
            g.reduceClipRegion (clip);

            // 96 wedges, each spanning 1.1 steps, so neighbours overlap by a tenth of a step and
            // no seams show. The shade follows sin(2a + 0.8), which gives two light and two dark
            // lobes around the cap at no more than 16% alpha.
            for (int i = 0; i < 96; ++i)
            {
                const float a0 = (float) i * 2.0f * pi / 96.0f;
                const float a1 = ((float) i + 1.1f) * 2.0f * pi / 96.0f;
                const float s = std::sin (2.0f * a0 + 0.8f);
                g.setColour ((s > 0.0f ? juce::Colours::white : juce::Colours::black).withAlpha (std::abs (s) * 0.16f));
                g.fillPath (polyline ({ { cx, cy }, { cx + r * std::cos (a0), cy + r * std::sin (a0) },
                                        { cx + r * std::cos (a1), cy + r * std::sin (a1) } }, true));
            }
        }

        g.setColour (ink.withAlpha (0.055f));

        // Faint concentric rings every 1.3 px from radius 5 up to r - 5; none are drawn when r is
        // 10 or less.
        for (float rho = 5.0f; rho < r - 5.0f; rho += 1.3f)
            g.drawEllipse (cx - rho, cy - rho, 2.0f * rho, 2.0f * rho, 0.4f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.65f));
    // A light rim 3 px inside the edge, drawn on every knob after its face.
    g.drawEllipse (inset (3.0f), 1.5f);

    const float dx = std::sin (angle) * r, dy = -std::cos (angle) * r;
    g.setColour (ink);
    // The pointer runs along the current angle from 45% to 86% of the radius.
    g.drawLine (cx + 0.45f * dx, cy + 0.45f * dy, cx + 0.86f * dx, cy + 0.86f * dy, 3.0f);

    // A focus underline below the dot ring, hidden while the mouse is over or dragging the knob.
    if (slider.hasKeyboardFocus (false) && ! slider.isMouseOverOrDragging())
    {
        g.setColour (copper.withAlpha (0.5f));
        g.fillRoundedRectangle (cx - 12.0f, cy + r + 9.0f, 24.0f, 1.5f, 0.75f);
    }
}

void FenwaLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                              juce::TextLayout& textLayout)
{
    // The window is filled with its background colour and given a 2 px outline in its outline
    // colour.
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (alert.getLocalBounds(), 2);

    // JUCE's layout keeps an 80-unit column left of the text for the icon: it is drawn whole in
    // there, level with the title, as a copper mark with its sign cut out of it.
    int iconSpace = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // A 44 px icon box 14 px in from the text area's left and 16 px below its top.
        const juce::Rectangle<float> icon ((float) textArea.getX() + 14.0f, (float) textArea.getY() + 16.0f, 44.0f, 44.0f);
        const bool warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        juce::Path mark;
        if (warning)
        {
            mark.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom() - 4.0f, icon.getX(),
                              icon.getBottom() - 4.0f);
            // The triangle's corners are rounded with a 5 px radius after it is built.
            mark = mark.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            mark.addEllipse (icon);
        }
        g.setColour (warning ? copper : muted);
        g.fillPath (mark);

        // The sign is drawn in the background colour, so it reads as a hole cut through the mark.
        g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
        g.setFont (juce::Font ("Segoe UI", "Bold", 28.0f));
        // Any icon type other than warning and info gets a question mark.
        const auto sign = warning ? "!" : alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : "?";
        // In the triangle the sign area loses 10 px at the top and 4 at the bottom, which moves
        // the ! down into the wider lower part.
        g.drawText (sign, icon.withTrimmedTop (warning ? 10.0f : 0.0f).withTrimmedBottom (warning ? 4.0f : 0.0f),
                    juce::Justification::centred, false);
        iconSpace = 80;
    }

    // The text where JUCE's own look puts it, for the layout that the window measured.
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts at y = 30 and ends 20 px above the button row; iconSpace moves it right past
    // the icon column when an icon is drawn.
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

// Alert title, message and remaining text fonts are 16 px bold, 14 px and 12 px.
juce::Font FenwaLook::getAlertWindowTitleFont() { return font (16.0f).boldened(); }
juce::Font FenwaLook::getAlertWindowMessageFont() { return font (14.0f); }
juce::Font FenwaLook::getAlertWindowFont() { return font (12.0f); }

FenwaLook& fenwa::alertLook()
{
    // A single shared instance, built on the first call (a function-local static is initialised
    // once, even across threads) and kept until the program exits, so callers can keep a reference
    // to it.
    static FenwaLook look;
    return look;
}
