// Pixel probes on the painted editor: letterbox, header rule, pedal LEDs, level meters, and that
// repainting only the live areas leaves the same picture as a full paint.
#include "tests/editor/PageRig.h"

#include <gtest/gtest.h>

using fenwa::test::PageRig;
namespace param = fenwa::param;

namespace
{
::testing::AssertionResult near (juce::Colour got, juce::Colour want, int tolerance = 3)
{
    // The distance is the largest of the red, green and blue differences, and alpha is ignored.
    // For example, got (100, 50, 50) against want (103, 48, 50) gives 3, which passes at the
    // default tolerance.
    const int d = std::max ({ std::abs (got.getRed() - want.getRed()), std::abs (got.getGreen() - want.getGreen()),
                              std::abs (got.getBlue() - want.getBlue()) });
    // Returning an AssertionResult lets EXPECT_TRUE print both colours when a probe fails. Used
    // inside EXPECT_FALSE with a wide tolerance such as 40, the same helper becomes a check that a
    // pixel is clearly not that colour.
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got.toDisplayString (false) << ", want " << want.toDisplayString (false);
}

// These are the reference colours for the pedal lamps, lit and unlit, and they are compared with
// near at its default tolerance of 3.
const juce::Colour ledAmber { 0xFFFFC46C }, ledRed { 0xFFFF5527 }, ledGlassOff { 0xFF7C5C38 };
// These are the lit meter segment colours. The probes accept them within 3 levels, and a dark
// segment must be more than 40 levels away from them.
const juce::Colour meterGreen { 0xFF728346 }, meterRed { 0xFFB54A2A };

// The window's pixels for a canvas point at the scale of a 1600 x 900 window.
juce::Colour at (const juce::Image& image, int x, int y)
{
    // Pixels are read straight from the image with no transform. Probe coordinates therefore match
    // canvas coordinates only when the image was painted at 1600 x 900.
    return image.getPixelAt (x, y);
}

// Repaints only the live areas of the editor over an earlier picture, the way the window does
// after the timer's repaint calls.
void repaintLiveAreas (FenwaEditor& editor, juce::Image& picture)
{
    // Live areas are in canvas coordinates. Each one is mapped through the content's transform and
    // rounded outwards to whole window pixels, so partly covered edge pixels are repainted too.
    juce::RectangleList<int> window;
    for (const auto& area : editor.liveAreas())
        window.add (area.toFloat().transformedBy (editor.content.getTransform()).getSmallestIntegerContainer());
    // Painting into the earlier picture keeps every pixel outside the clip. Anything the timer
    // changes outside liveAreas therefore stays stale and differs from a full paint.
    juce::Graphics g (picture);
    g.reduceClipRegion (window);
    // The whole component tree is painted, but the reduced clip region limits the drawing to the
    // live areas.
    editor.paintEntireComponent (g, true);
}
} // namespace

// A 1600 x 800 window is wider than 16:9. The canvas is scaled by 800 / 900 and centred, leaving
// bars of about 89 pixels on the left and right. All four probes fall in those bars and must equal
// the canvas colour exactly.
TEST (EditorPainting, LetterboxIsCanvasColour)
{
    PageRig rig;
    for (int page : { (int) EditorPage::amp, (int) EditorPage::settings })
    {
        rig.show (page);
        const auto image = rig.paint (1600, 800); // a host that ignores the aspect ratio
        for (auto [x, y] : { std::pair { 10, 400 }, { 1590, 400 }, { 10, 790 }, { 10, 5 } })
            EXPECT_EQ (at (image, x, y), fenwa::canvasColour) << "page " << page << " at " << x << ", " << y;
    }
}

TEST (EditorPainting, HeaderRuleAndFooterBand)
{
    PageRig rig;
    // This loop walks every page index from 0 through tonePrompt, treating the EditorPage values
    // as consecutive ints.
    for (int page = 0; page <= EditorPage::tonePrompt; ++page)
    {
        rig.show (page);
        const auto image = rig.paint (1600, 900);
        // Row 91 must be the half mix of canvas and border, while row 90 above it stays canvas. A
        // rule drawn one pixel off fails one of the two probes.
        EXPECT_TRUE (near (at (image, 800, 91), fenwa::canvasColour.interpolatedWith (fenwa::border, 0.5f))) << "page " << page;
        EXPECT_TRUE (near (at (image, 800, 90), fenwa::canvasColour)) << "page " << page;
        EXPECT_TRUE (near (at (image, 5, 826), fenwa::surface, 4)) << "footer band top, page " << page;
    }
}

TEST (EditorPainting, PedalLedFollowsItsSwitch)
{
    PageRig rig;
    rig.show (EditorPage::fx);
    const int switches[] = { param::gateEnabled, param::chorusEnabled, param::delayEnabled, param::reverbEnabled };
    for (int k = 0; k < 4; ++k)
    {
        // The pedals are 322 canvas pixels apart starting at x 324, so the four probes sit at x
        // 327, 649, 971 and 1293.
        const int x = 324 + 322 * k + 3, y = 223; // inside the lamp glass, beside its highlight
        // Only the second pedal, the one switched by chorusEnabled, expects the red lamp; the
        // other three expect amber.
        const auto lamp = k == 1 ? ledRed : ledAmber;

        // Each switch is painted on and then off. A lamp stuck in either state fails, and every
        // pedal must share the same unlit glass colour.
        rig.processor.setValue (switches[k], 1.0f);
        EXPECT_TRUE (near (at (rig.paint (1600, 900), x, y), lamp)) << "pedal " << k << " on";

        rig.processor.setValue (switches[k], 0.0f);
        EXPECT_TRUE (near (at (rig.paint (1600, 900), x, y), ledGlassOff)) << "pedal " << k << " off";
    }
}

TEST (EditorPainting, MeterLightsSegmentsUpToThePeak)
{
    PageRig rig;
    struct Case
    {
        int page;
        float base, height;
        std::atomic<float>& left;
        std::atomic<float>& right;
    };
    // The Case struct holds references to the processor's peak atomics, so one loop body can drive
    // either page's meter. The input meter has base y 740 and a height of 100; the output meter
    // has base 685 and a height of 83.
    Case cases[] = { { EditorPage::input, 740, 100, rig.processor.inputPeakL, rig.processor.inputPeakR },
                     { EditorPage::output, 685, 83, rig.processor.outputPeakL, rig.processor.outputPeakR } };
    for (auto& c : cases)
    {
        rig.show (c.page);
        c.left = 0.6f;  // -4.4 dB: segments 0 to 18 lit, the top one dark
        c.right = 0.0f; // nothing lit
        const auto image = rig.paint (1600, 900);
        // The centre is base minus i twentieths of the height, plus one fortieth, minus half a
        // pixel, truncated to an int. For input segment 18 this is 740 - 90 + 2.5 - 0.5 = 652. For
        // output segment 0 it is 685 + 2.075 - 0.5 = 686.575, which becomes 686.
        auto segmentCentre = [&c] (int i) { return (int) (c.base - (float) i * c.height / 20.0f + c.height / 40.0f - 0.5f); };
        // Column 1417 is the left channel's meter and column 1475 is the right's. Segment 18 is
        // red and segment 0 is green.
        EXPECT_TRUE (near (at (image, 1417, segmentCentre (18)), meterRed)) << "page " << c.page;
        EXPECT_TRUE (near (at (image, 1417, segmentCentre (0)), meterGreen)) << "page " << c.page;
        EXPECT_FALSE (near (at (image, 1417, segmentCentre (19)), meterRed, 40)) << "page " << c.page;
        EXPECT_FALSE (near (at (image, 1475, segmentCentre (0)), meterGreen, 40)) << "right channel silent, page " << c.page;
        // Clearing the left peak keeps this case's level from lingering once the loop moves on to
        // the next page's meter.
        c.left = 0.0f;
    }
}

TEST (EditorPainting, LiveAreasHoldEverythingTheTimerChanges)
{
    PageRig rig;
    // The rig opens on the amp page, and that page must report no areas that need timer repaints.
    EXPECT_TRUE (rig.editor->liveAreas().isEmpty()) << "the amp page has nothing that moves on its own";

    struct Case
    {
        int page;
        std::function<void (float)> change;
    };
    auto& p = rig.processor;
    // Each case's change function moves whatever the timer watches on that page. On the FX page,
    // 0.05 turns all four switches off and 0.9 turns them all on.
    const Case cases[] = {
        { EditorPage::input, [&p] (float v) { p.inputPeakL = v; p.inputPeakR = v * 0.5f; } },
        { EditorPage::output, [&p] (float v) { p.outputPeakL = v * 0.3f; p.outputPeakR = v; } },
        { EditorPage::fx, [&p] (float v) {
             for (int i : { param::gateEnabled, param::chorusEnabled, param::delayEnabled, param::reverbEnabled })
                 p.setValue (i, v > 0.5f ? 1.0f : 0.0f);
         } },
    };
    for (const auto& c : cases)
    {
        rig.show (c.page);
        c.change (0.05f);
        // The picture is painted at 1280 x 720, a scale of 0.8, so the content transform is not
        // the identity. The outward rounding in repaintLiveAreas is what is being tested here.
        auto picture = rig.paint (1280, 720);
        c.change (0.9f);
        repaintLiveAreas (*rig.editor, picture);
        const auto full = rig.paint (1280, 720);

        // The widgets repaint themselves when their own values change (the pedals' footswitches do).
        // Scaled artwork resampled from another span start may differ by a level or two: not a change.
        juce::RectangleList<int> widgets;
        // Widget bounds are left out of the comparison because widgets invalidate themselves when
        // their own values change.
        for (auto& w : rig.editor->widgets)
            widgets.add (w->getBounds().toFloat().transformedBy (rig.editor->content.getTransform()).getSmallestIntegerContainer());
        int differing = 0;
        for (int y = 0; y < full.getHeight(); ++y)
            for (int x = 0; x < full.getWidth(); ++x)
                if (! widgets.containsPoint ({ x, y }))
                    differing += near (picture.getPixelAt (x, y), full.getPixelAt (x, y), 8) ? 0 : 1;
        EXPECT_EQ (differing, 0) << "page " << c.page;
    }
}

TEST (EditorPainting, LibraryShowsTheSelectedPresetsDetailOrNothing)
{
    PageRig rig;
    rig.show (EditorPage::presets);
    auto& e = *rig.editor;

    // The character bar of "clean" (89 %) on the detail card.
    const int cleanBarY = 580 + 7 + 2;
    // A view of one row, index 0, with that row selected makes the detail card appear.
    e.rows = { 0 };
    e.selectedRow = 0;
    auto image = rig.paint (1600, 900);
    EXPECT_TRUE (near (at (image, 1180, 790), fenwa::surface)) << "the detail card";
    // The bar starts at x 1310 and is 178 pixels long. 89 % of 178 is about 158.4, so x 1460 is
    // copper and x 1480 is not.
    EXPECT_TRUE (near (at (image, 1310 + 150, cleanBarY), fenwa::copper)) << "89 % reaches past 150 of 178";
    EXPECT_FALSE (near (at (image, 1310 + 170, cleanBarY), fenwa::copper, 30)) << "but not 170";

    // A selectedRow of -1 means no selection, and then the card area shows plain canvas.
    e.selectedRow = -1;
    image = rig.paint (1600, 900);
    EXPECT_TRUE (near (at (image, 1180, 790), fenwa::canvasColour)) << "no selection, no card";

    e.rows.clear();
    image = rig.paint (1600, 900);
    EXPECT_TRUE (near (at (image, 1180, 790), fenwa::canvasColour)) << "an empty view shows no card";
}

// Ink in a caption's rectangle: catches a text that is not drawn at all, as with a missing face.
TEST (EditorPainting, CaptionsAndPaintedTextsLeaveInk)
{
    PageRig rig;
    // The helper counts pixels with a perceived brightness below 0.55 as ink, the dark strokes of
    // text on the lighter panels.
    auto inkPixels = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getPerceivedBrightness() < 0.55f ? 1 : 0;
        return n;
    };
    struct Case
    {
        int page;
        juce::Rectangle<int> area;
        const char* what;
    };
    const Case cases[] = {
        { EditorPage::settings, { 96, 132, 780, 52 }, "the Settings heading, a label" },
        { EditorPage::input, { 1380, 610, 180, 30 }, "RAW INPUT, a label" },
        { EditorPage::input, { 1448, 764, 54, 20 }, "the silent meter's -inf, painted" },
        { EditorPage::presets, { 300, 438, 800, 44 }, "the empty view's headline, painted in the title face" },
        { EditorPage::presets, { 340, 495, 720, 60 }, "the empty view's hint" },
    };
    for (const auto& c : cases)
    {
        rig.show (c.page);
        // Clearing rows puts the presets page into its empty view for the last two cases. A zero
        // right input peak makes that meter silent, so it paints -inf.
        rig.editor->rows.clear();
        rig.processor.inputPeakR = 0.0f;
        // More than 15 dark pixels in the rectangle counts as text having been drawn there.
        EXPECT_GT (inkPixels (rig.paint (1600, 900), c.area), 15) << c.what;
    }
}

TEST (EditorPainting, AmpArtworkFollowsTheFinish)
{
    PageRig rig;
    rig.show (EditorPage::amp);
    juce::Array<juce::Colour> cabinet; // the same spot of the amplifier in each finish
    for (int finish = 0; finish < 3; ++finish)
    {
        // ampVariant is set directly on the processor for finishes 0, 1 and 2, and each finish is
        // painted in full.
        rig.processor.ampVariant = finish;
        cabinet.add (at (rig.paint (1600, 900), 300, 180));
    }
    // All three pairs must differ by more than 6 levels, so no two finishes can share the artwork
    // at that spot.
    EXPECT_FALSE (near (cabinet[0], cabinet[1], 6));
    EXPECT_FALSE (near (cabinet[1], cabinet[2], 6));
    EXPECT_FALSE (near (cabinet[0], cabinet[2], 6));
}
