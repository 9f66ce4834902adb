#include "editor/FenwaLook.h"

#include <gtest/gtest.h>

namespace
{
// Paints components with the editor's look into images, for probes of what reaches the pixels.
struct LookFixture : ::testing::Test
{
    FenwaLook look;

    juce::Image paint (juce::Component& c, juce::Rectangle<int> bounds)
    {
        c.setBounds (bounds);
        c.setLookAndFeel (&look);
        juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::white);
            c.paintEntireComponent (g, false);
        }
        c.setLookAndFeel (nullptr);
        return image;
    }

    // Pixels clearly darker than the white ground inside the area.
    static int inkIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.85f)
                    ++count;

        return count;
    }

    static juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        juce::Rectangle<int> box;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() < 0.85f)
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

        return box;
    }

    juce::Image paintLabel (const juce::String& text, const juce::Font& f, int width = 400, int height = 40)
    {
        juce::Label label;
        label.setText (text, juce::dontSendNotification);
        label.setFont (f);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        return paint (label, { 0, 0, width, height });
    }
};

juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }
} // namespace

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
        EXPECT_GT (f.getStringWidthFloat ("Presets"), f.getHeight());
        EXPECT_GT (f.getAscent(), 0.5f * f.getHeight());
    }

    // Semibold and bold are heavier, wider faces than the plain one.
    const auto plainWidth = juce::Font ("Segoe UI", 18.0f, juce::Font::plain).getStringWidthFloat ("Find Presets");
    EXPECT_GT (fenwa::textButtonFont().getStringWidthFloat ("Find Presets"), plainWidth);
    EXPECT_NE (fenwa::textButtonFont().getTypefacePtr(), fenwa::font (16.0f).boldened().getTypefacePtr());
    EXPECT_FLOAT_EQ (fenwa::font (16.0f).getHeight(), 18.4f);
    EXPECT_EQ (fenwa::textButtonFont().getTypefaceStyle(), "Semibold");
    EXPECT_FLOAT_EQ (fenwa::textButtonFont().getHeight(), 18.0f);
}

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

TEST_F (LookFixture, CompletedGlyphsKeepTheSizeAndBaselineOfTheText)
{
    // A heart between two letters sits on the same line and is about as tall as the capitals.
    const auto f = fenwa::font (30.0f);
    const auto capital = inkBounds (paintLabel ("H", f, 100, 60));
    const auto heart = inkBounds (paintLabel (utf8 ("\xe2\x99\xa5"), f, 100, 60));
    ASSERT_FALSE (capital.isEmpty());
    ASSERT_FALSE (heart.isEmpty());
    EXPECT_NEAR (heart.getBottom(), capital.getBottom(), 3);
    EXPECT_NEAR ((float) heart.getHeight(), (float) capital.getHeight(), capital.getHeight() * 0.35f);

    // The glyph advances add up: a heart takes room, so the letter after it moves right.
    EXPECT_GT (f.getStringWidthFloat (utf8 ("a\xe2\x99\xa5z")), f.getStringWidthFloat ("az") + 5.0f);
}
