/*
 * Paints the editor in a fixed 1600 by 900 layout space that paint() scales uniformly and centres.
 * Layers go from back to front: page artwork, page decoration, the lower panel on engine pages,
 * header and footer, then the level meters and the library detail card. Meters and pedal LEDs read
 * processor values at each paint; their fixed rectangles from meterArea and ledArea are shared by
 * liveAreas, repaintMeters and repaintPedalLeds, so those parts can be redrawn alone.
 */
#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
#include "editor/TitleFont.h"

#include <cmath>

namespace
{
using fenwa::border;
using fenwa::canvasColour;
using fenwa::copper;
using fenwa::ink;
using fenwa::muted;
using fenwa::surface;

const juce::Colour modLine { 0xFF7A6A53 };
const juce::Colour cabCardEnd { 0xFFEEE4D6 };
const juce::Colour settingsCardEnd { 0xFFF1E8DB };
const juce::Colour lowerPanelEnd { 0xFFF7F2EA };
const juce::Colour footerEnd { 0xFFECE3D6 };
const juce::Colour fxAccent { 0xFFDCA94A };
const juce::Colour ledAmber { 0xFFFFC46C }, ledRed { 0xFFFF5527 };
const juce::Colour ledBezel { 0xFF694425 }, ledGlassOff { 0xFF7C5C38 };
const juce::Colour meterGreen { 0xFF728346 }, meterAmber { 0xFFCFAA51 }, meterRed { 0xFFB54A2A };

// The gradient spans y1 to y2 regardless of area, so any part of area outside that span is filled
// with the end colours.
void fillVertical (juce::Graphics& g, juce::Colour top, float y1, juce::Colour bottom, float y2, juce::Rectangle<float> area)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, y1, bottom, 0.0f, y2, false));
    g.fillRect (area);
}

// One-unit-wide line in layout coordinates, drawn as a filled rectangle in the current colour.
void verticalLine (juce::Graphics& g, float x, float top, float bottom)
{
    g.fillRect (juce::Rectangle<float> (x, top, 1.0f, bottom - top));
}

void horizontalLine (juce::Graphics& g, float y, float left, float right)
{
    g.fillRect (juce::Rectangle<float> (left, y, right - left, 1.0f));
}

// A rounded card with a gradient body and a hairline outline.
void card (juce::Graphics& g, juce::Rectangle<float> area, juce::Point<float> from, juce::Colour end, juce::Point<float> to,
           float corner, float outlineAlpha)
{
    // The gradient runs between from and to, which callers set to the card's opposite corners or
    // to its top and bottom edges.
    g.setGradientFill (juce::ColourGradient (surface, from, end, to, false));
    g.fillRoundedRectangle (area, corner);
    g.setColour (border.withAlpha (outlineAlpha));
    g.drawRoundedRectangle (area, corner, 1.0f);
}

// LED centre x for each FX pedal; entry k belongs to the switch pedalSwitches[k], in the GATE,
// CHORUS, DELAY, REVERB order of the FX page.
constexpr int ledCentres[] = { 324, 646, 968, 1290 };
constexpr int pedalSwitches[] = { fenwa::param::gateEnabled, fenwa::param::chorusEnabled, fenwa::param::delayEnabled,
                                  fenwa::param::reverbEnabled };

// Meter geometry: base line and height by page.
struct MeterGeometry
{
    float base, height;
};

// Base line and total height of the segment columns: 685 and 83 on the output page, 740 and 100
// elsewhere.
MeterGeometry meterGeometry (int page)
{
    return page == EditorPage::output ? MeterGeometry { 685.0f, 83.0f } : MeterGeometry { 740.0f, 100.0f };
}

// Box around both meter columns, the scale and the readouts. On the input page top = 740 - 100 - 6
// = 634 and height = 740 + 46 - 634 = 152, reaching the dB readout drawn 24 to 44 below the base.
juce::Rectangle<int> meterArea (int page)
{
    const auto m = meterGeometry (page);
    const int top = (int) (m.base - m.height) - 6;
    return { 1388, top, 160, (int) m.base + 46 - top };
}

// A 42-unit square around LED k that holds its 40-unit glow.
juce::Rectangle<int> ledArea (int k)
{
    return { ledCentres[k] - 21, 199, 42, 42 };
}
} // namespace

void FenwaEditor::paint (juce::Graphics& g)
{
    g.fillAll (canvasColour);
    const float w = (float) getWidth(), h = (float) getHeight();
    // Uniform scale that fits 1600 by 900 into the editor, centred in the spare space: a 1200 by
    // 900 editor gets s = 0.75 and a y offset of (900 - 675) / 2 = 112.5.
    const float s = juce::jmin (w / 1600.0f, h / 900.0f);
    g.addTransform (juce::AffineTransform::scale (s).translated ((w - 1600.0f * s) / 2.0f, (h - 900.0f * s) / 2.0f));

    paintPageArt (g);
    if (page == EditorPage::mod)
        paintModDecoration (g);
    if (page == EditorPage::presets || page == EditorPage::tonePrompt)
        paintLibraryBackdrop (g);
    if (page == EditorPage::cab)
        paintCabCards (g);
    if (page == EditorPage::output)
        drawArt (g, 11, { 0, 30, 2164, 650 }, { 0.0f, 92.0f, 1600.0f, 480.0f });
    if (page == EditorPage::fx)
        paintPedalLeds (g);
    if (page == EditorPage::settings)
        paintSettingsCards (g);
    // Draws the lower panel on the input, amp, cab, fx and output pages; the mod page has its own
    // fade.
    if (page <= EditorPage::output && page != EditorPage::mod)
        paintLowerPanel (g);
    // Header and footer come after the page art, so they cover anything drawn above y 92 or below
    // y 824.
    paintHeaderAndFooter (g);
    if (page == EditorPage::input || page == EditorPage::output)
        paintMeters (g);
    if (page == EditorPage::presets)
        paintLibraryDetail (g);
}

void FenwaEditor::paintPageArt (juce::Graphics& g)
{
    if (page == EditorPage::input)
        drawArt (g, 0, { 0, 98, 1672, 490 }, { 0.0f, 92.0f, 1600.0f, 469.0f });
    if (page == EditorPage::amp)
    {
        // The artwork slot follows the amplifier variant plus one, so variant 0 draws slot 1; a
        // slot outside the artwork range draws nothing.
        const int slot = 1 + processorRef.ampVariant.load();
        if (slot >= 0 && slot < fenwa::artworkSlots)
            drawArt (g, slot, { 0, 106, 1672, 527 }, { 0.0f, 92.0f, 1600.0f, 504.0f });
    }
    if (page == EditorPage::cab)
        drawArt (g, 4, { 0, 98, 1672, 490 }, { 0.0f, 92.0f, 1600.0f, 469.0f });
    if (page == EditorPage::mod || page == EditorPage::settings)
    {
        // The whole image is used as the source rectangle.
        const auto& image = art[6];
        drawArt (g, 6, image.getBounds(), { 0.0f, 92.0f, 1600.0f, 732.0f });
    }
    if (page == EditorPage::fx)
    {
        const auto& image = art[12];
        drawArt (g, 12, image.getBounds(), { 0.0f, 92.0f, 1600.0f, 522.0f });
    }
}

void FenwaEditor::paintModDecoration (juce::Graphics& g)
{
    // Fades the lower part of the art into the canvas.
    fillVertical (g, canvasColour.withAlpha (0.0f), 704.0f, canvasColour, 824.0f, { 0.0f, 704.0f, 1600.0f, 120.0f });

    g.setColour (modLine.withAlpha (0.38f));
    // Each rule is the x, y and width of a one-unit-high line.
    static constexpr int rules[][3] = { { 44, 211, 42 },   { 240, 211, 46 },  { 45, 530, 38 },
                                        { 286, 530, 65 },  { 1289, 207, 38 }, { 1545, 207, 30 },
                                        { 1286, 407, 283 }, { 1300, 634, 52 }, { 1524, 634, 47 } };
    for (const auto& rule : rules)
        g.fillRect (rule[0], rule[1], rule[2], 1);
    verticalLine (g, 180.0f, 594.0f, 702.0f);
    verticalLine (g, 1425.0f, 465.0f, 557.0f);

    // The dotted ring around the motif, open at the sides where the captions sit.
    for (int a = 0; a < 360; a += 2)
    {
        // Angles run clockwise from the top, since x uses sin and y subtracts cos; skipping 34 to
        // 144 and 214 to 324 degrees leaves arcs at the top and bottom of the 224-radius ring
        // centred at (800, 478).
        if ((a >= 34 && a <= 144) || (a >= 214 && a <= 324))
            continue;
        const float radians = juce::degreesToRadians ((float) a);
        g.fillEllipse (800.0f + 224.0f * std::sin (radians), 478.0f - 224.0f * std::cos (radians), 1.5f, 1.5f);
    }
    verticalLine (g, 800.0f, 218.0f, 324.0f);
    verticalLine (g, 800.0f, 673.0f, 755.0f);

    // Four markers on the vertical axis, each a light disc with a dark centre.
    for (float y : { 226.0f, 264.0f, 669.0f, 706.0f })
    {
        g.setColour (surface.withAlpha (0.85f));
        g.fillEllipse (792.0f, y, 16.0f, 16.0f);
        g.setColour (ink.withAlpha (0.8f));
        g.fillEllipse (796.0f, y + 4.0f, 8.0f, 8.0f);
    }
}

void FenwaEditor::paintLibraryBackdrop (juce::Graphics& g)
{
    // The library art is faded into the canvas by the three gradients that follow, leaving it
    // visible behind the title area.
    drawArt (g, 0, { 0, 100, 355, 380 }, { 660.0f, 92.0f, 516.0f, 550.0f });
    fillVertical (g, canvasColour.withAlpha (0.18f), 92.0f, canvasColour, 320.0f, { 224.0f, 92.0f, 1376.0f, 716.0f });
    g.setGradientFill (juce::ColourGradient (canvasColour, 660.0f, 160.0f, canvasColour.withAlpha (0.0f), 950.0f, 160.0f, false));
    g.fillRect (224.0f, 92.0f, 1376.0f, 235.0f);
    g.setGradientFill (juce::ColourGradient (canvasColour.withAlpha (0.0f), 1040.0f, 160.0f, canvasColour, 1176.0f, 160.0f, false));
    g.fillRect (1040.0f, 92.0f, 136.0f, 235.0f);

    // Sidebar background, 224 wide, with its own art at the foot faded out upward.
    g.setColour (surface.withAlpha (0.98f));
    g.fillRect (0.0f, 92.0f, 224.0f, 716.0f);
    drawArt (g, 8, { 0, 716, 230, 153 }, { 0.0f, 665.0f, 224.0f, 149.0f });
    fillVertical (g, surface, 650.0f, surface.withAlpha (0.08f), 802.0f, { 0.0f, 650.0f, 224.0f, 164.0f });

    g.setColour (border.withAlpha (0.45f));
    verticalLine (g, 223.0f, 92.0f, 808.0f);
    horizontalLine (g, 282.0f, 26.0f, 204.0f);
    horizontalLine (g, 488.0f, 26.0f, 204.0f);

    // Tone Prompt gets a rounded panel behind its suggestions list.
    if (page == EditorPage::tonePrompt)
    {
        const juce::Rectangle<float> panel (1074.0f, 184.0f, 504.0f, 611.0f);
        g.setColour (surface.withAlpha (0.88f));
        g.fillRoundedRectangle (panel, 14.0f);
        g.setColour (border.withAlpha (0.5f));
        g.drawRoundedRectangle (panel, 14.0f, 1.0f);
    }
}

void FenwaEditor::paintCabCards (juce::Graphics& g)
{
    // Cards behind the CAB page's model card and its two microphone cards.
    card (g, { 48.0f, 179.0f, 272.0f, 265.0f }, { 48.0f, 179.0f }, cabCardEnd, { 320.0f, 444.0f }, 12.0f, 0.4f);
    card (g, { 1300.0f, 179.0f, 278.0f, 151.0f }, { 1300.0f, 179.0f }, cabCardEnd, { 1578.0f, 330.0f }, 12.0f, 0.4f);
    card (g, { 1300.0f, 356.0f, 278.0f, 153.0f }, { 1300.0f, 356.0f }, cabCardEnd, { 1578.0f, 509.0f }, 12.0f, 0.4f);
}

void FenwaEditor::paintPedalLeds (juce::Graphics& g)
{
    for (int k = 0; k < 4; ++k)
    {
        const float x = (float) ledCentres[k];
        // The chorus LED is red, the others amber.
        const auto lamp = k == 1 ? ledRed : ledAmber;
        // A switch counts as on above 0.5; when on, a radial glow of radius 20 is drawn under the
        // bezel and glass.
        const bool on = processorRef.value (pedalSwitches[k]) > 0.5f;
        if (on)
        {
            g.setGradientFill (juce::ColourGradient (lamp.withAlpha (0.65f), x, 220.0f, lamp.withAlpha (0.0f), x + 20.0f, 220.0f, true));
            g.fillEllipse (x - 20.0f, 200.0f, 40.0f, 40.0f);
        }
        g.setColour (ledBezel);
        g.fillEllipse (x - 9.0f, 211.0f, 18.0f, 18.0f);
        g.setColour (on ? lamp : ledGlassOff);
        g.fillEllipse (x - 6.0f, 214.0f, 12.0f, 12.0f);
        g.setColour (juce::Colours::white.withAlpha (on ? 0.9f : 0.18f));
        g.fillEllipse (x - 3.0f, 215.0f, 4.0f, 6.0f);
    }
}

void FenwaEditor::paintSettingsCards (juce::Graphics& g)
{
    g.setColour (canvasColour.withAlpha (0.6f));
    g.fillRect (0.0f, 92.0f, 1600.0f, 732.0f);

    // Each row is the x, y, width and height of one settings card; each card gets a short copper
    // bar beside its heading.
    static constexpr float cards[][4] = { { 64, 249, 704, 288 }, { 808, 249, 728, 288 }, { 64, 551, 704, 240 }, { 808, 551, 728, 240 } };
    for (const auto& c : cards)
    {
        const juce::Rectangle<float> area (c[0], c[1], c[2], c[3]);
        card (g, area, { 0.0f, c[1] }, settingsCardEnd, { 0.0f, c[1] + c[3] }, 14.0f, 0.45f);
        g.setColour (copper.withAlpha (0.5f));
        g.fillRoundedRectangle (c[0] + 32.0f, c[1] + 29.0f, 3.0f, 30.0f, 1.5f);
    }
}

void FenwaEditor::paintLowerPanel (juce::Graphics& g)
{
    // Fades the art into the canvas above the panel before the panel is filled.
    fillVertical (g, canvasColour.withAlpha (0.0f), 548.0f, canvasColour, 606.0f, { 0.0f, 548.0f, 1600.0f, 66.0f });
    // The panel top depends on the page: 574 for output, 614 for FX, 610 otherwise.
    const float top = page == EditorPage::output ? 574.0f : page == EditorPage::fx ? 614.0f : 610.0f;
    fillVertical (g, canvasColour, 605.0f, lowerPanelEnd, 815.0f, { 0.0f, top, 1600.0f, 824.0f - top });

    // Dividers between the control groups: x positions, then the span from top to bottom.
    static constexpr float inputDividers[] = { 221, 429, 659, 937, 1146, 1355 };
    static constexpr float ampDividers[] = { 195, 839, 1023, 1228, 1415 };
    static constexpr float cabDividers[] = { 414, 802, 1190 };
    static constexpr float fxDividers[] = { 300, 545, 790, 1035, 1280 };
    static constexpr float outputDividers[] = { 247, 463, 895, 1327 };
    // Any page not matched earlier takes the output dividers; of the pages paint() sends here,
    // only output reaches that case.
    const juce::Array<float> xs = page == EditorPage::input ? juce::Array<float> (inputDividers, 6)
                                  : page == EditorPage::amp ? juce::Array<float> (ampDividers, 5)
                                  : page == EditorPage::cab ? juce::Array<float> (cabDividers, 3)
                                  : page == EditorPage::fx  ? juce::Array<float> (fxDividers, 5)
                                                            : juce::Array<float> (outputDividers, 4);
    const float dividerTop = page == EditorPage::output ? 624.0f : page == EditorPage::amp || page == EditorPage::fx ? 660.0f : 655.0f;
    const float dividerBottom = page == EditorPage::output ? 700.0f : page == EditorPage::input ? 760.0f : 756.0f;
    if (page == EditorPage::fx)
    {
        g.setColour (fxAccent);
        g.fillRoundedRectangle (45.0f, 632.0f, 5.0f, 116.0f, 2.5f);
    }
    g.setColour (border.withAlpha (0.45f));
    for (float x : xs)
        verticalLine (g, x, dividerTop, dividerBottom);
    // The output page also separates its two control rows with a rule at y 730.
    if (page == EditorPage::output)
        horizontalLine (g, 730.0f, 40.0f, 1560.0f);
}

void FenwaEditor::paintHeaderAndFooter (juce::Graphics& g)
{
    g.setColour (canvasColour);
    g.fillRect (0.0f, 0.0f, 1600.0f, 92.0f);
    drawArt (g, 13, { 76, 178, 2015, 399 }, { 35.0f, 16.0f, 320.0f, 63.0f });
    g.setColour (border.withAlpha (0.5f));
    horizontalLine (g, 91.0f, 0.0f, 1600.0f);

    fillVertical (g, surface, 824.0f, footerEnd, 900.0f, { 0.0f, 824.0f, 1600.0f, 76.0f });
    g.setColour (border.withAlpha (0.45f));
    horizontalLine (g, 824.0f, 32.0f, 1568.0f);
    // Separators between the footer's control groups.
    for (float x : { 487.0f, 983.0f, 1338.0f })
        verticalLine (g, x, 843.0f, 870.0f);
}

void FenwaEditor::paintMeters (juce::Graphics& g)
{
    const auto [base, height] = meterGeometry (page);
    const bool input = page == EditorPage::input;
    const float peaks[2] = { (input ? processorRef.inputPeakL : processorRef.outputPeakL).load(),
                             (input ? processorRef.inputPeakR : processorRef.outputPeakR).load() };
    g.setFont (fenwa::font (12.0f));

    for (int channel = 0; channel < 2; ++channel)
    {
        const float peak = peaks[channel];
        const float x = channel == 0 ? 1410.0f : 1468.0f;
        // The peak is floored at 0.000001 before conversion, so silence reads -120 dB rather than
        // negative infinity.
        const float db = 20.0f * std::log10 (std::max (peak, 0.000001f));
        for (int i = 0; i < 20; ++i)
        {
            // Segment i lights at 3i - 60 dB, from -60 at the bottom to -3 at the top; segments 15
            // to 17 are amber, 18 and 19 red. A peak of 0.5, about -6.02 dB, lights segments 0 to
            // 17.
            const bool lit = db >= (float) (3 * i - 60);
            g.setColour (! lit ? border.withAlpha (0.45f) : i >= 18 ? meterRed : i >= 15 ? meterAmber : meterGreen);
            g.fillRoundedRectangle (x, base - (float) i * height / 20.0f, 14.0f, height / 20.0f - 1.0f, 2.0f);
        }
        const int letterX = channel == 0 ? 1407 : 1465;
        g.setColour (muted);
        g.drawText (channel == 0 ? "L" : "R", juce::Rectangle<float> ((float) letterX, base + 7.0f, 20.0f, 17.0f),
                    juce::Justification::centred, true);
        g.setColour (ink);
        // The readout shows -inf below the same floor.
        g.drawText (peak >= 0.000001f ? juce::String (db, 1) : juce::String ("-inf"),
                    juce::Rectangle<float> ((float) letterX - 17.0f, base + 24.0f, 54.0f, 20.0f), juce::Justification::centred,
                    true);
    }

    g.setColour (muted);
    // Scale marks sit at the fractions of the column that match segment thresholds: -12 dB lights
    // segment 16, and 16 / 20 = 0.8.
    const std::pair<const char*, float> scale[] = { { "0", 1.0f }, { "-12", 0.8f }, { "-24", 0.6f }, { "-48", 0.2f } };
    for (const auto& [text, fraction] : scale)
        g.drawText (text, juce::Rectangle<float> (1500.0f, (float) (int) ((base - 4.0f) - fraction * height), 44.0f, 18.0f),
                    juce::Justification::centred, true);
}

void FenwaEditor::paintLibraryDetail (juce::Graphics& g)
{
    // An empty view shows a hint instead of the detail card.
    if (rows.empty())
    {
        g.setColour (muted);
        g.setFont (fenwa::titleFont (28.0f));
        g.drawText ("No presets in this view", juce::Rectangle<int> (300, 438, 800, 44), juce::Justification::centred, true);
        g.setFont (fenwa::font (17.0f));
        g.drawFittedText (libraryView == "Artist Presets"
                              ? "Use Import Preset to add an Fenwa .json preset, or clear your search and filters."
                              : "Try another collection, or clear your search and filters.",
                          { 340, 495, 720, 60 }, juce::Justification::centred, 2, 0.0f);
        return;
    }
    // No detail card is drawn while no valid row is selected.
    if (selectedRow < 0 || selectedRow >= (int) rows.size())
        return;

    const juce::var p = processorRef.presets[rows[(size_t) selectedRow]];
    g.setColour (surface);
    g.fillRoundedRectangle (1176.0f, 114.0f, 401.0f, 698.0f, 12.0f);

    // The preset's visual variant picks its artwork slot, offset by one as on the amp page.
    const int slot = 1 + (int) p["visualVariant"];
    if (slot >= 0 && slot < fenwa::artworkSlots)
        drawArt (g, slot, { 260, 160, 1170, 460 }, { 1188.0f, 125.0f, 375.0f, 170.0f });

    g.setColour (ink);
    g.setFont (fenwa::titleFont (29.0f));
    g.drawFittedText (p["name"].toString(), { 1190, 310, 370, 66 }, juce::Justification::topLeft, 2, 0.0f);
    g.setFont (fenwa::font (17.0f));
    g.drawText (p["designer"].toString() + "  |  " + p["bank"].toString(), juce::Rectangle<int> (1190, 379, 366, 26),
                juce::Justification::left, true);
    g.setColour (muted);
    g.drawFittedText (p["description"].toString() + "\nVoicing: " + p["focus"].toString().replace ("/", " / ") + ".",
                      { 1190, 418, 361, 81 }, juce::Justification::topLeft, 4, 0.0f);

    const auto chipFont = fenwa::font (13.0f);
    g.setFont (chipFont);
    float x = 1190.0f;
    if (const auto* tags = p["tags"].getArray())
        for (const auto& tag : *tags)
        {
            const auto text = tag.toString();
            const float tw = (float) (int) chipFont.getStringWidthFloat (text);
            // Tag chips stop at the first that would reach x 1561, so later tags are hidden rather
            // than wrapped.
            if (x + tw + 20.0f >= 1561.0f)
                break;
            const juce::Rectangle<float> chip (x, 505.0f, tw + 20.0f, 25.0f);
            g.setColour (border.withAlpha (0.3f));
            g.fillRoundedRectangle (chip, 12.0f);
            g.setColour (muted);
            g.drawText (text, chip, juce::Justification::centred, true);
            x += tw + 26.0f;
        }

    g.setFont (fenwa::font (14.0f));
    g.setColour (muted);
    g.drawText ("CHARACTER", juce::Rectangle<int> (1190, 548, 370, 24), juce::Justification::left, true);
    static const char* const keys[] = { "clean", "warmth", "brightness", "body", "ambience" };
    for (int k = 0; k < 5; ++k)
    {
        const float y = 580.0f + 19.0f * (float) k;
        const juce::String key (keys[k]);
        // Character values are drawn as percentages; 50 gives a copper bar 89 units long out of
        // 178.
        const float c = (float) p["character"][keys[k]];
        g.setColour (muted);
        g.drawText (key.substring (0, 1).toUpperCase() + key.substring (1), juce::Rectangle<float> (1190.0f, y, 110.0f, 20.0f),
                    juce::Justification::left, true);
        g.setColour (border.withAlpha (0.45f));
        g.fillRoundedRectangle (1310.0f, y + 7.0f, 178.0f, 5.0f, 2.0f);
        g.setColour (copper);
        g.fillRoundedRectangle (1310.0f, y + 7.0f, c * 178.0f * 0.01f, 5.0f, 2.0f);
        g.setColour (muted);
        g.drawText (p["character"][keys[k]].toString() + "%", juce::Rectangle<float> (1495.0f, y, 63.0f, 20.0f),
                    juce::Justification::right, true);
    }

    g.setColour (border.withAlpha (0.5f));
    horizontalLine (g, 539.0f, 1190.0f, 1558.0f);
    horizontalLine (g, 679.0f, 1190.0f, 1558.0f);

    g.setColour (muted);
    g.drawText ("ADDITIONAL INFO", juce::Rectangle<int> (1190, 687, 366, 22), juce::Justification::left, true);
    g.drawText ("Type: " + p["category"].toString() + "    |    " + p["source"].toString(),
                juce::Rectangle<int> (1190, 715, 368, 22), juce::Justification::left, true);
    g.setFont (fenwa::font (12.0f));
    g.drawText ("Pickup: " + p["pickup"].toString(), juce::Rectangle<int> (1190, 737, 368, 18), juce::Justification::left, true);
}

// Regions that change between rebuilds: the meter box on input and output, the four LEDs on FX.
juce::RectangleList<int> FenwaEditor::liveAreas() const
{
    juce::RectangleList<int> areas;
    if (page == EditorPage::input || page == EditorPage::output)
        areas.add (meterArea (page));
    if (page == EditorPage::fx)
        for (int k = 0; k < 4; ++k)
            areas.add (ledArea (k));
    return areas;
}

void FenwaEditor::repaintMeters()
{
    // Does nothing on pages without meters.
    if (page == EditorPage::input || page == EditorPage::output)
        content.repaint (meterArea (page));
}

void FenwaEditor::repaintPedalLeds()
{
    // Does nothing on pages other than FX.
    if (page == EditorPage::fx)
        for (int k = 0; k < 4; ++k)
            content.repaint (ledArea (k));
}
