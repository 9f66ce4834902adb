#include "tests/editor/EditorFixture.h"
#include "tests/editor/PanelPictures.h"
#include "tests/library/LibraryFixtures.h"
#include "tests/pitch/PitchSignals.h"

#include "editor/FenwaLook.h"
#include "editor/TunerPanel.h"
#include "editor/Tunings.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

using fenwa::test::pumpMessages;
using fenwa::test::pumpUntil;
using fenwa::test::TempFolder;

namespace
{
const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
const char* const noPitchHint = "Play one sustained note";

// The open strings of each tuning as a player names them, string 6 first.
const struct
{
    const char* name;
    const char* strings[6];
} tuningTable[] {
    { "Standard E", { "E2", "A2", "D3", "G3", "B3", "E4" } },
    { "Drop D", { "D2", "A2", "D3", "G3", "B3", "E4" } },
    { "Half step down", { "D#2", "G#2", "C#3", "F#3", "A#3", "D#4" } },
    { "D Standard", { "D2", "G2", "C3", "F3", "A3", "D4" } },
    { "Drop C", { "C2", "G2", "C3", "F3", "A3", "D4" } },
    { "Open G", { "D2", "G2", "D3", "G3", "B3", "D4" } },
    { "DADGAD", { "D2", "A2", "D3", "G3", "A3", "D4" } },
};

// Equal-tempered frequency of a note name such as "C#3" against A4 = 440 Hz, raised by cents.
double frequencyOf (const juce::String& name, double cents = 0.0)
{
    const juce::String letters ("C D EF G A B");
    int semitone = letters.indexOfChar (name[0]);
    int rest = 1;
    if (name[1] == '#')
    {
        ++semitone;
        ++rest;
    }
    const int midi = (name.substring (rest).getIntValue() + 1) * 12 + semitone;
    return 440.0 * std::pow (2.0, (midi - 69) / 12.0 + cents / 1200.0);
}

struct Readout
{
    juce::String note, detail;

    double cents() const
    {
        return detail.fromFirstOccurrenceOf ("/   ", false, false).upToFirstOccurrenceOf (" cents", false, false).getDoubleValue();
    }
    double hertz() const { return detail.upToFirstOccurrenceOf (" Hz", false, false).getDoubleValue(); }
    // "123.4 Hz   /   +5.6 cents" or with a minus sign; one decimal each.
    bool wellFormed() const
    {
        const auto hz = detail.upToFirstOccurrenceOf (" Hz   /   ", false, false);
        const auto c = detail.fromFirstOccurrenceOf (" Hz   /   ", false, false);
        return hz.containsOnly ("0123456789.") && hz.fromLastOccurrenceOf (".", false, false).length() == 1
            && (c.startsWithChar ('+') || c.startsWithChar ('-')) && c.endsWith (" cents")
            && c.upToFirstOccurrenceOf (" ", false, false).fromLastOccurrenceOf (".", false, false).length() == 1;
    }
};

// A processor running at 48 kHz with its tuner thread, and a tuner panel over it drawn by the
// editor's look; tones are handed to the real pitch tracker as the render loop would.
class TunerPanelTest : public ::testing::Test
{
protected:
    TunerPanelTest()
    {
        processor.prepareToPlay (48000.0, 512);
        makePanel();
    }

    ~TunerPanelTest() override
    {
        panel.reset();
        processor.releaseResources();
        pumpMessages (0);
    }

    void makePanel()
    {
        panel = std::make_unique<TunerPanel> (processor);
        panel->setLookAndFeel (&look);
        panel->setOpen (true);
        pumpMessages (30); // the slider's first, asynchronous store of the reference
    }

    // Plays a tone into a tracker that starts from nothing, and waits for its reading. The reading
    // then stands for 250 ms (until the tracker sees the input stall), time enough to read it in
    // every mode.
    ::testing::AssertionResult play (double hz)
    {
        auto& tracker = processor.pitchTracker;
        tracker.active = false;
        if (! pumpUntil ([&tracker] { return tracker.frequency.load() == 0.0f; }, 2000))
            return ::testing::AssertionFailure() << "the tracker kept its reading";
        tracker.active = true;
        fenwa::pitchtest::pushAll (tracker, fenwa::pitchtest::sine (hz, 48000.0, 9600));
        if (fenwa::pitchtest::waitForReading (tracker) <= 0.0f)
            return ::testing::AssertionFailure() << "no reading for " << hz << " Hz";
        return ::testing::AssertionSuccess();
    }

    // The boxes call their handlers only for a new choice; choosing the shown item again just
    // refreshes the readout.
    Readout chooseTuning (int index)
    {
        if (panel->tuningBox.getSelectedItemIndex() == index)
            panel->updateTuning();
        else
            panel->tuningBox.setSelectedItemIndex (index, juce::sendNotificationSync);
        return readout();
    }

    Readout chooseString (int index)
    {
        if (panel->stringBox.getSelectedItemIndex() == index)
            panel->updateTuning();
        else
            panel->stringBox.setSelectedItemIndex (index, juce::sendNotificationSync);
        return readout();
    }

    Readout readout() const { return { panel->noteLabel.getText(), panel->detailLabel.getText() }; }

    TempFolder library;
    FenwaProcessor processor { library.folder };
    FenwaLook look;
    std::unique_ptr<TunerPanel> panel;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Note naming and targets

TEST (TunerNotes, NamesUseSharpsAndTheOctaveOfMidi)
{
    const std::pair<int, const char*> names[] {
        { 69, "A4" }, { 40, "E2" }, { 60, "C4" }, { 61, "C#4" }, { 71, "B4" }, { 36, "C2" }, { 0, "C-1" }, { 127, "G9" },
    };
    for (const auto& [midi, name] : names)
        EXPECT_EQ (fenwa::noteName (midi), name) << midi;
}

TEST (TunerNotes, TheTuningTableAndItsStringNames)
{
    ASSERT_EQ (fenwa::tuningCount, 7);
    for (int row = 0; row < fenwa::tuningCount; ++row)
    {
        EXPECT_STREQ (fenwa::guitarTunings[row].name, tuningTable[row].name);
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ (fenwa::noteName (fenwa::guitarTunings[row].strings[s]), tuningTable[row].strings[s]) << row << " " << s;
    }
}

TEST (TunerNotes, TargetsAndDetailTexts)
{
    const struct
    {
        double m;
        int tuning, string;
        int target;
    } targets[] {
        { 69.4, 0, 0, 69 },  { 69.5, 0, 0, 70 },   { 68.5, 0, 0, 69 }, // chromatic: halves away from zero
        { 47.5, 1, 0, 45 },                                           // midway between A2 and D3: the lower string
        { 47.51, 1, 0, 50 }, { 30.0, 1, 0, 40 },   { 90.0, 5, 0, 62 },
        { 40.0, 1, 6, 64 },  { 40.0, 1, 1, 40 },   { 40.0, 5, 1, 36 },
        { 69.0, 9, 3, 69 },                                           // out of range: chromatic
    };
    for (const auto& t : targets)
        EXPECT_EQ (fenwa::targetNote (t.m, t.tuning, t.string), t.target) << t.m << " " << t.tuning << " " << t.string;

    const struct
    {
        double hz, cents;
        const char* text;
    } details[] {
        { 440.0, 0.0, "440.0 Hz   /   +0.0 cents" },
        { 82.41, 0.07, "82.4 Hz   /   +0.1 cents" },
        { 82.41, -2399.93, "82.4 Hz   /   -2399.9 cents" },
        { 110.3, 4.7, "110.3 Hz   /   +4.7 cents" },
        { 110.0, -0.04, "110.0 Hz   /   +0.0 cents" }, // no "-0.0"
        { 110.0, 250.0, "110.0 Hz   /   +250.0 cents" },
    };
    for (const auto& d : details)
        EXPECT_EQ (fenwa::tunerDetail (d.hz, d.cents), d.text);
}

// ---------------------------------------------------------------------------------------------
// Readouts from the pitch tracker

TEST_F (TunerPanelTest, ChromaticShowsTheNearestNoteAndItsSignedCents)
{
    chooseTuning (0);
    const struct
    {
        const char* note;
        double cents;
    } tones[] { { "A4", 0.0 }, { "A4", 15.0 }, { "A4", -20.0 }, { "A2", 40.0 }, { "E2", -45.0 }, { "C#5", 8.0 }, { "G3", -3.0 } };

    for (const auto& tone : tones)
    {
        SCOPED_TRACE (juce::String (tone.note) + " " + juce::String (tone.cents));
        const double hz = frequencyOf (tone.note, tone.cents);
        ASSERT_TRUE (play (hz));
        panel->updateTuning();
        const auto r = readout();
        EXPECT_EQ (r.note, tone.note);
        EXPECT_TRUE (r.wellFormed()) << r.detail;
        EXPECT_NEAR (r.hertz(), hz, 0.08);
        EXPECT_NEAR (r.cents(), tone.cents, 0.5) << r.detail;
        if (tone.cents != 0.0)
            EXPECT_EQ (r.detail.contains ("/   -"), tone.cents < 0.0) << r.detail;
    }
}

TEST_F (TunerPanelTest, EveryTuningsOpenStringsReadInAutomaticAndChosenStringMode)
{
    for (int row = 0; row < fenwa::tuningCount; ++row)
    {
        chooseTuning (row + 1);
        ASSERT_EQ (panel->stringBox.getNumItems(), 7);
        EXPECT_EQ (panel->stringBox.getItemText (0), "Auto / nearest open string");
        for (int s = 0; s < 6; ++s)
            EXPECT_EQ (panel->stringBox.getItemText (s + 1),
                       "String " + juce::String (6 - s) + "  /  " + tuningTable[row].strings[s]);
    }

    // Each note once, read in every tuning that has it as an open string.
    std::map<juce::String, std::vector<std::pair<int, int>>> places; // note -> (tuning row, position)
    for (int row = 0; row < fenwa::tuningCount; ++row)
        for (int s = 0; s < 6; ++s)
            places[tuningTable[row].strings[s]].push_back ({ row, s });

    const double sharp = 6.0;
    for (const auto& [note, where] : places)
    {
        SCOPED_TRACE (note);
        ASSERT_TRUE (play (frequencyOf (note, sharp)));
        for (const auto& [row, position] : where)
        {
            SCOPED_TRACE (tuningTable[row].name);
            chooseTuning (row + 1);
            auto automatic = chooseString (0);
            EXPECT_EQ (automatic.note, note);
            EXPECT_NEAR (automatic.cents(), sharp, 0.5) << automatic.detail;

            auto chosen = chooseString (position + 1);
            EXPECT_EQ (chosen.note, note);
            EXPECT_NEAR (chosen.cents(), sharp, 0.5) << chosen.detail;
            EXPECT_EQ (processor.tunerStringIndex.load(), position + 1);
        }
    }
}

TEST_F (TunerPanelTest, AutomaticModeChoosesTheNearestOpenStringAndAChosenStringIsMeasuredFarAway)
{
    const struct
    {
        int tuning;
        const char* played;
        int string; // 0 automatic, else the string box's index
        const char* note;
        double cents;
    } cases[] {
        { 1, "C3", 0, "D3", -200.0 },  // A2 is three semitones away, D3 two
        { 1, "F2", 0, "E2", 100.0 },
        { 1, "C5", 0, "E4", 800.0 },
        { 1, "C#4", 0, "B3", 200.0 },  // B3 and E4 are two and three semitones away
        { 2, "D#2", 0, "D2", 100.0 },
        { 5, "A1", 0, "C2", -300.0 },  // below the lowest string
        { 1, "E2", 6, "E4", -2400.0 }, // string 1 chosen while the low E rings
        { 7, "A3", 1, "D2", 1900.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.played) + " in " + tuningTable[c.tuning - 1].name);
        ASSERT_TRUE (play (frequencyOf (c.played)));
        chooseTuning (c.tuning);
        const auto r = chooseString (c.string);
        EXPECT_EQ (r.note, c.note);
        EXPECT_NEAR (r.cents(), c.cents, 0.5) << r.detail;
    }
}

TEST_F (TunerPanelTest, TheReferenceMovesTheCentsAndIsStoredByTheProcessor)
{
    chooseTuning (0);
    panel->referenceSlider.setValue (432.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.tunerReferenceHz.load(), 432);
    EXPECT_TRUE ((library / "Preferences.json").loadFileAsString().contains ("432"));

    ASSERT_TRUE (play (432.0));
    panel->updateTuning();
    EXPECT_EQ (readout().note, "A4");
    EXPECT_NEAR (readout().cents(), 0.0, 0.2) << readout().detail;

    ASSERT_TRUE (play (440.0));
    panel->updateTuning();
    EXPECT_EQ (readout().note, "A4");
    EXPECT_NEAR (readout().cents(), 31.8, 0.5) << readout().detail;

    // The slider's ends are the processor's limits.
    panel->referenceSlider.setValue (470.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.tunerReferenceHz.load(), 450);

    // A new panel (a new editor) starts from the stored reference.
    panel.reset();
    makePanel();
    EXPECT_EQ (panel->referenceSlider.getValue(), 450.0);
    EXPECT_EQ (processor.tunerReferenceHz.load(), 450);
}

TEST_F (TunerPanelTest, TheTimerKeepsTheReadoutCurrentWhileOpen)
{
    chooseTuning (0);
    EXPECT_EQ (readout().note, dash);
    EXPECT_EQ (readout().detail, noPitchHint);

    // A note held for a second and a half, played at the pace of an audio device.
    fenwa::pitchtest::RealTimeFeeder feeder (processor.pitchTracker,
                                             fenwa::pitchtest::sine (frequencyOf ("D3", -10.0), 48000.0, 72000), 48000.0);
    // The bound is generous: on a busy machine the feeder itself runs late.
    EXPECT_TRUE (pumpUntil ([this] { return readout().note == "D3"; }, 3000));
    EXPECT_NEAR (readout().cents(), -10.0, 0.5) << readout().detail;
    feeder.join();

    // Without input the tracker lets the reading go, and the panel follows.
    EXPECT_TRUE (pumpUntil ([this] { return readout().note == dash; }, 2000));
    EXPECT_EQ (readout().detail, noPitchHint);
}

// ---------------------------------------------------------------------------------------------
// Analysis, mute and the stored choices

TEST_F (TunerPanelTest, TheTrackerAnalysesOnlyWhileThePanelIsOpen)
{
    auto& tracker = processor.pitchTracker;
    const auto tone = fenwa::pitchtest::sine (196.0, 48000.0, 2048);

    const struct
    {
        const char* step;
        std::function<void()> action;
        bool active;
    } steps[] {
        { "open", [this] { panel->setOpen (true); }, true },
        { "close button", [this] { panel->closeButton.triggerClick(); pumpMessages (20); }, false },
        { "setOpen (true)", [this] { panel->setOpen (true); }, true },
        { "setOpen (false)", [this] { panel->setOpen (false); }, false },
        { "reopen", [this] { panel->setOpen (true); }, true },
        { "destroyed", [this] { panel.reset(); }, false },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.step);
        s.action();
        EXPECT_EQ (tracker.active.load(), s.active);
        if (panel != nullptr)
            EXPECT_EQ (panel->isVisible(), s.active);

        // Closed, the input is dropped before it reaches the analysis.
        fenwa::pitchtest::pushAll (tracker, tone);
        if (! s.active)
            EXPECT_EQ (tracker.queuedSamples(), 0);
        ASSERT_TRUE (pumpUntil ([&tracker] { return tracker.queuedSamples() == 0; }, 2000));
    }

    // Built but never opened: hidden and not listening.
    TunerPanel unopened (processor);
    EXPECT_FALSE (unopened.isVisible());
    EXPECT_FALSE (tracker.active.load());
}

namespace
{
// Renders blocks of a constant input through the processor; returns the last block's left channel.
std::vector<float> renderConstant (FenwaProcessor& processor, int blocks, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, 512);
        processor.processBlock (buffer, midi);
    }
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + 512 };
}

float peakOf (const std::vector<float>& block)
{
    float peak = 0.0f;
    for (const float v : block)
        peak = std::max (peak, std::abs (v));
    return peak;
}
} // namespace

TEST_F (TunerPanelTest, TheMuteSilencesTheOutputUntilItIsTurnedOffOrThePanelCloses)
{
    processor.setValue (fenwa::param::globalBypass, 1.0f); // the engine passes the input through
    ASSERT_NEAR (peakOf (renderConstant (processor, 20)), 0.5f, 1e-3f);

    const struct
    {
        const char* step;
        std::function<void()> action;
        bool silent;
    } steps[] {
        { "mute on", [this] { panel->muteButton.triggerClick(); pumpMessages (20); }, true },
        { "mute off", [this] { panel->muteButton.triggerClick(); pumpMessages (20); }, false },
        { "mute on again", [this] { panel->muteButton.triggerClick(); pumpMessages (20); }, true },
        { "close button", [this] { panel->closeButton.triggerClick(); pumpMessages (20); }, false },
        { "opened and muted", [this] { panel->setOpen (true); panel->muteButton.triggerClick(); pumpMessages (20); }, true },
        { "opened again", [this] { panel->setOpen (true); }, false },
        { "muted", [this] { panel->muteButton.triggerClick(); pumpMessages (20); }, true },
        { "toggled closed", [this] { panel->setOpen (false); }, false },
        { "opened and muted once more", [this] { panel->setOpen (true); panel->muteButton.triggerClick(); pumpMessages (20); }, true },
        { "panel destroyed", [this] { panel.reset(); }, false },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.step);
        s.action();
        EXPECT_EQ (processor.tunerMute.load(), s.silent);
        if (panel != nullptr)
            EXPECT_EQ (panel->muteButton.getToggleState(), s.silent);
        // Two blocks are well past the 5 ms ramp.
        const float peak = peakOf (renderConstant (processor, 2));
        if (s.silent)
            EXPECT_EQ (peak, 0.0f);
        else
            EXPECT_NEAR (peak, 0.5f, 1e-3f);
    }
}

TEST_F (TunerPanelTest, StoredChoicesComeBackClampedAndANewTuningStartsAutomatic)
{
    panel.reset();
    processor.tunerTuningIndex = 9;
    processor.tunerStringIndex = 8;
    makePanel();
    EXPECT_EQ (panel->tuningBox.getText(), "DADGAD");
    EXPECT_EQ (panel->stringBox.getSelectedItemIndex(), 6);
    EXPECT_EQ (panel->stringBox.getText(), "String 1  /  D4");

    chooseTuning (2);
    EXPECT_EQ (processor.tunerTuningIndex.load(), 2);
    EXPECT_EQ (processor.tunerStringIndex.load(), 0);
    EXPECT_EQ (panel->stringBox.getSelectedItemIndex(), 0);
    EXPECT_TRUE (panel->stringBox.isEnabled());

    chooseString (3);
    panel.reset();
    makePanel();
    EXPECT_EQ (panel->tuningBox.getText(), "Drop D");
    EXPECT_EQ (panel->stringBox.getText(), "String 4  /  D3");

    chooseTuning (0);
    EXPECT_FALSE (panel->stringBox.isEnabled());
    EXPECT_EQ (panel->stringBox.getNumItems(), 1);
    EXPECT_EQ (panel->stringBox.getText(), "All notes / chromatic detection");

    panel.reset();
    processor.tunerTuningIndex = -3;
    processor.tunerStringIndex = -1;
    makePanel();
    EXPECT_EQ (panel->tuningBox.getText(), "Chromatic");
}

// A pitch must be both found and trusted before the panel names a note.
TEST (TunerPanel, ALowConfidenceReadsAsNoPitch)
{
    TempFolder library;
    FenwaProcessor processor (library.folder); // not prepared: the readouts are ours to set
    TunerPanel panel (processor);
    panel.setOpen (true);

    const struct
    {
        float frequency, confidence;
        const char* note;
    } readings[] { { 440.0f, 0.79f, nullptr }, { 440.0f, 0.8f, "A4" }, { 0.0f, 1.0f, nullptr }, { -5.0f, 1.0f, nullptr } };
    for (const auto& r : readings)
    {
        processor.pitchTracker.frequency = r.frequency;
        processor.pitchTracker.confidence = r.confidence;
        panel.updateTuning();
        EXPECT_EQ (panel.noteLabel.getText(), r.note != nullptr ? juce::String (r.note) : dash) << r.confidence;
        if (r.note == nullptr)
            EXPECT_EQ (panel.detailLabel.getText(), noPitchHint);
        else
            EXPECT_EQ (panel.detailLabel.getText(), "440.0 Hz   /   +0.0 cents");
    }
}

// The processor keeps its reference when the library cannot store it; the panel shows why for long
// enough to read, not just until its next 50 ms tick.
TEST_F (TunerPanelTest, AReferenceThatCannotBeStoredIsShownForThreeSeconds)
{
    chooseTuning (0);
    ASSERT_EQ (processor.tunerReferenceHz.load(), 440);
    ASSERT_EQ (readout().detail, noPitchHint);

    library.folder.setReadOnly (true);
    double failedAt = 0.0;
    {
        fenwa::test::ScopedUnprivileged unprivileged;
        panel->referenceSlider.setValue (445.0, juce::sendNotificationSync);
        failedAt = juce::Time::getMillisecondCounterHiRes();
    }
    library.folder.setReadOnly (false);

    EXPECT_EQ (processor.tunerReferenceHz.load(), 440);
    EXPECT_EQ (panel->referenceSlider.getValue(), 445.0);
    const juce::String error = [this] {
        const std::lock_guard<std::mutex> lock (processor.libraryMutex);
        return processor.lastError;
    }();
    ASSERT_TRUE (error.isNotEmpty());
    EXPECT_EQ (readout().detail, error);

    pumpMessages (2000); // forty ticks
    EXPECT_EQ (readout().detail, error);

    ASSERT_TRUE (pumpUntil ([this] { return readout().detail == noPitchHint; }, 3000));
    const double shownMs = juce::Time::getMillisecondCounterHiRes() - failedAt;
    EXPECT_GE (shownMs, TunerPanel::referenceErrorHoldMs);
    EXPECT_LT (shownMs, TunerPanel::referenceErrorHoldMs + 500.0);

    // Meanwhile the readout already measures against the slider's value.
    ASSERT_TRUE (play (445.0));
    panel->updateTuning();
    EXPECT_NEAR (readout().cents(), 0.0, 0.2) << readout().detail;
}

// A preferences file that could not be read is kept aside when the reference is stored over it;
// the panel says where, as it would say why a reference could not be stored.
TEST_F (TunerPanelTest, AReferenceStoredOverAnUnreadableFileSaysWhereItWasKept)
{
    chooseTuning (0);
    fenwa::test::writeFile (library / "Preferences.json", "tunerA4 = 432");
    panel->referenceSlider.setValue (445.0, juce::sendNotificationSync);

    EXPECT_EQ (processor.tunerReferenceHz.load(), 445);
    EXPECT_EQ (readout().detail, "Preferences.json could not be read; it was kept as Preferences.json.unreadable");

    // The next store goes over a readable file and says nothing.
    panel->referenceSlider.setValue (446.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.tunerReferenceHz.load(), 446);
    EXPECT_TRUE (pumpUntil ([this] { return readout().detail == noPitchHint; }, 1000));
}

// ---------------------------------------------------------------------------------------------
// Painting


// The card with a note on it, drawn by the editor's look; FENWA_PANEL_PICTURES names a folder
// that then receives the picture as tuner-card.png.
TEST_F (TunerPanelTest, TheCardIsDrawnWithEveryCaptionAndTheReadout)
{
    chooseTuning (1);
    ASSERT_TRUE (play (frequencyOf ("A2", 12.0)));
    panel->updateTuning();
    ASSERT_EQ (readout().note, "A2");
    panel->muteButton.setToggleState (true, juce::dontSendNotification);
    const auto image = fenwa::test::paintToImage (*panel);

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);                   // rounded corner
    EXPECT_EQ (image.getPixelAt (1, 188).getARGB(), fenwa::copper.getARGB()); // outline
    EXPECT_EQ (image.getPixelAt (220, 30).getRed(), fenwa::surface.getRed());

    const struct
    {
        const char* what;
        juce::Rectangle<int> area;
        int atLeast;
    } inked[] {
        { "TUNER", { 20, 15, 280, 28 }, 60 },
        { "A4 REFERENCE", { 20, 258, 280, 22 }, 100 },
        { "Mute output", { 135, 332, 125, 26 }, 80 },
        { "tuning box", { 20, 54, 400, 34 }, 150 },
        { "string box", { 20, 99, 400, 34 }, 150 },
        { "note", { 20, 145, 400, 65 }, 200 },
        { "detail", { 20, 210, 400, 40 }, 150 },
        { "reference slider", { 20, 282, 400, 38 }, 150 },
        { "mute switch", { 24, 329, 100, 36 }, 200 },
        { "close button", { 310, 328, 110, 36 }, 80 },
    };
    for (const auto& entry : inked)
        EXPECT_GE (fenwa::test::markedPixels (image, entry.area), entry.atLeast) << entry.what;

    fenwa::test::savePanelPicture (image, "tuner-card.png");
}

// The editor adds the card to its canvas after building it: the look it inherits there must reach
// the widgets that the look makes (the reference slider's text box).
TEST (TunerPanel, TakesTheLookOfTheCanvasItIsAddedTo)
{
    TempFolder library;
    FenwaProcessor processor (library.folder);
    FenwaLook look;
    juce::Component canvas;
    canvas.setLookAndFeel (&look);
    {
        TunerPanel panel (processor);
        canvas.addChildComponent (panel);
        juce::Label* textBox = nullptr;
        for (auto* child : panel.referenceSlider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                textBox = label;
        ASSERT_NE (textBox, nullptr);
        EXPECT_EQ (textBox->getFont().getHeight(), fenwa::font (17.0f).getHeight());
        EXPECT_EQ (textBox->findColour (juce::Label::outlineColourId).getAlpha(), 0);
    }
    canvas.setLookAndFeel (nullptr);
}
