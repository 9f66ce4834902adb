// The interface's faces. The editor asks for "Segoe UI" and "Georgia", which Linux does not have, and
// JUCE 7 draws nothing at all for a family it cannot find. These families (and JUCE's default sans-serif)
// are served from embedded faces instead: Open Sans for "Segoe UI", DejaVu Serif for "Georgia", each
// completed glyph by glyph from DejaVu Sans where it lacks a character (hearts, arrows, check marks).
//
// JUCE resolves a font's typeface only through the default look-and-feel, whatever look a component
// uses, and caches the answer process-wide. So the first interface font or FenwaLook puts a plain
// JUCE look that knows these faces in place of JUCE's own default, which makes them reach every
// component: the editor's widgets, its panels and the popup menus alike.

#include "editor/FenwaLook.h"

#include <BinaryData.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <mutex>
#include <typeinfo>
#include <vector>

namespace
{
struct EmbeddedFace
{
    const char* data;
    int size;
};

// What a face holds, read once with FreeType: its characters and the size of its em in JUCE's
// normalised units (JUCE scales each face so that ascent plus descent is 1).
struct FaceCoverage
{
    std::vector<juce::juce_wchar> characters; // sorted
    float emPerHeight = 1.0f;

    bool contains (juce::juce_wchar c) const { return std::binary_search (characters.begin(), characters.end(), c); }
};

// Opens the face with FreeType for the reader and closes it again.
template <typename Reader>
void withFace (EmbeddedFace face, Reader&& read)
{
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return;

    FT_Face ftFace = nullptr;

    if (FT_New_Memory_Face (library, reinterpret_cast<const FT_Byte*> (face.data), (FT_Long) face.size, 0, &ftFace) == 0)
    {
        read (ftFace);
        FT_Done_Face (ftFace);
    }

    FT_Done_FreeType (library);
}

float emPerHeight (FT_Face face)
{
    const auto height = (float) (face->ascender - face->descender);
    return height > 0.0f ? (float) face->units_per_EM / height : 1.0f;
}

FaceCoverage readCoverage (EmbeddedFace face)
{
    FaceCoverage coverage;

    withFace (face, [&] (FT_Face ftFace)
    {
        FT_UInt glyph = 0;

        for (auto c = FT_Get_First_Char (ftFace, &glyph); glyph != 0; c = FT_Get_Next_Char (ftFace, c, &glyph))
            coverage.characters.push_back ((juce::juce_wchar) c);

        std::sort (coverage.characters.begin(), coverage.characters.end());
        coverage.emPerHeight = emPerHeight (ftFace);
    });

    return coverage;
}

float readEmPerHeight (EmbeddedFace face)
{
    float em = 1.0f;
    withFace (face, [&] (FT_Face ftFace) { em = emPerHeight (ftFace); });
    return em;
}

// A face whose missing characters come from a second face, scaled to the same em and sharing the
// first face's baseline. Runs of characters go to one face at a time, so kerning inside a run stays.
class CompletedTypeface final : public juce::Typeface
{
public:
    CompletedTypeface (const juce::String& typefaceName, const juce::String& typefaceStyle, EmbeddedFace main, EmbeddedFace completion)
        : Typeface (typefaceName, typefaceStyle),
          primary (juce::Typeface::createSystemTypefaceFor (main.data, (size_t) main.size)),
          secondary (juce::Typeface::createSystemTypefaceFor (completion.data, (size_t) completion.size)),
          primaryCoverage (readCoverage (main))
    {
        secondaryScale = primaryCoverage.emPerHeight / readEmPerHeight (completion);
    }

    float getAscent() const override { return primary->getAscent(); }
    float getDescent() const override { return primary->getDescent(); }
    float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
    bool isHinted() const override { return primary->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        getGlyphPositions (text, glyphs, offsets);
        return offsets.getLast();
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        xOffsets.add (0.0f);
        float x = 0.0f;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const bool fromPrimary = usesPrimary (*t);
            const auto runStart = t;

            while (! t.isEmpty() && usesPrimary (*t) == fromPrimary)
                ++t;

            juce::Array<int> runGlyphs;
            juce::Array<float> runOffsets;
            auto& face = fromPrimary ? *primary : *secondary;
            face.getGlyphPositions (juce::String (runStart, t), runGlyphs, runOffsets);

            const float scale = fromPrimary ? 1.0f : secondaryScale;

            for (int i = 0; i < runGlyphs.size(); ++i)
            {
                glyphs.add (fromPrimary ? runGlyphs[i] : runGlyphs[i] + secondaryGlyphBase);
                xOffsets.add (x + runOffsets[i + 1] * scale);
            }

            x += runOffsets.getLast() * scale;
        }
    }

    bool getOutlineForGlyph (int glyph, juce::Path& path) override
    {
        if (glyph < secondaryGlyphBase)
            return primary->getOutlineForGlyph (glyph, path);

        if (! secondary->getOutlineForGlyph (glyph - secondaryGlyphBase, path))
            return false;

        path.applyTransform (juce::AffineTransform::scale (secondaryScale));
        return true;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
    {
        if (glyph < secondaryGlyphBase)
            return primary->getEdgeTableForGlyph (glyph, transform, fontHeight);

        return secondary->getEdgeTableForGlyph (glyph - secondaryGlyphBase,
                                                juce::AffineTransform::scale (secondaryScale).followedBy (transform),
                                                fontHeight);
    }

private:
    // Glyph numbers of JUCE's FreeType faces are character codes, all below this.
    static constexpr int secondaryGlyphBase = 0x200000;

    bool usesPrimary (juce::juce_wchar c) const { return c < 0x20 || primaryCoverage.contains (c); }

    juce::Typeface::Ptr primary, secondary;
    FaceCoverage primaryCoverage;
    float secondaryScale = 1.0f;
};

EmbeddedFace openSansRegular() { return { BinaryData::OpenSansRegular_ttf, BinaryData::OpenSansRegular_ttfSize }; }
EmbeddedFace openSansSemibold() { return { BinaryData::OpenSansSemibold_ttf, BinaryData::OpenSansSemibold_ttfSize }; }
EmbeddedFace openSansBold() { return { BinaryData::OpenSansBold_ttf, BinaryData::OpenSansBold_ttfSize }; }
EmbeddedFace dejaVuSerif() { return { BinaryData::DejaVuSerif_ttf, BinaryData::DejaVuSerif_ttfSize }; }
EmbeddedFace dejaVuSans() { return { BinaryData::DejaVuSans_ttf, BinaryData::DejaVuSans_ttfSize }; }

// Each face is made once per process, on its first use.
juce::Typeface::Ptr regularFace()
{
    static const juce::Typeface::Ptr face { new CompletedTypeface ("Segoe UI", "Regular", openSansRegular(), dejaVuSans()) };
    return face;
}

juce::Typeface::Ptr semiboldFace()
{
    static const juce::Typeface::Ptr face { new CompletedTypeface ("Segoe UI", "Semibold", openSansSemibold(), dejaVuSans()) };
    return face;
}

juce::Typeface::Ptr boldFace()
{
    static const juce::Typeface::Ptr face { new CompletedTypeface ("Segoe UI", "Bold", openSansBold(), dejaVuSans()) };
    return face;
}

juce::Typeface::Ptr titleFace()
{
    static const juce::Typeface::Ptr face { new CompletedTypeface ("Georgia", "Regular", dejaVuSerif(), dejaVuSans()) };
    return face;
}

// Stands in for JUCE's default look: knows the interface faces and gives message boxes the editor's
// look; draws everything else as JUCE's own does.
class InterfaceFontsLook final : public juce::LookAndFeel_V4, private juce::DeletedAtShutdown
{
public:
    ~InterfaceFontsLook() override { installed = nullptr; }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& f) override
    {
        if (auto face = fenwa::interfaceTypeface (f))
            return face;

        return juce::LookAndFeel_V4::getTypefaceForFont (f);
    }

    // Message boxes have no parent to take a look from: they get the editor's, with their buttons
    // sized in its font before it lays them out.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3,
                                          juce::MessageBoxIconType iconType, int numButtons,
                                          juce::Component* associatedComponent) override
    {
        auto* alert = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                               numButtons, associatedComponent);
        auto& look = fenwa::alertLook();
        juce::Array<juce::TextButton*> buttons;
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                buttons.add (button);
        const auto widths = look.getWidthsForTextButtons (*alert, buttons);
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setSize (widths[i], look.getAlertWindowButtonHeight());
        alert->setLookAndFeel (&look);
        return alert;
    }

    static inline InterfaceFontsLook* installed = nullptr;
};

std::mutex installMutex;
} // namespace

juce::Typeface::Ptr fenwa::interfaceTypeface (const juce::Font& f)
{
    const auto& name = f.getTypefaceName();

    if (name == "Georgia")
        return titleFace();

    if (name != "Segoe UI" && name != juce::Font::getDefaultSansSerifFontName())
        return nullptr;

    const auto& style = f.getTypefaceStyle();

    if (style.containsIgnoreCase ("semibold") || style.containsIgnoreCase ("demibold"))
        return semiboldFace();

    if (style.containsIgnoreCase ("bold"))
        return boldFace();

    return regularFace();
}

void fenwa::useInterfaceFonts()
{
    // Only JUCE's own default is replaced; a look that an application installed stays. The lock
    // is not held while the new default reaches the components, which may ask for fonts meanwhile.
    const auto& currentDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    if (typeid (currentDefault) != typeid (juce::LookAndFeel_V4))
        return;

    InterfaceFontsLook* look = nullptr;
    {
        const std::lock_guard<std::mutex> lock (installMutex);

        if (InterfaceFontsLook::installed == nullptr)
            InterfaceFontsLook::installed = new InterfaceFontsLook();

        look = InterfaceFontsLook::installed;
    }

    juce::LookAndFeel::setDefaultLookAndFeel (look);
    juce::Typeface::clearTypefaceCache(); // forget empty faces resolved before
}

juce::Font fenwa::font (float size)
{
    useInterfaceFonts();
    return juce::Font ("Segoe UI", size * 1.15f, juce::Font::plain);
}

juce::Font fenwa::textButtonFont()
{
    useInterfaceFonts();
    return juce::Font ("Segoe UI", "Semibold", 18.0f);
}
