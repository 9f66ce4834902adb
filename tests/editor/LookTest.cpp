/*
 * Checks that FenwaLook and the fenwa font helpers put visible, correctly placed text and widgets
 * onto pixels. Components are painted into off-screen ARGB images on a white ground, then pixels
 * are counted or bounded against a brightness or channel threshold. LookFixture attaches the look
 * only for one paint and detaches it before returning the image. Font tests compare typefaces with
 * fenwa::interfaceTypeface and measure string widths, the alert test diffs two snapshots of the
 * same box, and WidgetSheet paints a gallery that is written as a PNG when FENWA_LOOK_SHEET names
 * a file.
 */
#include "editor/FenwaLook.h"
#include "tests/editor/OnDisplay.h"

#include <gtest/gtest.h>

namespace
{
// Paints components with the editor's look into images, for probes of what reaches the pixels.
struct LookFixture : ::testing::Test
{
    // One look for every paint in a test; components point at it only while they are being
    // painted.
    FenwaLook look;

    // Sizes the component to the bounds, paints it and its children over white, and returns the
    // picture; the look is attached first so every draw call goes through FenwaLook.
    juce::Image paint (juce::Component& c, juce::Rectangle<int> bounds)
    {
        c.setBounds (bounds);
        c.setLookAndFeel (&look);
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            // The Graphics is scoped so that drawing into the image is finished before the image
            // is used.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            // false keeps the component's own alpha level in effect.
            c.paintEntireComponent (g, false);
        }
        // Detached before returning, so the component keeps no pointer to the look once the paint
        // is done.
        c.setLookAndFeel (nullptr);
        return image;
    }

    // Pixels clearly darker than the white ground inside the area.
    static int inkIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        // Clipping first lets callers pass areas that overrun the image; only pixels that exist
        // are counted. Brightness below 0.85 counts as ink, so pure white (1.0) and faint
        // near-white fringes do not.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.85f)
                    ++count;

        return count;
    }

    // Smallest rectangle holding every pixel under the same 0.85 brightness threshold; stays empty
    // when nothing was drawn, and the first ink pixel seeds the box.
    static juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        juce::Rectangle<int> box;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.85f)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

        return box;
    }

    // Black text in a plain Label of the given size, painted through paint() with the fixture's
    // look.
    juce::Image paintLabel (const juce::String& text, const juce::Font& f, int width = 400, int height = 40)
    {
        juce::Label label;
        label.setText (text, juce::dontSendNotification);
        label.setFont (f);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        return paint (label, { 0, 0, width, height });
    }
};

// The samples are written as UTF-8 byte escapes; fromUTF8 turns each multibyte sequence into one
// character instead of reading the bytes separately.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace

// Georgia and the default sans-serif family are included, so those requests must also resolve to
// the face that fenwa::interfaceTypeface picks.
TEST_F (LookFixture, InterfaceFamiliesResolveToEmbeddedFacesWithGlyphs)
{
    const juce::Font fonts[] { fenwa::font (16.0f), fenwa::textButtonFont(), fenwa::font (16.0f).boldened(),
                               juce::Font ("Georgia", 40.0f, juce::Font::plain),
                               juce::Font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain) };

    for (const auto& f : fonts)
    {
        SCOPED_TRACE ((f.getTypefaceName() + " " + f.getTypefaceStyle()).toStdString());
        const auto face = f.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face, fenwa::interfaceTypeface (f));
        // A seven-letter word wider than the font is tall, and an ascent above half the height,
        // show that the face has real glyph metrics rather than empty ones.
        EXPECT_GT (f.getStringWidthFloat ("Presets"), f.getHeight());
        EXPECT_GT (f.getAscent(), 0.5f * f.getHeight());
    }

    // Semibold and bold are heavier, wider faces than the plain one.
    const auto plainWidth = juce::Font ("Segoe UI", 18.0f, juce::Font::plain).getStringWidthFloat ("Find Presets");
    // Measured against a plain 18-point face, the semibold button font must take more room for the
    // same words.
    EXPECT_GT (fenwa::textButtonFont().getStringWidthFloat ("Find Presets"), plainWidth);
    // The semibold button face must be a different typeface from the one that boldened() gives.
    EXPECT_NE (fenwa::textButtonFont().getTypefacePtr(), fenwa::font (16.0f).boldened().getTypefacePtr());
    // A request for 16 yields a height of 18.4, a factor of 1.15.
    EXPECT_FLOAT_EQ (fenwa::font (16.0f).getHeight(), 18.4f);
    EXPECT_EQ (fenwa::textButtonFont().getTypefaceStyle(), "Semibold");
    EXPECT_FLOAT_EQ (fenwa::textButtonFont().getHeight(), 18.0f);
}

// Every font is crossed with every sample, and each 400 by 60 label must show more than 4 dark
// pixels, so a character drawn as nothing fails.
TEST_F (LookFixture, EveryCharacterOfTheInterfaceIsDrawn)
{
    // Hearts and arrows come from the completing face; the rest from the interface face itself.
    const char* samples[] { "Presets", "\xe2\x99\xa1", "\xe2\x99\xa5", "\xd0\x82\xd1\x83\xd1\x80\xd1\x92\xd0\xb5\xd0\xb2\xd0\xb4\xd0\xb0\xd0\xbd \xd1\x99\xd1\x9a\xd1\x9b\xd1\x9f\xd1\x98",
                            "\xce\xa9", "\xe2\x80\x93", "\xe2\x80\x94", "\xe2\x86\x92", "\xe2\x9c\x93" };
    const juce::Font fonts[] { fenwa::font (16.0f), fenwa::textButtonFont(), fenwa::font (16.0f).boldened(),
                               juce::Font ("Georgia", 40.0f, juce::Font::plain) };

    for (const auto& f : fonts)
        for (auto* sample : samples)
        {
            SCOPED_TRACE ((f.getTypefaceName() + " " + f.getTypefaceStyle() + " " + utf8 (sample)).toStdString());
            const auto image = paintLabel (utf8 (sample), f, 400, 60);
            EXPECT_GT (inkIn (image, image.getBounds()), 4);
        }
}

// The label here gets no setLookAndFeel, so it paints with the default look, yet it must still
// draw more than 100 dark pixels and resolve to the interface typeface.
TEST_F (LookFixture, PanelsWithoutTheEditorsLookGetTheFontsToo)
{
    // A panel that draws with its own look (or none) still finds the interface's families.
    for (const auto& f : { fenwa::font (15.0f), juce::Font ("Georgia", 30.0f, juce::Font::plain), juce::Font (14.0f) })
    {
        SCOPED_TRACE (f.getTypefaceName().toStdString());
        // Empty component name, then the text.
        juce::Label label ({}, utf8 ("A4 = 440 Hz \xe2\x80\x93 \xd0\x8b\xd0\xb0\xd0\xbe"));
        label.setFont (f);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setBounds (0, 0, 400, 50);
        juce::Image image (juce::Image::ARGB, 400, 50, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            label.paintEntireComponent (g, false);
        }
        EXPECT_GT (inkIn (image, image.getBounds()), 100);
        EXPECT_EQ (f.getTypefacePtr(), fenwa::interfaceTypeface (f));
    }
}

// Both glyphs are painted alone in a 100 by 60 label, and their ink boxes are compared.
TEST_F (LookFixture, CompletedGlyphsKeepTheSizeAndBaselineOfTheText)
{
    // A heart between two letters sits on the same line and is about as tall as the capitals.
    const auto f = fenwa::font (30.0f);
    const auto capital = inkBounds (paintLabel ("H", f, 100, 60));
    const auto heart = inkBounds (paintLabel (utf8 ("\xe2\x99\xa5"), f, 100, 60));
    ASSERT_FALSE (capital.isEmpty());
    ASSERT_FALSE (heart.isEmpty());
    // Bottoms must lie within 3 pixels. The height tolerance is 35% of the capital's height: for a
    // capital 20 pixels tall, a heart of 13 to 27 pixels passes.
    EXPECT_NEAR (heart.getBottom(), capital.getBottom(), 3);
    EXPECT_NEAR ((float) heart.getHeight(), (float) capital.getHeight(), capital.getHeight() * 0.35f);

    // The glyph advances add up: a heart takes room, so the letter after it moves right.
    EXPECT_GT (f.getStringWidthFloat (utf8 ("a\xe2\x99\xa5z")), f.getStringWidthFloat ("az") + 5.0f);
}

namespace
{
// Pixels that differ clearly from a white ground, in any channel (coloured lamps count too).
bool marked (juce::Colour c) { return c.getRed() < 200 || c.getGreen() < 200 || c.getBlue() < 200; }
} // namespace

// Each caption is painted with no chrome (an empty property value), "segment" and "footer", on a
// 220 by 44 button. It must put more than 40 dark pixels into the inner 160 by 28 area.
TEST_F (LookFixture, ButtonCaptionsAreDrawnInEveryScript)
{
    const char* captions[] { "Find Presets", "\xe2\x99\xa5 Favorites", "\xd0\x82\xd1\x83\xd1\x80\xd1\x92\xd0\xb5\xd0\xb2\xd0\xb4\xd0\xb0\xd0\xbd",
                             "2.20 M\xce\xa9", "2\xe2\x80\x93" "4" };

    for (const juce::String chrome : { "", "segment", "footer" })
        for (auto* caption : captions)
        {
            SCOPED_TRACE ((chrome + " " + utf8 (caption)).toStdString());
            juce::TextButton button (utf8 (caption));
            // The property is set even when empty, so every run goes through the same property
            // lookup.
            button.getProperties().set ("chrome", chrome);
            const auto image = paint (button, { 0, 0, 220, 44 });
            EXPECT_GT (inkIn (image, { 30, 8, 160, 28 }), 40);
        }
}

// Footswitch toggles are painted 80 wide at two heights, off and on. The first check looks for ink
// on the border pixels, and the second looks for the ring near the top and bottom of a 40-pixel
// square centred vertically.
TEST_F (LookFixture, FootswitchIsDrawnWholeInsideItsToggle)
{
    for (const int height : { 40, 55 })
        for (const bool on : { false, true })
        {
            SCOPED_TRACE (juce::String (height) + (on ? " on" : " off"));
            juce::ToggleButton toggle;
            toggle.getProperties().set ("footswitch", true);
            toggle.setToggleState (on, juce::dontSendNotification);
            const auto image = paint (toggle, { 0, 0, 80, height });

            int edgeInk = 0, ringInk = 0;
            for (int x = 0; x < image.getWidth(); ++x)
                for (int y = 0; y < image.getHeight(); ++y)
                {
                    const bool edge = x == 0 || y == 0 || x == image.getWidth() - 1 || y == image.getHeight() - 1;
                    // The band lies within 5 pixels of the centre column x = 40. For height 55 the
                    // square is inset (55-40)/2 = 7, so y < 13 or y > 41 counts; for height 40, y
                    // < 6 or y > 33 counts.
                    const bool nearTopOrBottom = std::abs (x - 40) < 6 && (y < (height - 40) / 2 + 6 || y > height - (height - 40) / 2 - 7);
                    // marked() flags any channel under 200, so brightly coloured lamp pixels count
                    // even when their brightness is high.
                    if (marked (image.getPixelAt (x, y)))
                    {
                        if (edge)
                            ++edgeInk;
                        else if (nearTopOrBottom)
                            ++ringInk;
                    }
                }

            EXPECT_EQ (edgeInk, 0);  // nothing cut off at the toggle's bounds
            EXPECT_GT (ringInk, 4);  // and the lamp ring is there, near the top and bottom
        }
}

// Short text gets a fixed 180 by 30, and a separator gets a height of 8. Long text grows as its
// width at font(13) plus 54; more than 254 means the text alone exceeds 200 pixels, well past the
// 180 floor.
TEST_F (LookFixture, PopupMenuItemSizes)
{
    int width = 0, height = 0;
    look.getIdealPopupMenuItemSize ("Plate", false, 20, width, height);
    EXPECT_EQ (width, 180);
    EXPECT_EQ (height, 30);
    look.getIdealPopupMenuItemSize ({}, true, 20, width, height);
    EXPECT_EQ (height, 8);

    const juce::String longText ("Obsidian 4x12 with a very long name for a cabinet");
    look.getIdealPopupMenuItemSize (longText, false, 20, width, height);
    EXPECT_EQ (width, (int) fenwa::font (13.0f).getStringWidthFloat (longText) + 54);
    EXPECT_GT (width, 254);
}

// Message boxes are made by the process's default look, as showMessageBoxAsync makes them (they
// need a display to size themselves). The same box with another icon differs only where the icons
// are: those pixels must lie inside the box, in the icon's own column beside the text.
TEST (Alerts, IconsAreDrawnWholeInsideTheBox)
{
    // Without a display the test returns early and checks nothing.
    if (! fenwa::test::runOnDisplay())
        return;
    // Called before any alert is built, so the boxes are laid out with the fonts it installs.
    fenwa::useInterfaceFonts();

    // Messages of different lengths give boxes of different heights to check against.
    const std::pair<const char*, const char*> alerts[] = {
        { "Playlists", "You can keep up to 8 playlists." },
        { "Playlist", "Use up to 8 playlists with unique names (1\xe2\x80\x93" "40 characters)." },
        { "Fenwa preset", "The preset file could not be written. Check that the folder exists and that you may write to it." },
    };
    for (const auto& [title, message] : alerts)
    {
        SCOPED_TRACE (title);
        juce::Image pictures[2];
        int i = 0;
        // The same alert is built with two icons; only the icon pixels should differ between the
        // two snapshots.
        for (const auto icon : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon })
        {
            // The window is owned here and deleted after its snapshot. The arguments give one "OK"
            // button, two empty button texts and no associated component.
            std::unique_ptr<juce::AlertWindow> alert (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
                title, juce::String::fromUTF8 (message), "OK", {}, {}, icon, 1, nullptr));
            pictures[i++] = alert->createComponentSnapshot (alert->getLocalBounds());
        }
        // A pixel-by-pixel comparison only means something if both boxes have the same size.
        ASSERT_EQ (pictures[0].getBounds(), pictures[1].getBounds());

        juce::Rectangle<int> icons;
        for (int y = 0; y < pictures[0].getHeight(); ++y)
            for (int x = 0; x < pictures[0].getWidth(); ++x)
            {
                const auto a = pictures[0].getPixelAt (x, y), b = pictures[1].getPixelAt (x, y);
                const int difference = std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                       + std::abs (a.getBlue() - b.getBlue());
                // The summed channel difference must exceed 24; two pixels 8 apart in each channel
                // total 24 and are ignored.
                if (difference > 24)
                    icons = icons.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icons.getUnion ({ x, y, 1, 1 });
            }
        EXPECT_GE (icons.getHeight(), 24) << "an icon big enough to read";
        // The icons must stay at least 6 pixels from every edge of the box.
        EXPECT_TRUE (pictures[0].getBounds().reduced (6).contains (icons))
            << icons.toString() << " in " << pictures[0].getBounds().toString();
        EXPECT_LE (icons.getRight(), 80) << "beside the text, not under it";
    }
}

// Paints one of each widget state into a sheet; the picture goes to the file named by FENWA_LOOK_SHEET.
TEST_F (LookFixture, WidgetSheet)
{
    // Canvas colour, with a dark strip from y 560 to 620 under the pedal buttons, which sit from
    // 568 to 613.
    struct Sheet : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (fenwa::canvasColour);
            g.setColour (juce::Colour (0xFF2A211B));
            g.fillRect (20, 560, 560, 60); // the dark pedal tiles
        }
    } sheet;
    sheet.setBounds (0, 0, 1400, 900);
    sheet.setLookAndFeel (&look);
    // Owns every widget, while the sheet only holds pointers; the children are removed before
    // these are destroyed.
    std::vector<std::unique_ptr<juce::Component>> widgets;

    // Takes ownership, places the widget, adds it to the sheet and returns it so callers can add
    // properties.
    auto add = [&] (juce::Component* c, juce::Rectangle<int> r) -> juce::Component&
    {
        widgets.emplace_back (c);
        c->setBounds (r);
        sheet.addAndMakeVisible (c);
        return *c;
    };

    // The rotary arc runs from 1.25π to 2.75π, a 270-degree sweep. Range ±24 with value 9.6 puts
    // the pointer at (9.6+24)/48 = 70% of the arc. The properties select each knob variant.
    auto knob = [&] (juce::Rectangle<int> r, std::initializer_list<std::pair<const char*, juce::var>> props, bool textBox)
    {
        auto* s = new juce::Slider (juce::Slider::RotaryVerticalDrag, textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox);
        s->setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
        s->setRange (-24.0, 24.0, 0.1);
        s->setValue (9.6);
        s->setTextValueSuffix (" dB");
        for (auto& [k, v] : props)
            s->getProperties().set (k, v);
        add (s, r);
    };
    knob ({ 10, 10, 160, 180 }, {}, true);
    knob ({ 180, 10, 180, 200 }, { { "largeKnob", true } }, true);
    knob ({ 370, 10, 220, 244 }, { { "outputKnob", true }, { "largeKnob", true } }, true);
    knob ({ 600, 10, 120, 135 }, { { "pedalKnob", true } }, false);
    knob ({ 730, 10, 150, 184 }, { { "diameter", 94.0 }, { "coolAccent", true } }, true);

    auto toggle = [&] (juce::Rectangle<int> r, bool on, bool footswitch)
    {
        auto* t = new juce::ToggleButton ("On");
        t->setToggleState (on, juce::dontSendNotification);
        t->getProperties().set ("footswitch", footswitch);
        add (t, r);
    };
    toggle ({ 10, 270, 80, 40 }, true, false);
    toggle ({ 100, 270, 80, 40 }, false, false);
    // The 55-high footswitches start 8 pixels higher, so their centre (262 + 27.5) lines up with
    // the 40-high toggles (270 + 20).
    toggle ({ 190, 262, 80, 55 }, true, true);
    toggle ({ 280, 262, 80, 55 }, false, true);
    toggle ({ 370, 270, 80, 40 }, true, true);

    // A null chrome leaves the property unset. The four listed chromes get copper as their
    // on-state text colour, and the TextButton pointer is returned for further properties.
    auto button = [&] (const juce::String& caption, juce::Rectangle<int> r, const char* chrome, bool on)
    {
        auto* b = new juce::TextButton (caption);
        if (chrome != nullptr)
            b->getProperties().set ("chrome", chrome);
        b->setToggleState (on, juce::dontSendNotification);
        if (juce::String (chrome) == "segment" || juce::String (chrome) == "nav" || juce::String (chrome) == "footer" || juce::String (chrome) == "sidebar")
            b->setColour (juce::TextButton::textColourOnId, fenwa::copper);
        return static_cast<juce::TextButton*> (&add (b, r));
    };
    button ("Instrument", { 470, 270, 103, 38 }, "segment", true);
    button ("Line", { 575, 270, 103, 38 }, "segment", false);
    button ("Find Presets", { 10, 330, 204, 46 }, nullptr, false);
    button ("Load Preset", { 224, 330, 204, 46 }, nullptr, true);
    button ("Save", { 440, 334, 49, 38 }, nullptr, false);
    button ("AMP", { 500, 330, 68, 44 }, "nav", true);
    button ("OUTPUT", { 571, 330, 68, 44 }, "nav", false);
    button ("<", { 650, 333, 32, 38 }, "nav", false)->getProperties().set ("icon", "previous");
    button (">", { 690, 333, 32, 38 }, "nav", false)->getProperties().set ("icon", "next");
    button ("Settings", { 730, 331, 88, 42 }, "nav", true)->getProperties().set ("icon", "settings");
    button ("Advanced", { 830, 331, 44, 44 }, nullptr, false)->getProperties().set ("icon", "advanced");
    button (utf8 ("\xe2\x99\xa1"), { 880, 333, 35, 38 }, "nav", true)->getProperties().set ("icon", "favorite");
    button (utf8 ("\xe2\x99\xa1"), { 920, 333, 35, 38 }, "nav", false)->getProperties().set ("icon", "favorite");
    button (utf8 ("Ђурђевдан \xe2\x80\x93 Clean"), { 960, 326, 430, 48 }, nullptr, false)->getProperties().set ("preset", true);
    button ("Tap", { 10, 400, 135, 44 }, "footer", false)->getProperties().set ("icon", "tap");
    button ("Tuner", { 150, 400, 102, 44 }, "footer", true);
    button ("Tone Prompt", { 260, 400, 170, 44 }, "footer", false);
    button ("Presets  >", { 440, 400, 194, 44 }, "footer", false);
    button ("Click", { 640, 404, 48, 36 }, "footer", true);
    button ("Presets", { 10, 460, 192, 43 }, "sidebar", true);
    button ("Favorites", { 210, 460, 192, 43 }, "sidebar", false);
    button ("Sound Banks", { 410, 460, 192, 43 }, "sidebar", false);
    button ("Recently Used", { 610, 460, 192, 43 }, "sidebar", false);
    button ("Artist Presets", { 810, 460, 192, 43 }, "sidebar", false);
    button ("My Presets", { 1010, 460, 192, 43 }, "sidebar", false);
    for (int i = 0; i < 4; ++i)
        button ("Playlist " + juce::String (i + 1), { 10 + 200 * i, 538, 192, 25 }, "sidebar", i == 1);
    // Pedal buttons sit on the dark strip with light off-state text; only CHORUS is on.
    for (auto [caption, x] : { std::pair<const char*, int> { "GATE", 20 }, { "CHORUS", 160 }, { "DELAY", 300 }, { "REVERB", 440 } })
        button (caption, { x, 568, 130, 45 }, "pedal", juce::String (caption) == "CHORUS")
            ->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFE6C697));

    // Item IDs start at 1, so ID 2 selects "High".
    auto* box = new juce::ComboBox();
    box->addItemList ({ "Eco", "High", "Ultra" }, 1);
    box->setSelectedId (2, juce::dontSendNotification);
    add (box, { 600, 570, 270, 40 });
    // A disabled box with a selection, to show the dimmed state.
    auto* disabledBox = new juce::ComboBox();
    disabledBox->addItemList ({ "Bloom 2x12", "Custom IR" }, 1);
    disabledBox->setSelectedId (1, juce::dontSendNotification);
    disabledBox->setEnabled (false);
    add (disabledBox, { 880, 570, 208, 40 });

    auto* editor = new juce::TextEditor();
    add (editor, { 10, 640, 420, 48 });

    auto* tempo = new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    tempo->getProperties().set ("tempoField", true);
    tempo->setRange (20.0, 300.0, 0.1);
    tempo->setValue (120.0);
    tempo->setTextValueSuffix (" BPM");
    add (tempo, { 450, 640, 130, 48 });

    sheet.sendLookAndFeelChange(); // text boxes take their colours from the look when it changes
    // setFont comes before setText because a TextEditor applies its font to text added afterwards.
    editor->setFont (fenwa::font (17.0f));
    editor->setText (utf8 ("warm ambient \xe2\x80\x94 \xd0\xb7\xd0\xb2\xd1\x83\xd0\xba"));
    juce::Image image (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true);
    {
        juce::Graphics g (image);
        sheet.paintEntireComponent (g, false);

        // A popup menu with every kind of item.
        g.setOrigin (620, 640);
        g.reduceClipRegion (0, 0, 220, 200);
        look.drawPopupMenuBackground (g, 220, 200);
        // The fields map in order onto drawPopupMenuItem's separator, active, highlighted, ticked
        // and submenu arguments.
        struct Item { const char* text; bool separator, active, highlighted, ticked, sub; };
        const Item items[] { { "Eco", false, true, false, false, false }, { "High", false, true, false, true, false },
                             { "Ultra", false, true, true, false, false }, { "", true, true, false, false, false },
                             { "Custom IR", false, false, false, false, false }, { "More", false, true, false, false, true } };
        // Five 30-pixel items and one 8-pixel separator from y 4 end at 162, inside the 200-pixel
        // menu.
        int y = 4;
        for (const auto& item : items)
        {
            const int h = item.separator ? 8 : 30;
            look.drawPopupMenuItem (g, { 0, y, 220, h }, item.separator, item.active, item.highlighted, item.ticked, item.sub,
                                    item.text, {}, nullptr, nullptr);
            y += h;
        }
    }

    // Every look pointer is cleared before the widgets, the sheet and the fixture's look are
    // destroyed.
    for (auto& w : widgets)
        w->setLookAndFeel (nullptr);
    sheet.removeAllChildren();
    sheet.setLookAndFeel (nullptr);

    // The area is exactly the Find Presets button's bounds.
    EXPECT_GT (inkIn (image, { 10, 330, 204, 46 }), 40); // "Find Presets"

    if (const auto path = juce::SystemStats::getEnvironmentVariable ("FENWA_LOOK_SHEET", {}); path.isNotEmpty())
    {
        juce::File file (path);
        // Deleted first because a FileOutputStream on an existing file writes after its old
        // contents.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
