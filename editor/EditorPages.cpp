/*
 * Builds each editor page out of owned widgets. Constant tables of Entry rows give controls by
 * registry id and labels by text, each with its bounds, and addEntries hands them to addControl or
 * addLabel; addButton styles buttons by their caption and position. build() destroys the previous
 * page's widgets, hides the shared members, adds the header and footer, calls the page's add
 * function, then brings open cards back to the front and lays everything out. A button callback
 * that changes the page or rebuilds would destroy its own button, so it defers that work through
 * later().
 */
#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
#include "editor/CommercePanel.h"
#include "editor/FenwaControl.h"
#include "editor/TitleFont.h"
#include "editor/TunerPanel.h"

#include <algorithm>

namespace
{
// Caption of the favourite button; addButton recognises that button by comparing its text with
// this one-character string.
const juce::String heart = juce::String::charToString ((juce::juce_wchar) 0x2661);

// Chooses the path in addEntries: control and compactControl go to addControl, the latter with
// compact set; label and centredLabel go to addLabel, and centredLabel is then centred.
enum class Make
{
    control,
    compactControl,
    label,
    centredLabel
};

// One widget of a page that needs no handler: a registry control by id, or a label by text.
struct Entry
{
    Make make;
    // A parameter id for the control kinds, UTF-8 label text for the label kinds.
    const char* text;
    // Bounds in the editor's layout coordinates, not in window pixels.
    int x, y, w, h;
    // Read only for labels; 38 or more selects the title font in addLabel.
    float fontSize = 0.0f;
};

// Controls whose id fenwa::indexOf does not find are left out without notice, so a renamed
// parameter just disappears from the page.
constexpr Entry inputPage[] = {
    { Make::control, "input.trim", 35, 600, 175, 194 },
    { Make::control, "gate.enabled", 230, 599, 180, 70 },
    { Make::control, "gate.threshold", 244, 665, 150, 135 },
    { Make::control, "input.impedance", 460, 610, 180, 180 },
    { Make::control, "input.mode", 685, 633, 222, 115 },
    { Make::control, "input.lowcut", 965, 610, 164, 180 },
    { Make::control, "input.phase", 1160, 605, 160, 85 },
    { Make::control, "input.mono", 1160, 700, 160, 85 },
    { Make::label, "RAW INPUT", 1380, 610, 180, 30, 18.0f },
};

constexpr Entry ampPage[] = {
    { Make::control, "amp.gain", 40, 618, 140, 180 },
    { Make::control, "amp.bass", 202, 618, 140, 180 },
    { Make::control, "amp.middle", 364, 618, 140, 180 },
    { Make::control, "amp.treble", 526, 618, 140, 180 },
    { Make::control, "amp.presence", 688, 618, 140, 180 },
    { Make::control, "amp.master", 850, 606, 156, 192 },
    { Make::control, "amp.channel", 1036, 618, 190, 90 },
    { Make::control, "amp.blend", 1245, 618, 140, 180 },
    { Make::control, "amp.level", 1430, 618, 140, 180 },
    { Make::control, "amp.enabled", 1078, 720, 100, 65 },
};

// The three choice controls here each get a pair of stepper buttons from cabSteppers, placed at
// their sides.
constexpr Entry cabCards[] = {
    { Make::control, "cab.model", 80, 190, 208, 82 },
    { Make::label, "PROCEDURAL VOICING\n\nCabinet, microphone and position shape the tone. Original IR recordings pending.",
      72, 284, 230, 146, 16.0f },
    { Make::control, "cab.mic1", 1334, 190, 208, 82 },
    { Make::control, "cab.mic2", 1334, 367, 208, 82 },
};

// The CAB page's choice steppers: parameter, step, and where the button sits.
struct Stepper
{
    // index is a parameter index passed to stepParameter together with step, which is -1 or +1; x
    // and y place a 28 by 44 button.
    int index, step, x, y;
};

// A negative step gives a "<" button and a positive one a ">" button, each named after the
// parameter's registry label.
constexpr Stepper cabSteppers[] = {
    { fenwa::param::cabModel, -1, 51, 223 },  { fenwa::param::cabModel, +1, 290, 223 },
    { fenwa::param::cabMic1, -1, 1305, 223 }, { fenwa::param::cabMic1, +1, 1544, 223 },
    { fenwa::param::cabMic2, -1, 1305, 400 }, { fenwa::param::cabMic2, +1, 1544, 400 },
};

constexpr Entry cabNotes[] = {
    { Make::label, "Mic voicing and off-axis colour", 1320, 289, 235, 32, 14.0f },
    { Make::label, "Blend both microphones in Advanced", 1320, 466, 235, 32, 13.0f },
};

// Placed by addCabPage at x = 35 + 194 * i, so the last of the eight starts at 1393.
constexpr const char* cabRow[] = { "cab.position1", "cab.position2", "cab.room", "cab.roomSize",
                                   "cab.lowcut",    "cab.highcut",   "cab.level", "cab.mix" };

// The FX page: one pedal per section, and the knob row of the section picked in the box.
struct Pedal
{
    const char* caption;
    // Left edge of the 240-wide section tile, which sits at y 365.
    int tileX;
    // Id of the compact knob shown above the tile, placed at knobX.
    const char* knob;
    int knobX;
    // Id of the compact switch below the tile, placed at switchX.
    const char* enable;
    int switchX;
};

// Index s here is the section number: fxSection s lights tile s and picks row s of fxKnobIds and
// fxSectionCaptions.
constexpr Pedal pedals[] = {
    { "GATE", 198, "gate.threshold", 264, "gate.enabled", 260 },
    { "CHORUS", 516, "chorus.mix", 586, "chorus.enabled", 582 },
    { "DELAY", 834, "delay.mix", 908, "delay.enabled", 904 },
    { "REVERB", 1152, "reverb.mix", 1230, "reverb.enabled", 1226 },
};

// Five knobs per section, laid out at x = 330 + 245 * k; the chorus row, for example, puts
// chorus.depth at 575.
constexpr const char* fxKnobIds[4][5] = {
    { "gate.threshold", "gate.attack", "gate.hold", "gate.release", "gate.range" },
    { "chorus.rate", "chorus.depth", "chorus.mix", "chorus.lowcut", "chorus.highcut" },
    { "delay.time", "delay.feedback", "delay.mix", "delay.lowcut", "delay.highcut" },
    { "reverb.type", "reverb.decay", "reverb.predelay", "reverb.mix", "reverb.highcut" },
};

// One caption per section, indexed by the clamped section in addFxPage.
constexpr const char* fxSectionCaptions[] = {
    "A quieter signal.\nLet each note breathe.",
    "Dreamy movement\nand dimension.",
    "Rhythmic echoes\nthat follow your playing.",
    "Space and depth.\nLet your notes linger.",
};

// Every control added here also receives a knob style in addControl, because the page is MOD when
// these are built.
constexpr Entry modPage[] = {
    { Make::centredLabel, "M O D U L A T I O N   &   M O V E M E N T", 380, 128, 840, 42, 21.0f },
    { Make::centredLabel, "L I F E   I N   E V E R Y   N O T E", 460, 173, 680, 26, 15.0f },
    { Make::control, "chorus.mix", 70, 195, 184, 184 },
    { Make::control, "chorus.enabled", 112, 355, 125, 81 },
    { Make::centredLabel, "T R E M O L O", 60, 514, 255, 32, 17.0f },
    { Make::control, "mod.tremRate", 32, 560, 150, 184 },
    { Make::control, "mod.tremDepth", 185, 560, 150, 184 },
    { Make::control, "mod.width", 1345, 190, 190, 185 },
    { Make::control, "mod.motion", 1280, 420, 142, 170 },
    { Make::control, "mod.shimmer", 1430, 420, 142, 170 },
    { Make::control, "mod.blend", 1360, 620, 160, 174 },
};

// Knob styles of the MOD page's round layout; the chorus and tremolo controls there get short captions.
struct ModKnob
{
    // Registry index compared with each control's index in addControl.
    int index;
    // Knob diameter; controls of the MOD page that have no entry get 94.
    float diameter;
    // An empty string blanks the label, as for the chorus switch.
    const char* caption; // nullptr: keep the registry caption
};

// addControl scans the whole table without stopping, so with two entries for one index the later
// one would win.
constexpr ModKnob modKnobs[] = {
    { fenwa::param::chorusMix, 110.0f, "CHORUS" },   { fenwa::param::chorusEnabled, 94.0f, "" },
    { fenwa::param::modTremRate, 94.0f, "RATE" },    { fenwa::param::modTremDepth, 94.0f, "DEPTH" },
    { fenwa::param::modWidth, 110.0f, nullptr },
};

// OUTPUT page; output.level is the large control above the row of six.
constexpr Entry outputRow[] = {
    { Make::control, "output.level", 692, 236, 220, 244 },
    { Make::control, "output.width", 35, 575, 175, 146 },
    { Make::control, "output.mix", 251, 575, 175, 146 },
    { Make::control, "output.mono", 467, 575, 175, 146 },
    { Make::control, "output.phase", 683, 575, 175, 146 },
    { Make::control, "output.limiter", 899, 575, 175, 146 },
    { Make::control, "output.ceiling", 1115, 575, 175, 146 },
    { Make::control, "output.routing", 185, 733, 260, 80 },
    { Make::control, "engine.quality", 745, 733, 270, 80 },
    { Make::control, "output.dither", 1280, 733, 270, 80 },
    { Make::label, "OUTPUT", 1380, 577, 150, 30, 18.0f },
};

// The library sidebar's collections, in screen order (the collection numbers of the browser skip 1).
constexpr struct
{
    // Also the libraryView value the button sets, and the value compared to light it.
    const char* caption;
    // Top of the 192 by 43 button at x 18.
    int y;
} sidebarCollections[] = {
    { "Presets", 120 }, { "Sound Banks", 174 }, { "Favorites", 228 },
    { "My Presets", 383 }, { "Artist Presets", 329 }, { "Recently Used", 437 },
};

// Filter buttons at x = 252 + 129 * k; a click stores the caption in categoryFilter.
constexpr const char* categories[] = { "All", "Clean", "Crunch", "Drive", "Lead", "Ambient", "Experimental" };
// Toggle chips at x = 267 + 112 * k on the Tone Prompt page; each caption is also stored in the
// button's "chip" property.
constexpr const char* suggestionChips[] = { "Clean", "Ambient", "Lead", "Warm", "Indie", "Wide", "Expressive" };

constexpr struct
{
    const char* caption;
    // Text handed to useExample when the example is clicked.
    const char* description;
    // Left edge and width of the 55-high button at y 710.
    int x, w;
} examples[] = {
    { "Chords that stay clear",
      "I want to hear each note in a chord, with just a little room around the guitar and no delay.", 269, 360 },
    { "Notes that keep singing", "Let the notes sing and hang, with a cloud of sound around the guitar.", 660, 382 },
};

// The settings page is labels plus a few compact controls; addSettingsPage inserts the live sample
// rate, the latency and the scale buttons between these tables.
constexpr Entry settingsHeadings[] = {
    { Make::label, "S E T T I N G S", 96, 132, 780, 52, 30.0f },
    { Make::label, "Make Fenwa feel at home in your studio.", 97, 186, 980, 32, 20.0f },
    { Make::label, "Ostrel Fenwa 0.2.0", 96, 794, 1400, 22, 12.0f },
    { Make::label, "A U D I O", 100, 269, 540, 34, 23.0f },
    { Make::label, "Your session's audio connection", 100, 308, 600, 28, 17.0f },
    { Make::label, "Sample rate", 100, 361, 245, 38, 18.0f },
};

constexpr Entry settingsAppearance[] = {
    { Make::label, "Device setup: host audio preferences.\nStandalone: Options > Audio/MIDI Settings.", 100, 470, 614, 49, 16.0f },
    { Make::label, "A P P E A R A N C E", 848, 269, 620, 34, 23.0f },
    { Make::label, "Materials and proportions", 848, 308, 620, 28, 17.0f },
    { Make::label, "Amplifier finish", 848, 361, 220, 40, 18.0f },
    { Make::compactControl, "visual.ampVariant", 1072, 356, 422, 50 },
    { Make::label, "Interface scale", 848, 431, 220, 40, 18.0f },
};

constexpr struct
{
    const char* caption;
    // Factor passed to setWindowScale; x places the 126-wide button.
    float scale;
    int x;
} interfaceScales[] = { { "80%", 0.8f, 1076 }, { "100%", 1.0f, 1218 }, { "125%", 1.25f, 1360 } };

constexpr Entry settingsProcessing[] = {
    { Make::label, "Finishes are recalled with your preset.", 848, 486, 625, 28, 16.0f },
    { Make::label, "P R O C E S S I N G", 100, 573, 540, 34, 23.0f },
    { Make::label, "Quality", 100, 631, 240, 40, 18.0f },
    { Make::compactControl, "engine.quality", 350, 626, 350, 50 },
    { Make::label, "Oversampling", 100, 692, 240, 40, 18.0f },
    { Make::compactControl, "engine.oversampling", 350, 687, 350, 50 },
    { Make::label, "U P D A T E S", 848, 573, 620, 34, 23.0f },
    { Make::label, "New versions, release notes and your licence.", 848, 612, 620, 28, 17.0f },
};

// Pages whose value lies between input and output, inclusive, count as engine pages and get the
// Advanced button in build().
bool isEnginePage (int page)
{
    return page >= EditorPage::input && page <= EditorPage::output;
}

// The control's caption is its only direct child label.
juce::Label* captionOf (juce::Component& control)
{
    // Returns the first Label child found, or nullptr if there is none; addControl uses it to swap
    // captions on the MOD page.
    for (auto* child : control.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
} // namespace

// Accepts any table that a range-for can walk as Entry. For a centred label it fetches the new
// label with lastWidget, which is right because addLabel always appends exactly one widget.
template <typename Table>
void FenwaEditor::addEntries (const Table& table)
{
    for (const Entry& entry : table)
    {
        const juce::Rectangle<int> bounds (entry.x, entry.y, entry.w, entry.h);
        if (entry.make == Make::control || entry.make == Make::compactControl)
        {
            addControl (entry.text, bounds, entry.make == Make::compactControl);
            continue;
        }
        addLabel (juce::String::fromUTF8 (entry.text), bounds, entry.fontSize);
        if (entry.make == Make::centredLabel)
            static_cast<juce::Label*> (lastWidget())->setJustificationType (juce::Justification::centred);
    }
}

// Null before anything is added. addControl appends nothing for an unknown id, so lastWidget is
// only meaningful straight after addButton or addLabel, which always append.
juce::Component* FenwaEditor::lastWidget() const
{
    return widgets.empty() ? nullptr : widgets.back().get();
}

// Creates a TextButton owned by widgets and shown in content. With Caption::own the caption text
// picks icon and chrome properties for the look; a Caption::user caption, such as a playlist name,
// is shown without that matching.
void FenwaEditor::addButton (juce::String text, juce::Rectangle<int> bounds, std::function<void()> onClick, bool on,
                             Caption caption)
{
    auto button = std::make_unique<juce::TextButton> (text);
    button->setButtonText (text);
    button->setTooltip (text);
    auto& buttonProperties = button->getProperties();
    const bool own = caption == Caption::own;

    // The look draws these as icons, by the "icon" property rather than by their text.
    if (own && (text == "Settings" || text == "Advanced"))
        buttonProperties.set ("icon", text.toLowerCase());
    // These captions become preset navigation with a name and tooltip; callers that reuse them for
    // other steppers rename the button afterwards, as addCabPage does.
    if (own && (text == "<" || text == ">"))
    {
        buttonProperties.set ("chrome", "nav");
        buttonProperties.set ("icon", text == "<" ? "previous" : "next");
        button->setName (text == "<" ? "Previous preset" : "Next preset");
        button->setTooltip (button->getName());
    }
    if (own && text == "Tap")
    {
        buttonProperties.set ("icon", "tap");
        button->setTooltip ("Tap at least three beats to set the internal tempo");
    }
    // The caller's toggle value is replaced by currentPresetIsFavorite(), so each rebuild shows
    // the current preset's state.
    if (own && text == heart)
    {
        buttonProperties.set ("icon", "favorite");
        buttonProperties.set ("chrome", "nav");
        button->setName ("Favorite preset");
        button->setTooltip ("Add or remove the current preset from Favorites");
        button->setColour (juce::TextButton::buttonOnColourId, fenwa::surface);
        on = currentPresetIsFavorite();
    }

    const int x = bounds.getX(), y = bounds.getY();
    const bool library = page == EditorPage::presets || page == EditorPage::tonePrompt;
    // Chrome by position: on a library page a button at x 18 above y 740 is sidebar, anything
    // below y 820 is footer, and anything above y 80 from x 1040 is nav. For example Settings at
    // (1495, 25) becomes nav, and Tap at (500, 834) becomes footer. The first matching rule wins.
    const char* chrome = (library && x == 18 && y < 740) ? "sidebar"
                         : y > 820                      ? "footer"
                         : (y < 80 && x >= 1040)        ? "nav"
                                                        : nullptr;
    if (chrome != nullptr)
    {
        buttonProperties.set ("chrome", chrome);
        button->setColour (juce::TextButton::textColourOnId, fenwa::copper);
    }
    // addFxPage puts its section tiles at exactly y 365, which is how they are recognised here.
    if (page == EditorPage::fx && y == 365)
    {
        buttonProperties.set ("chrome", "pedal");
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFE6C697));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFD998));
    }

    button->setBounds (bounds);
    button->onClick = std::move (onClick);
    // dontSendNotification sets the state without triggering onClick.
    button->setToggleState (on, juce::dontSendNotification);
    content.addAndMakeVisible (*button);
    widgets.push_back (std::move (button));
}

// Sizes from 38 up use the title font: the 40-point collection title and the 44-point Tone Prompt
// heading do, the 13-point column headings do not.
void FenwaEditor::addLabel (juce::String text, juce::Rectangle<int> bounds, float fontSize)
{
    auto label = std::make_unique<juce::Label>();
    label->setText (text, juce::dontSendNotification);
    label->setFont (fontSize >= 38.0f ? fenwa::titleFont (fontSize) : fenwa::font (fontSize));
    label->setBounds (bounds);
    content.addAndMakeVisible (*label);
    widgets.push_back (std::move (label));
}

// Resolves the id to a registry index and adds nothing when it is negative.
void FenwaEditor::addControl (const char* parameterId, juce::Rectangle<int> bounds, bool compact)
{
    const int index = fenwa::indexOf (parameterId);
    if (index < 0)
        return;

    auto control = std::make_unique<FenwaControl> (processorRef, index, compact);
    // On the MOD page every control gets a knob style: modKnobs supplies diameter and caption when
    // the index is listed, otherwise 94 and the registry caption. Indices from modWidth to
    // modBlend get the cool flag, a range test that depends on those parameters being contiguous
    // in fenwa::param.
    if (page == EditorPage::mod)
    {
        const bool cool = index >= fenwa::param::modWidth && index <= fenwa::param::modBlend;
        float diameter = 94.0f;
        const char* caption = nullptr;
        for (const auto& knob : modKnobs)
            if (knob.index == index)
            {
                diameter = knob.diameter;
                caption = knob.caption;
            }
        control->setKnobStyle (diameter, cool);
        if (caption != nullptr)
            if (auto* label = captionOf (*control))
                label->setText (caption, juce::dontSendNotification);
    }
    control->setBounds (bounds);
    content.addAndMakeVisible (*control);
    widgets.push_back (std::move (control));
}

void FenwaEditor::build()
{
    // Any advanced view is dropped with the old page.
    advanced.reset();
    // Popping from the back destroys widgets in reverse order of creation, each leaving content as
    // it is destroyed.
    while (! widgets.empty())
        widgets.pop_back();
    shownButtonStates.reset();

    // Shared member widgets survive rebuilds; they are hidden here, and only the library and Tone
    // Prompt pages show them again.
    collectionBox.setVisible (false);
    countLabel.setVisible (false);
    descriptionEditor.setVisible (false);
    descriptionEditor.setIndents (16, 12);
    presetList.setVisible (false);
    statusLabel.setVisible (false);
    findButton.setVisible (false);
    loadButton.setVisible (false);

    // The preset button also survives rebuilds and is re-added and re-placed every time.
    content.addAndMakeVisible (presetButton);
    presetButton.setBounds (514, 22, 430, 48);
    presetButton.getProperties().set ("preset", true);

    addHeaderAndFooter();

    switch (page)
    {
        case EditorPage::input: addInputPage(); break;
        case EditorPage::amp: addAmpPage(); break;
        case EditorPage::cab: addCabPage(); break;
        case EditorPage::fx: addFxPage(); break;
        case EditorPage::mod: addModPage(); break;
        case EditorPage::output: addOutputPage(); break;
        case EditorPage::presets: addLibrarySidebar(); addPresetsPage(); break;
        case EditorPage::tonePrompt: addLibrarySidebar(); addTonePromptPage(); break;
        case EditorPage::settings: addSettingsPage(); break;
        default: break;
    }

    // Added after the page widgets, so it is the last widget on engine pages.
    if (isEnginePage (page))
        addButton ("Advanced", { 378, 25, 44, 44 }, [this] { toggleAdvanced(); }, false);

    // Open cards stay in front of the new page's widgets, in the order they had among themselves.
    juce::Component* cards[] = { tuner.get(), commercePanel.get() };
    // Sorting by current child index keeps their stacking: calling toFront in ascending order
    // leaves the formerly topmost card on top again. A card that is not a child of content sorts
    // first, since its index is -1.
    std::sort (std::begin (cards), std::end (cards), [this] (auto* a, auto* b) {
        return content.getIndexOfChildComponent (a) < content.getIndexOfChildComponent (b);
    });
    for (auto* card : cards)
        if (card != nullptr && card->isVisible())
            card->toFront (false);

    // Tells every child of content about a look-and-feel change so the new widgets are restyled
    // together, then lays them out for the current size.
    content.sendLookAndFeelChange();
    resized();
}

// Adds the header and footer widgets shared by all pages; the preset button between the arrows is
// placed in build().
void FenwaEditor::addHeaderAndFooter()
{
    // Buttons that change the page destroy themselves in the rebuild, so they change it afterwards.
    addButton ("<", { 433, 27, 32, 38 }, [this] { previousPreset(); }, false);
    addButton (">", { 949, 27, 32, 38 }, [this] { nextPreset(); }, false);
    addLabel ("BYPASS", { 333, 839, 64, 35 }, 12.0f);
    addControl ("global.bypass", { 392, 833, 82, 48 }, true);

    static const char* const tabs[] = { "INPUT", "AMP", "CAB", "FX", "MOD", "OUTPUT" };
    // Tab i calls show(i), so the tab order must follow the EditorPage values 0 to 5; a tab is lit
    // when page equals its i.
    for (int i = 0; i < 6; ++i)
        addButton (tabs[i], { 1045 + 71 * i, 25, 68, 44 },
                   [this, i] { later ([i] (FenwaEditor& editor) { editor.show (i); }); }, page == i);

    addButton ("Settings", { 1495, 25, 88, 42 },
               [this] { later ([] (FenwaEditor& editor) { editor.togglePage (EditorPage::settings); }); },
               page == EditorPage::settings);
    addLabel ("INPUT", { 40, 838, 64, 38 }, 13.0f);
    addControl ("input.mode", { 107, 833, 218, 48 }, true);
    addControl ("tempo.bpm", { 646, 833, 130, 48 }, true);
    addControl ("tempo.source", { 792, 833, 132, 48 }, true);
    // The metronome button's state is read from the processor's atomic flag at each rebuild.
    addButton ("Click", { 930, 838, 48, 36 }, [this] { toggleMetronome(); }, processorRef.metronomeOn.load());
    static_cast<juce::TextButton*> (lastWidget())
        ->setTooltip ("Practice metronome: four beats, first beat accented. Follows BPM; not DAW bar position.");
    addButton ("Save", { 987, 27, 49, 38 }, [this] { saveCurrentSound(); }, false);
    addButton (heart, { 473, 27, 35, 38 }, [this] { toggleFavourite(); }, false);
    addButton ("Tone Prompt", { 1145, 834, 170, 44 },
               [this] { later ([] (FenwaEditor& editor) { editor.show (EditorPage::tonePrompt); }); },
               page == EditorPage::tonePrompt);
    addButton ("Presets  >", { 1364, 834, 194, 44 },
               [this] { later ([] (FenwaEditor& editor) { editor.togglePage (EditorPage::presets); }); },
               page == EditorPage::presets);
    // The hi-res millisecond counter is the timestamp tapTempo receives.
    addButton ("Tap", { 500, 834, 135, 44 },
               [this] { tapTempo (juce::Time::getMillisecondCounterHiRes()); }, false);
    addButton ("Tuner", { 1017, 834, 102, 44 }, [this] { toggleTuner(); }, false);
}

void FenwaEditor::addInputPage() { addEntries (inputPage); }

void FenwaEditor::addAmpPage() { addEntries (ampPage); }

// CAB page: model and microphone cards, their steppers, two notes, then the row of eight controls.
void FenwaEditor::addCabPage()
{
    addEntries (cabCards);
    for (const auto& stepper : cabSteppers)
    {
        const int index = stepper.index, step = stepper.step;
        addButton (step < 0 ? "<" : ">", { stepper.x, stepper.y, 28, 44 }, [this, index, step] { stepParameter (index, step); },
                   false);
        // For example the first stepper is named "Previous " plus the registry label of cabModel;
        // the registry is indexed directly by the parameter index.
        const auto name = juce::String (step < 0 ? "Previous " : "Next ") + fenwa::registry()[(size_t) index].label;
        auto* button = static_cast<juce::TextButton*> (lastWidget());
        button->setName (name);
        button->setTooltip (name);
    }
    addEntries (cabNotes);
    for (int i = 0; i < 8; ++i)
        addControl (cabRow[i], { 35 + 194 * i, 609, 168, 184 }, false);
}

void FenwaEditor::addFxPage()
{
    for (int s = 0; s < 4; ++s)
    {
        const auto& pedal = pedals[s];
        // The handler does nothing; the tile is lit when it is the current fxSection.
        addButton (pedal.caption, { pedal.tileX, 365, 240, 45 }, [] {}, fxSection == s);
        // The tiles only show the section; it is picked in the box below.
        lastWidget()->setInterceptsMouseClicks (false, false);
        lastWidget()->setWantsKeyboardFocus (false);
        addControl (pedal.knob, { pedal.knobX, 235, 120, 135 }, true);
        addControl (pedal.enable, { pedal.switchX, 480, 128, 55 }, true);
    }

    auto box = std::make_unique<juce::ComboBox>();
    box->setName ("FX parameter section");
    box->addItemList ({ "GATE", "CHORUS", "DELAY", "REVERB" }, 1);
    // Box ids start at 1, so section s is id s + 1; setting it without notification keeps
    // chooseFxSection from running during the build.
    box->setSelectedId (fxSection + 1, juce::dontSendNotification);
    box->setBounds (64, 631, 235, 38);
    // The raw box pointer is captured; the box owns this callback, so the pointer exists whenever
    // it runs.
    box->onChange = [this, b = box.get()] { chooseFxSection (b->getSelectedId() - 1); };
    content.addAndMakeVisible (*box);
    widgets.push_back (std::move (box));

    // Clamped so an out-of-range fxSection still indexes the four-row tables.
    const int section = juce::jlimit (0, 3, fxSection);
    addLabel (fxSectionCaptions[section], { 64, 677, 220, 68 }, 19.0f);
    static_cast<juce::Label*> (lastWidget())->setColour (juce::Label::textColourId, fenwa::muted);
    for (int k = 0; k < 5; ++k)
        addControl (fxKnobIds[section][k], { 330 + 245 * k, 610, 185, 185 }, false);
}

void FenwaEditor::addModPage() { addEntries (modPage); }

void FenwaEditor::addOutputPage() { addEntries (outputRow); }

void FenwaEditor::addLibrarySidebar()
{
    // A click stores the caption in libraryView and shows the presets page later, since that
    // rebuild destroys the button. These buttons are lit only on the presets page.
    for (const auto& collection : sidebarCollections)
    {
        const juce::String caption (collection.caption);
        addButton (caption, { 18, collection.y, 192, 43 },
                   [this, caption] {
                       later ([caption] (FenwaEditor& editor) {
                           editor.libraryView = caption;
                           editor.show (EditorPage::presets);
                       });
                   },
                   page == EditorPage::presets && libraryView == caption);
    }
    addLabel ("MY COLLECTION", { 32, 290, 178, 30 }, 13.0f);
    addLabel ("PLAYLISTS", { 32, 500, 145, 30 }, 13.0f);
    addButton ("+", { 178, 497, 32, 32 }, [this] { createPlaylist(); }, false);

    // playlists is a var; anything that is not an array shows no playlists.
    const int playlistCount = processorRef.playlists.isArray() ? processorRef.playlists.size() : 0;
    for (int i = 0; i < playlistCount; ++i)
    {
        // Playlist views are named by index, e.g. the third is "playlist:2" and its button sits at
        // y 588.
        const juce::String view = "playlist:" + juce::String (i);
        addButton (processorRef.playlists[i]["name"].toString(), { 18, 538 + 25 * i, 192, 25 },
                   [this, view] {
                       later ([view] (FenwaEditor& editor) {
                           editor.libraryView = view;
                           editor.show (EditorPage::presets);
                       });
                   },
                   libraryView == view, Caption::user);
    }
    // Only the Artist Presets view on the presets page gets an import button.
    if (page == EditorPage::presets && libraryView == "Artist Presets")
        addButton ("Import Preset", { 900, 188, 244, 40 }, [this] { importArtistPreset(); }, false);

    // Re-shows the shared members that build() hid; both library pages use them.
    content.addAndMakeVisible (descriptionEditor);
    content.addAndMakeVisible (presetList);
    content.addAndMakeVisible (statusLabel);
    content.addAndMakeVisible (loadButton);
}

void FenwaEditor::addPresetsPage()
{
    juce::String title = libraryView;
    // A playlist view's title is the playlist's name, found by the index after the colon:
    // "playlist:2" reads entry 2.
    if (libraryView.startsWith ("playlist:"))
        title = processorRef.playlists[libraryView.fromFirstOccurrenceOf (":", false, false).getIntValue()]["name"].toString();
    addLabel (title, { 256, 122, 460, 58 }, 40.0f);
    addLabel (libraryView == "Artist Presets" ? "Import and collect artist presets." : "Discover a sound. Make it your own.",
              { 258, 185, 610, 38 }, 21.0f);

    // On this page descriptionEditor is the single-line search field, prefilled with libraryQuery.
    descriptionEditor.setTextToShowWhenEmpty ("Search presets...", fenwa::muted);
    descriptionEditor.setMultiLine (false, true);
    descriptionEditor.setBounds (735, 129, 420, 48);
    descriptionEditor.setText (libraryQuery, false);

    addLabel ("NAME", { 304, 294, 265, 28 }, 13.0f);
    addLabel ("TYPE", { 574, 294, 100, 28 }, 13.0f);
    addLabel ("STYLE / TAGS", { 678, 294, 255, 28 }, 13.0f);
    addLabel ("DESIGNER", { 1000, 294, 125, 28 }, 13.0f);

    presetList.setBounds (248, 330, 906, 432);
    presetList.setRowHeight (36);
    statusLabel.setBounds (260, 766, 885, 30);
    loadButton.setBounds (1190, 756, 370, 40);

    // Category buttons rebuild in place instead of changing page, still through later() since the
    // rebuild destroys the clicked button.
    for (int k = 0; k < 7; ++k)
    {
        const juce::String category (categories[k]);
        addButton (category, { 252 + 129 * k, 242, 120, 37 },
                   [this, category] {
                       later ([category] (FenwaEditor& editor) {
                           editor.categoryFilter = category;
                           editor.build();
                           editor.repaint();
                       });
                   },
                   categoryFilter == category);
    }
    // Filtering runs after the list and buttons are placed.
    filterLibrary();
}

void FenwaEditor::addTonePromptPage()
{
    addLabel ("Find Your Tone", { 262, 152, 745, 60 }, 44.0f);
    addLabel ("Describe the sound you imagine. Search stays on this device.", { 264, 219, 780, 62 }, 22.0f);

    descriptionEditor.setTextToShowWhenEmpty ("Type a description of the tone you want...", fenwa::muted);
    // Here descriptionEditor holds the multi-line prompt, and Return does not start a new line.
    descriptionEditor.setMultiLine (true, false);
    descriptionEditor.setReturnKeyStartsNewLine (false);
    descriptionEditor.setBounds (264, 313, 780, 208);
    descriptionEditor.setText (processorRef.promptText, false);

    content.addAndMakeVisible (findButton);
    findButton.setBounds (840, 538, 204, 46);
    statusLabel.setBounds (267, 640, 780, 64);
    content.addAndMakeVisible (countLabel);
    countLabel.setBounds (267, 540, 140, 36);
    // Shows the prompt length against 500, e.g. "42 / 500".
    countLabel.setText (juce::String (descriptionEditor.getText().length()) + " / 500", juce::dontSendNotification);
    content.addAndMakeVisible (collectionBox);
    collectionBox.setBounds (425, 541, 235, 40);
    addButton ("Clear", { 683, 541, 137, 40 }, [this] { clearPrompt(); }, false);

    presetList.setBounds (1090, 270, 478, 440);
    presetList.setRowHeight (88);
    loadButton.setBounds (1110, 733, 433, 45);
    addLabel ("Suggestions", { 1102, 205, 253, 45 }, 27.0f);

    for (int k = 0; k < 7; ++k)
    {
        const juce::String chip (suggestionChips[k]);
        addButton (chip, { 267 + 112 * k, 599, 106, 34 },
                   [this, chip] {
                       later ([chip] (FenwaEditor& editor) {
                           // Chips toggle their membership in selectedChips; the search is
                           // invalidated before the rebuild redraws the chips.
                           if (editor.selectedChips.contains (chip))
                               editor.selectedChips.removeString (chip);
                           else
                               editor.selectedChips.add (chip);
                           editor.invalidateSearch();
                           editor.build();
                           editor.repaint();
                       });
                   },
                   selectedChips.contains (chip));
        lastWidget()->getProperties().set ("chip", chip);
    }

    for (const auto& example : examples)
    {
        const juce::String description (example.description);
        addButton (example.caption, { example.x, 710, example.w, 55 },
                   [this, description] { useExample (description); },
                   false);
    }

    addButton ("Show More", { 1360, 198, 180, 40 },
               [this] {
                   // Results grow in steps of 5 and are capped at 20: 5 becomes 10, 12 becomes 17,
                   // and 15 or more becomes 20.
                   visibleResults = visibleResults < 15 ? visibleResults + 5 : 20;
                   updateSearchRows();
               },
               false);
    updateSearchRows();
    // The status line depends on whether earlier results are still shown.
    statusLabel.setText (resultsShown ? "Previous search results. Select a preset, then Load."
                                      : "Suggestions update as you type. Select a preset, then Load.",
                         juce::dontSendNotification);
}

void FenwaEditor::addSettingsPage()
{
    addEntries (settingsHeadings);
    // Sample rate with no decimals, e.g. "48000 Hz", read when the page is built, so the label
    // only changes on a rebuild.
    addLabel (juce::String (processorRef.getSampleRate(), 0) + " Hz", { 362, 361, 340, 38 }, 19.0f);
    addLabel ("Reported latency", { 100, 414, 245, 38 }, 18.0f);
    addLabel (juce::String (processorRef.getLatencySamples()) + " samples", { 362, 414, 340, 38 }, 19.0f);
    addEntries (settingsAppearance);
    for (const auto& option : interfaceScales)
    {
        const float scale = option.scale;
        // Each button passes its own factor to setWindowScale; none shows a toggle state.
        addButton (option.caption, { option.x, 431, 126, 40 }, [this, scale] { setWindowScale (scale); }, false);
    }
    addEntries (settingsProcessing);
    // Update checks open the commerce panel through showCommerce.
    addButton ("Check for Updates", { 848, 689, 350, 44 }, [this] { showCommerce(); }, false);
}
