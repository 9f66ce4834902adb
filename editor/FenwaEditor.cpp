#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
#include "editor/CommercePanel.h"
#include "editor/TunerPanel.h"

FenwaEditor::FenwaEditor (FenwaProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&look);
    addAndMakeVisible (content);
    content.setInterceptsMouseClicks (false, true);
    artRequest = fenwa::requestArtwork();
    toneSearch = std::make_shared<fenwa::ToneSearch> (processorRef.presets);
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (1600.0 / 900.0);
    setResizeLimits (1120, 630, 2400, 1350);
    setSize (1280, 720);
    build();
    startTimerHz (30);
}

FenwaEditor::~FenwaEditor()
{
    stopTimer();
    if (searchThread.joinable())
        searchThread.join();
    tuner.reset();
    commercePanel.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    advanced.reset();
    presetList.setModel (nullptr);
    while (! widgets.empty())
        widgets.pop_back();
    setLookAndFeel (nullptr);
}

void FenwaEditor::resized()
{
    content.setBounds (0, 0, 1600, 900);
    const float w = (float) getWidth(), h = (float) getHeight();
    const float s = juce::jmin (w / 1600.0f, h / 900.0f);
    content.setTransform (juce::AffineTransform::scale (s).translated ((w - 1600.0f * s) / 2.0f, (h - 900.0f * s) / 2.0f));
}

void FenwaEditor::later (std::function<void (FenwaEditor&)> fn)
{
    juce::Component::SafePointer<FenwaEditor> safe (this);
    juce::MessageManager::callAsync ([safe, fn = std::move (fn)] {
        if (auto* editor = safe.getComponent())
            fn (*editor);
    });
}

void FenwaEditor::show (int newPage)
{
    if (page >= 0 && page <= 5)
        lastEnginePage = page;
    page = newPage;
    ++generation;
    build();
    if (page == EditorPage::tonePrompt && ! resultsShown)
        invalidateSearch();
    repaint();
}

bool FenwaEditor::keyPressed (const juce::KeyPress&) { return false; }
void FenwaEditor::timerCallback() {}
void FenwaEditor::toggleTuner() {}
void FenwaEditor::showCommerce() {}

void FenwaEditor::drawArt (juce::Graphics& g, int artNumber, juce::Rectangle<int> source, juce::Rectangle<float> destination)
{
    if (artNumber < 0 || artNumber >= fenwa::artworkSlots || ! art[(size_t) artNumber].isValid())
        return;
    const auto d = destination.toType<int>();
    g.drawImage (art[(size_t) artNumber], d.getX(), d.getY(), d.getWidth(), d.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight(), false);
}

void FenwaEditor::exportScreenshots (const juce::File&) {}
