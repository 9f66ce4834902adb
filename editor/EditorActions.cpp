#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
#include "editor/AdvancedControls.h"
#include "editor/LibraryText.h"
#include "editor/TapTempo.h"
#include "editor/WindowSize.h"

namespace
{
int presetCount (const FenwaProcessor& processor)
{
    return processor.presets.isArray() ? processor.presets.size() : 0;
}

// The parameter sections an engine page's advanced panel shows.
juce::StringArray advancedPrefixes (int page, int fxSection)
{
    switch (page)
    {
        case EditorPage::input: return { "input.", "gate." };
        case EditorPage::amp: return { "amp." };
        case EditorPage::cab: return { "cab." };
        case EditorPage::fx:
            return { fxSection == 0 ? "gate." : fxSection == 1 ? "chorus." : fxSection == 2 ? "delay." : "reverb." };
        case EditorPage::mod: return { "mod.", "chorus." };
        case EditorPage::output: return { "output." };
        default: return {};
    }
}
} // namespace

void FenwaEditor::previousPreset()
{
    const int current = processorRef.presetIndex.load();
    if (current > 0)
        processorRef.loadPreset (current - 1);
}

void FenwaEditor::nextPreset()
{
    const int current = processorRef.presetIndex.load();
    if (current + 1 < presetCount (processorRef))
        processorRef.loadPreset (current + 1);
}

void FenwaEditor::toggleFavourite()
{
    const int current = processorRef.presetIndex.load();
    if (current < 0 || current >= presetCount (processorRef))
        return;

    showLibraryOutcome (processorRef.toggleFavorite (processorRef.presets[current]["id"].toString()), "Fenwa library");
    // The heart itself follows on the timer's next tick; the library's rows and its Favorites view now.
    if (page == EditorPage::presets)
        filterLibrary();
}

void FenwaEditor::toggleMetronome()
{
    // Only the message thread writes the flag, so a plain load and store is enough.
    const bool on = ! processorRef.metronomeOn.load();
    processorRef.metronomeOn.store (on);
    for (auto& widget : widgets)
        if (auto* button = dynamic_cast<juce::TextButton*> (widget.get()))
            if (button->getButtonText() == "Click")
                button->setToggleState (on, juce::dontSendNotification);
}

void FenwaEditor::tapTempo (double nowMs)
{
    fenwa::TapSeries series;
    std::copy (std::begin (tapIntervals), std::end (tapIntervals), series.intervals);
    series.lastTapMs = lastTapMs;
    series.writeIndex = tapWriteIndex;
    series.count = tapCount;

    const float bpm = fenwa::addTap (series, nowMs);

    std::copy (std::begin (series.intervals), std::end (series.intervals), tapIntervals);
    lastTapMs = series.lastTapMs;
    tapWriteIndex = series.writeIndex;
    tapCount = series.count;

    if (bpm > 0.0f)
    {
        processorRef.setValue (fenwa::param::tempoSource, 1.0f); // "Internal"
        processorRef.setValue (fenwa::param::tempoBpm, bpm);
    }
}

void FenwaEditor::stepParameter (int index, int step)
{
    // The steppers cycle through the first three choices; "Custom IR", the cabinet's fourth, is
    // chosen in its box only.
    const int current = (int) processorRef.value (index);
    processorRef.setValue (index, (float) ((current + step + 3) % 3));
}

void FenwaEditor::chooseFxSection (int section)
{
    // The rebuild destroys the box whose notification is running, so it waits for the next message.
    later ([section] (FenwaEditor& editor) {
        if (editor.page != EditorPage::fx || section < 0 || section > 3)
            return;
        editor.fxSection = section;
        editor.build();
        editor.repaint();
    });
}

void FenwaEditor::setWindowScale (float scale)
{
    juce::Point<int> size (juce::roundToInt (1600.0f * scale), juce::roundToInt (900.0f * scale));

    // A shown window stays within its display (125% is more than a 1920 x 1080 screen holds), with
    // room for what its window adds around the editor: title bar, borders, the window manager's frame.
    auto* window = getTopLevelComponent();
    if (const auto* peer = window->getPeer())
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds()))
        {
            const auto frame = peer->getFrameSizeIfPresent();
            const int aroundX = window->getWidth() - getWidth() + (frame ? frame->getLeftAndRight() : 0);
            const int aroundY = window->getHeight() - getHeight() + (frame ? frame->getTopAndBottom() : 0);
            size = fenwa::fitWindowSize (size, { display->userArea.getWidth() - aroundX, display->userArea.getHeight() - aroundY });
        }
    setSize (size.x, size.y);
}

void FenwaEditor::toggleAdvanced()
{
    if (advanced != nullptr && advanced->isVisible())
    {
        advanced->setVisible (false);
        return;
    }
    advanced = makeAdvancedControls (processorRef, advancedPrefixes (page, fxSection));
    content.addAndMakeVisible (*advanced);
    advanced->sendLookAndFeelChange();
    advanced->setBounds (364, 108, 650, 684);
    advanced->toFront (true);
}
