// Every page's widgets against its layout: kind, caption, bounds on the canvas and chrome, in
// creation order (later widgets lie in front).
#include "tests/editor/PageRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

using fenwa::test::PageRig;

namespace
{
// 'B' text button (caption: its text), 'L' label (its text), 'C' parameter control (the registry
// id), 'X' combo box (its name).
struct Expected
{
    // One of the four letters above. describe() reports '?' for any other widget, so an unknown
    // kind can never match an entry here.
    char kind;
    // For 'C' entries the table holds the registry id. expectLayout swaps it for that parameter's
    // label before comparing, because describe() reports a control by its component name.
    juce::String caption;
    // Bounds in the editor content's coordinates, compared exactly through text(), so a one-pixel
    // shift fails the entry.
    int x, y, w, h;
    // The button's "chrome" property. describe() fills it only for buttons, so label, control and
    // combo entries must leave it empty.
    juce::String chrome = {};
};

using Layout = std::vector<Expected>;

// A one-character string built from a code point. It is the caption of the header button at (473,
// 27), and the last test reuses it as a playlist name.
const juce::String heart = juce::String::charToString ((juce::juce_wchar) 0x2661);

// The widgets every page builds first, in creation order. The order matters because expectLayout
// compares widgets and entries index by index.
Layout headerAndFooter()
{
    // The two header steppers, then the footer's bypass caption and its control.
    Layout l = {
        { 'B', "<", 433, 27, 32, 38, "nav" },
        { 'B', ">", 949, 27, 32, 38, "nav" },
        { 'L', "BYPASS", 333, 839, 64, 35 },
        { 'C', "global.bypass", 392, 833, 82, 48 },
    };
    // Tab captions, in the same order as the page numbers they open.
    const char* tabs[] = { "INPUT", "AMP", "CAB", "FX", "MOD", "OUTPUT" };
    // Tabs sit 71 px apart and are 68 wide, leaving a 3 px gap: OUTPUT (i = 5) lands at x = 1045 +
    // 355 = 1400.
    for (int i = 0; i < 6; ++i)
        l.push_back ({ 'B', tabs[i], 1045 + 71 * i, 25, 68, 44, "nav" });
    // Settings and the footer widgets follow the tabs. Together with the 4 entries above and the 6
    // tabs, the shared part totals 22 entries, which fixes where every page body starts.
    Layout rest = {
        { 'B', "Settings", 1495, 25, 88, 42, "nav" },
        { 'L', "INPUT", 40, 838, 64, 38 },
        { 'C', "input.mode", 107, 833, 218, 48 },
        { 'C', "tempo.bpm", 646, 833, 130, 48 },
        { 'C', "tempo.source", 792, 833, 132, 48 },
        { 'B', "Click", 930, 838, 48, 36, "footer" },
        { 'B', "Save", 987, 27, 49, 38 },
        { 'B', heart, 473, 27, 35, 38, "nav" },
        { 'B', "Tone Prompt", 1145, 834, 170, 44, "footer" },
        { 'B', "Presets  >", 1364, 834, 194, 44, "footer" },
        { 'B', "Tap", 500, 834, 135, 44, "footer" },
        { 'B', "Tuner", 1017, 834, 102, 44, "footer" },
    };
    // Appended after the tabs so that Settings follows OUTPUT in the expected order.
    l.insert (l.end(), rest.begin(), rest.end());
    return l;
}

// The body of each editing page. fxSection picks the caption and knob row on the FX page and is
// ignored elsewhere.
Layout pageBody (int page, int fxSection)
{
    // Any page without a case here falls to the empty default. expectLayout never asks for
    // presets, tone prompt or settings, which have their own builders.
    switch (page)
    {
        case EditorPage::input:
            // input.mode also sits in the footer, so this page holds two controls for the same
            // parameter, and both must match by label.
            return { { 'C', "input.trim", 35, 600, 175, 194 },     { 'C', "gate.enabled", 230, 599, 180, 70 },
                     { 'C', "gate.threshold", 244, 665, 150, 135 }, { 'C', "input.impedance", 460, 610, 180, 180 },
                     { 'C', "input.mode", 685, 633, 222, 115 },    { 'C', "input.lowcut", 965, 610, 164, 180 },
                     { 'C', "input.phase", 1160, 605, 160, 85 },   { 'C', "input.mono", 1160, 700, 160, 85 },
                     { 'L', "RAW INPUT", 1380, 610, 180, 30 } };
        // The first five knobs are 162 px apart (40, 202, ... 688). amp.master is 16 px wider and
        // taller, and amp.enabled comes last although it lies under the channel switch.
        case EditorPage::amp:
            return { { 'C', "amp.gain", 40, 618, 140, 180 },     { 'C', "amp.bass", 202, 618, 140, 180 },
                     { 'C', "amp.middle", 364, 618, 140, 180 },  { 'C', "amp.treble", 526, 618, 140, 180 },
                     { 'C', "amp.presence", 688, 618, 140, 180 }, { 'C', "amp.master", 850, 606, 156, 192 },
                     { 'C', "amp.channel", 1036, 618, 190, 90 }, { 'C', "amp.blend", 1245, 618, 140, 180 },
                     { 'C', "amp.level", 1430, 618, 140, 180 },  { 'C', "amp.enabled", 1078, 720, 100, 65 } };
        // Braces give this case its own scope for the local layout.
        case EditorPage::cab:
        {
            // Each picker's caption is followed by its steppers. The six "<"/">" buttons reuse the
            // header stepper captions, which is why later tests look buttons up by name, not
            // caption.
            Layout l = {
                { 'C', "cab.model", 80, 190, 208, 82 },
                { 'L', "PROCEDURAL VOICING\n\nCabinet, microphone and position shape the tone. Original IR recordings pending.",
                  72, 284, 230, 146 },
                { 'C', "cab.mic1", 1334, 190, 208, 82 },
                { 'C', "cab.mic2", 1334, 367, 208, 82 },
                { 'B', "<", 51, 223, 28, 44, "nav" },   { 'B', ">", 290, 223, 28, 44, "nav" },
                { 'B', "<", 1305, 223, 28, 44, "nav" }, { 'B', ">", 1544, 223, 28, 44, "nav" },
                { 'B', "<", 1305, 400, 28, 44, "nav" }, { 'B', ">", 1544, 400, 28, 44, "nav" },
                { 'L', "Mic voicing and off-axis colour", 1320, 289, 235, 32 },
                { 'L', "Blend both microphones in Advanced", 1320, 466, 235, 32 },
            };
            // The eight bottom-row knobs, left to right.
            const char* row[] = { "cab.position1", "cab.position2", "cab.room", "cab.roomSize",
                                  "cab.lowcut",    "cab.highcut",   "cab.level", "cab.mix" };
            // Spaced 194 px apart: cab.mix (i = 7) starts at 35 + 1358 = 1393 and ends at 1561.
            for (int i = 0; i < 8; ++i)
                l.push_back ({ 'C', row[i], 35 + 194 * i, 609, 168, 184 });
            return l;
        }
        // Four pedal tiles, each followed by its knob and its switch. Because the shared part
        // holds 22 entries, tile s lands at index 22 + 3s, which the FX section test relies on.
        case EditorPage::fx:
        {
            // The section picker combo is the 13th body entry, after the four tile triples.
            Layout l = {
                { 'B', "GATE", 198, 365, 240, 45, "pedal" },    { 'C', "gate.threshold", 264, 235, 120, 135 },
                { 'C', "gate.enabled", 260, 480, 128, 55 },     { 'B', "CHORUS", 516, 365, 240, 45, "pedal" },
                { 'C', "chorus.mix", 586, 235, 120, 135 },      { 'C', "chorus.enabled", 582, 480, 128, 55 },
                { 'B', "DELAY", 834, 365, 240, 45, "pedal" },   { 'C', "delay.mix", 908, 235, 120, 135 },
                { 'C', "delay.enabled", 904, 480, 128, 55 },    { 'B', "REVERB", 1152, 365, 240, 45, "pedal" },
                { 'C', "reverb.mix", 1230, 235, 120, 135 },     { 'C', "reverb.enabled", 1226, 480, 128, 55 },
                { 'X', "FX parameter section", 64, 631, 235, 38 },
            };
            // One caption per section; fxSection must be 0..3 to index this and the knob table.
            const char* captions[] = { "A quieter signal.\nLet each note breathe.", "Dreamy movement\nand dimension.",
                                       "Rhythmic echoes\nthat follow your playing.", "Space and depth.\nLet your notes linger." };
            // Five knobs per section, in on-screen order. gate.threshold and chorus.mix appear
            // both on their tile and in this row.
            const char* knobs[4][5] = {
                { "gate.threshold", "gate.attack", "gate.hold", "gate.release", "gate.range" },
                { "chorus.rate", "chorus.depth", "chorus.mix", "chorus.lowcut", "chorus.highcut" },
                { "delay.time", "delay.feedback", "delay.mix", "delay.lowcut", "delay.highcut" },
                { "reverb.type", "reverb.decay", "reverb.predelay", "reverb.mix", "reverb.highcut" },
            };
            // The section caption comes after the fixed entries and before the knobs.
            l.push_back ({ 'L', captions[fxSection], 64, 677, 220, 68 });
            // Knobs 245 px apart: the fifth (k = 4) starts at 330 + 980 = 1310.
            for (int k = 0; k < 5; ++k)
                l.push_back ({ 'C', knobs[fxSection][k], 330 + 245 * k, 610, 185, 185 });
            return l;
        }
        // The spaced-out headings are literal strings and must match the label text exactly.
        case EditorPage::mod:
            return { { 'L', "M O D U L A T I O N   &   M O V E M E N T", 380, 128, 840, 42 },
                     { 'L', "L I F E   I N   E V E R Y   N O T E", 460, 173, 680, 26 },
                     { 'C', "chorus.mix", 70, 195, 184, 184 },
                     { 'C', "chorus.enabled", 112, 355, 125, 81 },
                     { 'L', "T R E M O L O", 60, 514, 255, 32 },
                     { 'C', "mod.tremRate", 32, 560, 150, 184 },
                     { 'C', "mod.tremDepth", 185, 560, 150, 184 },
                     { 'C', "mod.width", 1345, 190, 190, 185 },
                     { 'C', "mod.motion", 1280, 420, 142, 170 },
                     { 'C', "mod.shimmer", 1430, 420, 142, 170 },
                     { 'C', "mod.blend", 1360, 620, 160, 174 } };
        // A large level control first, then a six-knob row, then three selectors and a caption.
        case EditorPage::output:
        {
            // output.level is larger than the row below it and placed near the centre.
            Layout l = { { 'C', "output.level", 692, 236, 220, 244 } };
            const char* row[] = { "output.width", "output.mix", "output.mono", "output.phase", "output.limiter", "output.ceiling" };
            // 216 px spacing: output.ceiling (i = 5) starts at 35 + 1080 = 1115.
            for (int i = 0; i < 6; ++i)
                l.push_back ({ 'C', row[i], 35 + 216 * i, 575, 175, 146 });
            // The selectors and caption come after the row in creation order.
            Layout rest = { { 'C', "output.routing", 185, 733, 260, 80 },
                            { 'C', "engine.quality", 745, 733, 270, 80 },
                            { 'C', "output.dither", 1280, 733, 270, 80 },
                            { 'L', "OUTPUT", 1380, 577, 150, 30 } };
            // Concatenated so the selectors follow the six row knobs.
            l.insert (l.end(), rest.begin(), rest.end());
            return l;
        }
        // Pages without a table get an empty body.
        default: return {};
    }
}

// Library navigation shared by the Presets and Tone Prompt pages. "My Presets" (y 383) is created
// before "Artist Presets" (y 329), so creation order is not top-to-bottom order.
Layout sidebar (const FenwaProcessor& processor)
{
    // Fixed collection buttons and headings, with the "+" button beside the PLAYLISTS heading.
    Layout l = { { 'B', "Presets", 18, 120, 192, 43, "sidebar" },
             { 'B', "Sound Banks", 18, 174, 192, 43, "sidebar" },
             { 'B', "Favorites", 18, 228, 192, 43, "sidebar" },
             { 'B', "My Presets", 18, 383, 192, 43, "sidebar" },
             { 'B', "Artist Presets", 18, 329, 192, 43, "sidebar" },
             { 'B', "Recently Used", 18, 437, 192, 43, "sidebar" },
             { 'L', "MY COLLECTION", 32, 290, 178, 30 },
             { 'L', "PLAYLISTS", 32, 500, 145, 30 },
             { 'B', "+", 178, 497, 32, 32 } };
    // One 25 px row per playlist, starting at y 538 and captioned with its "name" property. Eight
    // playlists put the last at 538 + 175 = 713, so the expected count grows with the library.
    for (int i = 0; i < processor.playlists.size(); ++i)
        l.push_back ({ 'B', processor.playlists[i]["name"].toString(), 18, 538 + 25 * i, 192, 25, "sidebar" });
    return l;
}

// The sidebar first, then the page titles, column headings and category filters.
Layout presetsBody (const FenwaProcessor& processor)
{
    Layout l = sidebar (processor);
    // Column headings line up over the preset list placed below y 330.
    Layout rest = { { 'L', "Presets", 256, 122, 460, 58 },
                    { 'L', "Discover a sound. Make it your own.", 258, 185, 610, 38 },
                    { 'L', "NAME", 304, 294, 265, 28 },
                    { 'L', "TYPE", 574, 294, 100, 28 },
                    { 'L', "STYLE / TAGS", 678, 294, 255, 28 },
                    { 'L', "DESIGNER", 1000, 294, 125, 28 } };
    l.insert (l.end(), rest.begin(), rest.end());
    // The category filters, left to right.
    const char* categories[] = { "All", "Clean", "Crunch", "Drive", "Lead", "Ambient", "Experimental" };
    // 129 px apart and 120 wide: "Experimental" (k = 6) starts at 252 + 774 = 1026.
    for (int k = 0; k < 7; ++k)
        l.push_back ({ 'B', categories[k], 252 + 129 * k, 242, 120, 37 });
    return l;
}

// The sidebar first, then the prompt page's headings, chips, example prompts and Show More.
Layout tonePromptBody (const FenwaProcessor& processor)
{
    Layout l = sidebar (processor);
    Layout rest = { { 'L', "Find Your Tone", 262, 152, 745, 60 },
                    { 'L', "Describe the sound you imagine. Search stays on this device.", 264, 219, 780, 62 },
                    { 'B', "Clear", 683, 541, 137, 40 },
                    { 'L', "Suggestions", 1102, 205, 253, 45 } };
    l.insert (l.end(), rest.begin(), rest.end());
    // The suggestion chips, left to right.
    const char* chips[] = { "Clean", "Ambient", "Lead", "Warm", "Indie", "Wide", "Expressive" };
    // 112 px apart and 106 wide: the seventh chip starts at 267 + 672 = 939.
    for (int k = 0; k < 7; ++k)
        l.push_back ({ 'B', chips[k], 267 + 112 * k, 599, 106, 34 });
    // The two example prompts and Show More are created after the chips.
    l.push_back ({ 'B', "Chords that stay clear", 269, 710, 360, 55 });
    l.push_back ({ 'B', "Notes that keep singing", 660, 710, 382, 55 });
    l.push_back ({ 'B', "Show More", 1360, 198, 180, 40 });
    return l;
}

// The sample rate and latency are read from the processor when the expectation is built, so they
// must equal what the page printed. juce::String (double, 0) prints no decimal places.
Layout settingsBody (const FenwaProcessor& processor)
{
    // The settings page builds no sidebar; this list is its whole body.
    return { { 'L', "S E T T I N G S", 96, 132, 780, 52 },
             { 'L', "Make Fenwa feel at home in your studio.", 97, 186, 980, 32 },
             { 'L', "Ostrel Fenwa 0.2.0", 96, 794, 1400, 22 },
             { 'L', "A U D I O", 100, 269, 540, 34 },
             { 'L', "Your session's audio connection", 100, 308, 600, 28 },
             { 'L', "Sample rate", 100, 361, 245, 38 },
             { 'L', juce::String (processor.getSampleRate(), 0) + " Hz", 362, 361, 340, 38 },
             { 'L', "Reported latency", 100, 414, 245, 38 },
             { 'L', juce::String (processor.getLatencySamples()) + " samples", 362, 414, 340, 38 },
             { 'L', "Device setup: host audio preferences.\nStandalone: Options > Audio/MIDI Settings.", 100, 470, 614, 49 },
             { 'L', "A P P E A R A N C E", 848, 269, 620, 34 },
             { 'L', "Materials and proportions", 848, 308, 620, 28 },
             { 'L', "Amplifier finish", 848, 361, 220, 40 },
             { 'C', "visual.ampVariant", 1072, 356, 422, 50 },
             { 'L', "Interface scale", 848, 431, 220, 40 },
             { 'B', "80%", 1076, 431, 126, 40 },
             { 'B', "100%", 1218, 431, 126, 40 },
             { 'B', "125%", 1360, 431, 126, 40 },
             { 'L', "Finishes are recalled with your preset.", 848, 486, 625, 28 },
             { 'L', "P R O C E S S I N G", 100, 573, 540, 34 },
             { 'L', "Quality", 100, 631, 240, 40 },
             { 'C', "engine.quality", 350, 626, 350, 50 },
             { 'L', "Oversampling", 100, 692, 240, 40 },
             { 'C', "engine.oversampling", 350, 687, 350, 50 },
             { 'L', "U P D A T E S", 848, 573, 620, 34 },
             { 'L', "New versions, release notes and your licence.", 848, 612, 620, 28 },
             { 'B', "Check for Updates", 848, 689, 350, 44 } };
}

// Shared widgets, then the page body, then Advanced on the editing pages only.
Layout expectedLayout (int page, int fxSection, const FenwaProcessor& processor)
{
    // The shared part always comes first, so body indices start at 22.
    Layout l = headerAndFooter();
    // The three library and settings pages have their own builders; every other page goes through
    // pageBody.
    const Layout body = page == EditorPage::presets      ? presetsBody (processor)
                        : page == EditorPage::tonePrompt ? tonePromptBody (processor)
                        : page == EditorPage::settings   ? settingsBody (processor)
                                                         : pageBody (page, fxSection);
    // The body is appended after the shared part to match creation order.
    l.insert (l.end(), body.begin(), body.end());
    // Relies on the editing pages having the lowest page numbers, up to output.
    if (page <= EditorPage::output)
        l.push_back ({ 'B', "Advanced", 378, 25, 44, 44 });
    return l;
}

// What a widget is, in the terms of the expected layout.
Expected describe (juce::Component& c)
{
    // Bounds relative to the parent, which expectLayout checks is the editor's content.
    const auto b = c.getBounds();
    // Text buttons are tested first; only they carry a chrome entry.
    if (auto* button = dynamic_cast<juce::TextButton*> (&c))
        return { 'B', button->getButtonText(), b.getX(), b.getY(), b.getWidth(), b.getHeight(),
                 button->getProperties()["chrome"].toString() };
    // Labels report their text, not their component name.
    if (auto* label = dynamic_cast<juce::Label*> (&c))
        return { 'L', label->getText(), b.getX(), b.getY(), b.getWidth(), b.getHeight() };
    // Controls report their component name, which is compared against the parameter's label.
    if (dynamic_cast<FenwaControl*> (&c) != nullptr)
    {
        // A control is named after its parameter's label; report the id whose label that is and
        // which the expected layout names at this place.
        return { 'C', c.getName(), b.getX(), b.getY(), b.getWidth(), b.getHeight() };
    }
    // Combo boxes report their component name.
    if (dynamic_cast<juce::ComboBox*> (&c) != nullptr)
        return { 'X', c.getName(), b.getX(), b.getY(), b.getWidth(), b.getHeight() };
    // Anything else gets '?', which no table entry uses.
    return { '?', c.getName(), b.getX(), b.getY(), b.getWidth(), b.getHeight() };
}

// Renders an entry as one string, so a failed EXPECT_EQ prints every field of both sides, chrome
// included.
juce::String text (const Expected& e)
{
    // The kind letter is widened back to a character for printing.
    return juce::String::charToString ((juce::juce_wchar) e.kind) + " \"" + e.caption + "\" (" + juce::String (e.x) + ", "
           + juce::String (e.y) + ", " + juce::String (e.w) + ", " + juce::String (e.h) + ") chrome \"" + e.chrome + "\"";
}

// Compares every widget of the shown page with its table entry, by position.
void expectLayout (PageRig& rig, int page)
{
    // Uses the editor's current fxSection, so callers set it before show().
    const auto expected = expectedLayout (page, rig.editor->fxSection, rig.processor);
    // The editor's widget list for the shown page, in creation order.
    auto& widgets = rig.editor->widgets;
    // ASSERT_EQ on the count first, so both vectors can be indexed below. On failure it leaves
    // only this helper, and the calling test goes on.
    ASSERT_EQ (widgets.size(), expected.size()) << "page " << page;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // A copy, so the label swap does not touch the expected layout.
        auto want = expected[i];
        // Controls are compared by label, so the id is looked up in the registry.
        if (want.kind == 'C')
            want.caption = fenwa::registry()[(size_t) fenwa::indexOf (want.caption)].label; // controls carry the label
        // The widget as it actually is, in the table's terms.
        const auto got = describe (*widgets[i]);
        // The page and index locate the first mismatch.
        EXPECT_EQ (text (got), text (want)) << "page " << page << ", widget " << i;
        // Each page widget must sit directly in the editor's content component.
        EXPECT_EQ (widgets[i]->getParentComponent(), &rig.editor->content);
        // Every page widget must be visible once the page is shown.
        EXPECT_TRUE (widgets[i]->isVisible());
    }
}
} // namespace

// One editor shows every page in turn, so each page is built over the previous one.
TEST (PageLayout, EveryPageMatchesItsTable)
{
    PageRig rig;
    // Relies on tonePrompt being the highest page number.
    for (int page = 0; page <= EditorPage::tonePrompt; ++page)
    {
        rig.show (page);
        expectLayout (rig, page);
    }
}

// For each section, checks the layout and that only its tile is lit and none takes input.
TEST (PageLayout, EveryFxSectionShowsItsKnobsAndCaption)
{
    PageRig rig;
    for (int section = 0; section < 4; ++section)
    {
        // Set before show() so the page build uses it.
        rig.editor->fxSection = section;
        rig.show (EditorPage::fx);
        expectLayout (rig, EditorPage::fx);
        for (int s = 0; s < 4; ++s)
        {
            // Tiles sit at 22, 25, 28 and 31: the 22 shared entries, then a tile, knob and switch
            // per pedal.
            auto* tile = dynamic_cast<juce::TextButton*> (rig.editor->widgets[22 + (size_t) s * 3].get());
            ASSERT_NE (tile, nullptr);
            // Only the chosen section's tile is toggled on.
            EXPECT_EQ (tile->getToggleState(), s == section);
            // Both flags start true, so a call that leaves them untouched still fails the check
            // below.
            bool self = true, children = true;
            // JUCE writes both flags through these references.
            tile->getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self || children) << "the tiles only indicate";
            EXPECT_FALSE (tile->getWantsKeyboardFocus());
        }
    }
}

// The tabs and the Settings, Presets and Tone Prompt buttons are lit exactly on their own page.
TEST (PageLayout, TabsAndTogglesLightForTheirPage)
{
    PageRig rig;
    // Tab i is expected lit on page i, which holds for pages 0..5.
    const char* tabs[] = { "INPUT", "AMP", "CAB", "FX", "MOD", "OUTPUT" };
    for (int page = 0; page <= EditorPage::tonePrompt; ++page)
    {
        rig.show (page);
        // On pages past output, no tab may be lit.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (rig.button (tabs[i])->getToggleState(), page == i) << tabs[i] << " on page " << page;
        EXPECT_EQ (rig.button ("Settings")->getToggleState(), page == EditorPage::settings);
        EXPECT_EQ (rig.button ("Presets  >")->getToggleState(), page == EditorPage::presets);
        EXPECT_EQ (rig.button ("Tone Prompt")->getToggleState(), page == EditorPage::tonePrompt);
    }
}

// button() matches component names, which differ from the captions the layout table compares.
TEST (PageLayout, HeaderButtonsCarryNamesTooltipsAndColours)
{
    PageRig rig;
    rig.show (EditorPage::cab);
    // The header stepper is found by its name, not by its caption.
    auto* previous = rig.button ("Previous preset");
    ASSERT_NE (previous, nullptr);
    EXPECT_EQ (previous->getTooltip(), "Previous preset");
    EXPECT_EQ (rig.button ("Next preset")->getTooltip(), "Next preset");
    auto* favourite = rig.button ("Favorite preset");
    ASSERT_NE (favourite, nullptr);
    EXPECT_EQ (favourite->getProperties()["icon"].toString(), "favorite");
    // The favourite button's "on" colour.
    EXPECT_EQ (favourite->findColour (juce::TextButton::buttonOnColourId), fenwa::surface);
    EXPECT_EQ (rig.button ("Tap")->getTooltip(), "Tap at least three beats to set the internal tempo");
    EXPECT_EQ (rig.button ("Click")->getTooltip(),
               "Practice metronome: four beats, first beat accented. Follows BPM; not DAW bar position.");
    // The FX tab's text colour when toggled on.
    EXPECT_EQ (rig.button ("FX")->findColour (juce::TextButton::textColourOnId), fenwa::copper);

    // The CAB steppers are named after what they step.
    for (const char* name : { "Previous Cabinet", "Next Cabinet", "Previous Mic 1", "Next Mic 1", "Previous Mic 2", "Next Mic 2" })
    {
        // A null here means no button carries that name on the CAB page.
        auto* stepper = rig.button (name);
        ASSERT_NE (stepper, nullptr) << name;
        EXPECT_EQ (stepper->getTooltip(), name);
    }

    // The preset button is an editor member outside the widget list. It fills the header gap from
    // 514 to 944, between the button ending at 508 and the stepper at 949.
    EXPECT_EQ (rig.editor->presetButton.getBounds(), juce::Rectangle<int> (514, 22, 430, 48));
    // Marked with the "preset" property.
    EXPECT_TRUE ((bool) rig.editor->presetButton.getProperties()["preset"]);
    EXPECT_TRUE (rig.editor->presetButton.isVisible());
}

// Checks the knob size, accent and caption that the MOD page gives its controls, and that the FX
// page keeps its own.
TEST (PageLayout, ModPageRestylesItsKnobsOnly)
{
    PageRig rig;
    rig.show (EditorPage::mod);
    // The style expected on the MOD page for one parameter.
    struct Case
    {
        // Registry id, turned into the control's name through its label.
        const char* id;
        // Expected "diameter" property on the slider.
        float diameter;
        // Expected "coolAccent" flag.
        bool cool;
        // Null means the caption must be the label in capitals; "" means an empty caption.
        const char* caption;
    };
    // chorus.mix and mod.width have the larger diameter; only the mod.* controls on the right side
    // use the cool accent.
    const Case cases[] = { { "chorus.mix", 110, false, "CHORUS" }, { "chorus.enabled", 94, false, "" },
                           { "mod.tremRate", 94, false, "RATE" },  { "mod.tremDepth", 94, false, "DEPTH" },
                           { "mod.width", 110, true, nullptr },    { "mod.motion", 94, true, nullptr },
                           { "mod.shimmer", 94, true, nullptr },   { "mod.blend", 94, true, nullptr } };
    // Each case is checked against the control found by its label.
    for (const auto& c : cases)
    {
        // Controls are named by label, so the id goes through the registry first.
        auto* control = rig.widget<FenwaControl> (fenwa::registry()[(size_t) fenwa::indexOf (c.id)].label);
        ASSERT_NE (control, nullptr) << c.id;
        juce::Slider* slider = nullptr;
        juce::Label* caption = nullptr;
        // Keeps the first slider and the first label among the control's children.
        for (auto* child : control->getChildren())
        {
            if (slider == nullptr)
                slider = dynamic_cast<juce::Slider*> (child);
            if (caption == nullptr)
                caption = dynamic_cast<juce::Label*> (child);
        }
        // The switch is checked for its caption only.
        if (juce::String (c.id) != "chorus.enabled") // the chorus switch shows no knob
        {
            // Any other case without a slider stops the test here.
            ASSERT_NE (slider, nullptr) << c.id;
            EXPECT_FLOAT_EQ ((float) slider->getProperties()["diameter"], c.diameter) << c.id;
            EXPECT_EQ ((bool) slider->getProperties()["coolAccent"], c.cool) << c.id;
        }
        // Every case has a caption label.
        ASSERT_NE (caption, nullptr) << c.id;
        // Null means the label in capitals.
        if (c.caption != nullptr)
            EXPECT_EQ (caption->getText(), c.caption) << c.id;
        else
            EXPECT_EQ (caption->getText(), fenwa::registry()[(size_t) fenwa::indexOf (c.id)].label.toUpperCase()) << c.id;
    }

    // Elsewhere the same parameters keep their own captions and styles.
    rig.show (EditorPage::fx);
    // The first control named "Mix" in creation order; its sliders must carry no diameter.
    auto* chorusMix = rig.widget<FenwaControl> ("Mix");
    ASSERT_NE (chorusMix, nullptr);
    for (auto* child : chorusMix->getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            EXPECT_FALSE (slider->getProperties().contains ("diameter"));
}

// A page build must leave parameters and the prompt text as they were.
TEST (PageLayout, BuildingAPageWritesNoParameter)
{
    PageRig rig;
    // Values away from their defaults, so a build that resets one shows up.
    rig.processor.setValue (fenwa::param::engineQuality, 2.0f);
    rig.processor.setValue (fenwa::param::tempoSource, 1.0f);
    rig.processor.setValue (fenwa::param::engineOversampling, 3.0f);
    // A prompt the Tone Prompt page must leave unchanged.
    rig.processor.promptText = "glassy clean";
    // Lets any queued writes land before the snapshot.
    PageRig::settle();
    const auto before = rig.processor.values();
    // Pages in mixed order, with page 5 both first and last, so rebuilding a page already built is
    // covered too.
    for (int page : { 5, 7, 0, 1, 2, 3, 4, 6, 8, 5 })
    {
        // Each page is built over the previous one.
        rig.show (page);
        // A second settle, so writes queued by the build are counted too.
        PageRig::settle();
        // The values snapshot must be identical.
        EXPECT_EQ (rig.processor.values(), before) << "after building page " << page;
    }
    // Building the Tone Prompt page must not change the stored prompt.
    EXPECT_EQ (rig.processor.promptText, "glassy clean");
}

// Playlist rows grow from the library, and only the Artist Presets view has an import button.
TEST (PageLayout, PlaylistsAndArtistImportFollowTheLibrary)
{
    PageRig rig;
    // Starts from an empty playlist array.
    rig.processor.playlists = juce::var (juce::Array<juce::var>());
    // Eight playlists, named "List 0" to "List 7".
    for (int i = 0; i < 8; ++i)
    {
        // The var holding this object shares ownership of it through JUCE's reference count.
        auto* list = new juce::DynamicObject();
        // The sidebar row is captioned with this name.
        list->setProperty ("name", "List " + juce::String (i));
        // An empty list of preset ids.
        list->setProperty ("ids", juce::var (juce::Array<juce::var>()));
        // Appended to the processor's playlist array.
        rig.processor.playlists.append (juce::var (list));
    }
    // Selects the eighth playlist, whose row must then be lit.
    rig.editor->libraryView = "playlist:7";
    // The presets page is built with the playlist view.
    rig.show (EditorPage::presets);
    // A null here means no row was built for the last playlist.
    auto* last = rig.button ("List 7");
    ASSERT_NE (last, nullptr);
    // 538 + 25 × 7 = 713.
    EXPECT_EQ (last->getBounds(), juce::Rectangle<int> (18, 713, 192, 25));
    // Rows use the sidebar chrome.
    EXPECT_EQ (last->getProperties()["chrome"].toString(), "sidebar");
    // The selected playlist's row is lit.
    EXPECT_TRUE (last->getToggleState());
    // A playlist view has no import button.
    EXPECT_EQ (rig.button ("Import Preset"), nullptr);

    // Switching the view to Artist Presets.
    rig.editor->libraryView = "Artist Presets";
    // The page is rebuilt with the new view.
    rig.show (EditorPage::presets);
    // An import button appears for this view.
    auto* import = rig.button ("Import Preset");
    // A null here means no import button was built.
    ASSERT_NE (import, nullptr);
    // Placed to the right of the subtitle, which starts at x 258.
    EXPECT_EQ (import->getBounds(), juce::Rectangle<int> (900, 188, 244, 40));
    // The Artist Presets collection button is lit.
    EXPECT_TRUE (rig.button ("Artist Presets")->getToggleState());

    // On the Tone Prompt page no collection is highlighted and there is no import.
    rig.show (EditorPage::tonePrompt);
    // The sidebar on this page lights no collection.
    EXPECT_FALSE (rig.button ("Artist Presets")->getToggleState());
    // No import button on the Tone Prompt page.
    EXPECT_EQ (rig.button ("Import Preset"), nullptr);
}

// Checks the editor's member widgets as each page places or hides them.
TEST (PageLayout, PersistentWidgetsArePlacedPerPage)
{
    // The same rig is used for all three pages.
    PageRig rig;
    // Short name for the editor.
    auto& e = *rig.editor;
    // Shown first so the preset list is placed for that page.
    rig.show (EditorPage::presets);
    // The preset list is shown on the presets page.
    EXPECT_TRUE (e.presetList.isVisible());
    // The list's bounds on the presets page.
    EXPECT_EQ (e.presetList.getBounds(), juce::Rectangle<int> (248, 330, 906, 432));
    // Row height on the presets page.
    EXPECT_EQ (e.presetList.getRowHeight(), 36);
    // The description editor on this page.
    EXPECT_EQ (e.descriptionEditor.getBounds(), juce::Rectangle<int> (735, 129, 420, 48));
    // Single line on this page.
    EXPECT_FALSE (e.descriptionEditor.isMultiLine());
    // The load button's bounds.
    EXPECT_EQ (e.loadButton.getBounds(), juce::Rectangle<int> (1190, 756, 370, 40));
    // The find button is hidden on this page.
    EXPECT_FALSE (e.findButton.isVisible());
    // The collection box is hidden on this page.
    EXPECT_FALSE (e.collectionBox.isVisible());

    // Set before the page is shown, so the description editor is filled from it.
    rig.processor.promptText = "warm";
    // The Tone Prompt page reuses the same members.
    rig.show (EditorPage::tonePrompt);
    // The same list, moved to the suggestions column.
    EXPECT_EQ (e.presetList.getBounds(), juce::Rectangle<int> (1090, 270, 478, 440));
    // Taller rows on this page.
    EXPECT_EQ (e.presetList.getRowHeight(), 88);
    // The editor turns multi-line here.
    EXPECT_TRUE (e.descriptionEditor.isMultiLine());
    // Return does not add a line.
    EXPECT_FALSE (e.descriptionEditor.getReturnKeyStartsNewLine());
    // Filled from promptText.
    EXPECT_EQ (e.descriptionEditor.getText(), "warm");
    // The find button is shown on this page.
    EXPECT_TRUE (e.findButton.isVisible());
    // The find button's bounds.
    EXPECT_EQ (e.findButton.getBounds(), juce::Rectangle<int> (840, 538, 204, 46));
    // The left figure is the four characters of "warm".
    EXPECT_EQ (e.countLabel.getText(), "4 / 500");
    // Placed left of Clear, which starts at x 683.
    EXPECT_EQ (e.collectionBox.getBounds(), juce::Rectangle<int> (425, 541, 235, 40));
    // The build's hint, then the stored description is scheduled for a search.
    EXPECT_EQ (e.statusLabel.getText(), "Listening to your description...");

    // An editing page must hide every library member.
    rig.show (EditorPage::amp);
    // All seven members shared by the library pages.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &e.presetList, &e.descriptionEditor, &e.statusLabel,
                                                                         &e.findButton, &e.loadButton, &e.countLabel,
                                                                         &e.collectionBox })
        EXPECT_FALSE (c->isVisible()) << c->getName();
}

// Icons go with a button's role, never with its text: a preset or a playlist may be named like an
// icon button and still shows its name.
TEST (PageLayout, PresetAndPlaylistNamesAreDrawnAsTextWhateverTheyAre)
{
    // Names that clash with icon-button texts must still be drawn as text in the header and the
    // playlist rows.
    PageRig rig;
    auto& e = *rig.editor;
    // Texts that icon buttons in the editor also carry.
    const juce::String names[] { "Settings", "Advanced", "Tap", "<", ">", heart };
    // Expected dot colours, cycled by row index, so row i uses dots[i % 4].
    const juce::Colour dots[] { juce::Colour (0xFFD95045), juce::Colour (0xFFBD6823), juce::Colour (0xFFDDA72C),
                                juce::Colour (0xFF547DA7) };
    // Starts from an empty playlist array.
    rig.processor.playlists = juce::var (juce::Array<juce::var>());
    // One playlist per name.
    for (const auto& name : names)
    {
        // The var takes shared ownership of the object.
        auto* list = new juce::DynamicObject();
        // The row's caption.
        list->setProperty ("name", name);
        // An empty list of preset ids.
        list->setProperty ("ids", juce::var (juce::Array<juce::var>()));
        // Appended to the processor's playlist array.
        rig.processor.playlists.append (juce::var (list));
    }
    // Builds the sidebar rows from these playlists.
    rig.show (EditorPage::presets);

    // Scale 1, so image pixels match the component's local coordinates.
    const auto image = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); };
    // Counts pixels inside area that are mostly opaque (alpha over 128) and dark (brightness under
    // 0.7). The area must lie inside the image.
    const auto darkPixels = [] (const juce::Image& picture, juce::Rectangle<int> area) {
        // Dark pixels found so far.
        int count = 0;
        // Rows of area from top to bottom.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto c = picture.getPixelAt (x, y); c.getAlpha() > 128 && c.getBrightness() < 0.7f)
                    ++count;
        // The number of dark pixels in area.
        return count;
    };
    // Walks a's extent only, so both images must be the same size.
    const auto sameImages = [] (const juce::Image& a, const juce::Image& b) {
        // Every pixel of a.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        // No differing pixel was found.
        return true;
    };

    // One pass per name; row i is that name's playlist.
    for (int i = 0; i < (int) std::size (names); ++i)
    {
        // Failures below name the case.
        SCOPED_TRACE (names[i].toStdString());
        {
            // presetName is written while holding the processor's libraryMutex.
            const std::lock_guard<std::mutex> lock (rig.processor.libraryMutex);
            // The header should follow this name.
            rig.processor.presetName = names[i];
        }
        // Up to 20 settles of 30 ms each, stopping once the header shows the name.
        for (int tick = 0; tick < 20 && e.presetButton.getButtonText() != names[i]; ++tick)
            rig.settle();
        // The header must carry the name before its pixels are checked.
        ASSERT_EQ (e.presetButton.getButtonText(), names[i]);

        // The header shows the name and the drop-down chevron beside it.
        const auto header = image (e.presetButton);
        // The header image size.
        const int w = header.getWidth(), h = header.getHeight();
        // The text area runs from x 18 to 32 px short of the right edge; for a 430 px button, x 18
        // to 398.
        EXPECT_GT (darkPixels (header, { 18, 0, w - 50, h }), 4) << "name";
        // The chevron box is 12 px wide, ending 16 px from the right, in the middle fifth: for h =
        // 48, y 19, 10 px tall.
        EXPECT_GT (darkPixels (header, { w - 28, h * 2 / 5, 12, h / 5 + 1 }), 3) << "chevron";

        // The playlist row shows its coloured dot, and its name after it.
        juce::TextButton* row = nullptr;
        // Rows are found by their bounds, since their texts clash with other buttons.
        for (auto& widget : e.widgets)
            if (auto* b = dynamic_cast<juce::TextButton*> (widget.get());
                b != nullptr && b->getBounds() == juce::Rectangle<int> (18, 538 + 25 * i, 192, 25))
                row = b;
        // A null here means no row has these bounds.
        ASSERT_NE (row, nullptr);
        // The row carries the playlist name.
        EXPECT_EQ (row->getButtonText(), names[i]);
        // The row as drawn with the name.
        const auto before = image (*row);
        // A pixel inside the row's local image where the dot is drawn.
        const auto dot = before.getPixelAt (22, 12);
        // The summed channel difference from the expected colour must be at most 12.
        EXPECT_LE (std::abs (dot.getRed() - dots[i % 4].getRed()) + std::abs (dot.getGreen() - dots[i % 4].getGreen())
                       + std::abs (dot.getBlue() - dots[i % 4].getBlue()),
                   12)
            << dot.toDisplayString (true);
        // If the text is drawn, changing it must change the picture.
        row->setButtonText ("Riffs");
        // The picture must change with the text.
        EXPECT_FALSE (sameImages (before, image (*row))) << "the text is drawn";
    }

    // The header's own icon buttons draw their icons whatever their text.
    for (const char* name : { "Settings", "Previous preset", "Next preset", "Tap", "Favorite preset" })
    {
        // Failures name the button.
        SCOPED_TRACE (name);
        // Looked up by component name.
        auto* button = rig.button (name);
        // A null here means no header button has that name.
        ASSERT_NE (button, nullptr);
        // The button as drawn before its text changes.
        const auto icon = image (*button);
        // Changing the text must not change an icon button.
        button->setButtonText ("Riffs");
        // The picture must be pixel-identical.
        EXPECT_TRUE (sameImages (icon, image (*button)));
    }
    // Advanced exists only on the editing pages, so one of them is shown first.
    rig.show (EditorPage::amp);
    // The Advanced button is found by name.
    auto* advanced = rig.button ("Advanced");
    // A null here means no Advanced button was built.
    ASSERT_NE (advanced, nullptr);
    // The Advanced button as drawn.
    const auto mixer = image (*advanced);
    // Its text changes.
    advanced->setButtonText ("Riffs");
    // The Advanced button must draw the same whatever its text.
    EXPECT_TRUE (sameImages (mixer, image (*advanced)));
}
