#include "editor/FenwaEditor.h"

#include "core/PluginProcessor.h"
#include "editor/CommercePanel.h"
#include "editor/LibraryText.h"
#include "editor/TunerPanel.h"
#include "editor/WindowSize.h"

#include <chrono>
#include <cmath>

namespace
{
bool isEnginePage (int page) { return page >= EditorPage::input && page <= EditorPage::output; }

// The enable switches that the FX page's pedal LEDs show.
constexpr int fxEnableIndices[4] { fenwa::param::gateEnabled, fenwa::param::chorusEnabled,
                                   fenwa::param::delayEnabled, fenwa::param::reverbEnabled };

void writePng (const juce::Image& image, const juce::File& file)
{
    juce::FileOutputStream out (file);
    if (out.failedToOpen())
        return;
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace

FenwaEditor::FenwaEditor (FenwaProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&look);
    addAndMakeVisible (content);
    content.setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (true);

    artPending = fenwa::requestArtworkAsync();
    if (! pickUpArtwork()) // at once when another editor keeps a set alive
        artPending->whenReady ([safe = juce::Component::SafePointer<FenwaEditor> (this)] {
            juce::MessageManager::callAsync ([safe] {
                if (auto* editor = safe.getComponent(); editor != nullptr && ! editor->artLoaded && editor->pickUpArtwork())
                    editor->repaint();
            });
        });
    toneSearch = std::make_shared<fenwa::ToneSearch> (processorRef.presets);

    descriptionEditor.setFont (fenwa::font (20.0f));
    descriptionEditor.setTextToShowWhenEmpty ("Describe tone, playing style, and effects...", fenwa::muted);
    // Escape while typing leaves the box, not the page: the editor takes the keyboard back, and its
    // own Escape is the next one.
    descriptionEditor.onEscapeKey = [this] { grabKeyboardFocus(); };
    descriptionEditor.onTextChange = [this] {
        ++generation;
        if (page == EditorPage::presets)
        {
            libraryQuery = descriptionEditor.getText();
            filterLibrary();
        }
        else if (page == EditorPage::tonePrompt)
        {
            processorRef.promptText = descriptionEditor.getText();
            invalidateSearch();
        }
    };
    descriptionEditor.onReturnKey = [this] {
        if (page == EditorPage::tonePrompt)
            beginSearch();
    };

    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    presetList.setRowHeight (44);
    presetList.setOutlineThickness (0);

    statusLabel.setColour (juce::Label::textColourId, fenwa::muted);
    statusLabel.setFont (fenwa::font (16.0f));

    // The persistent widgets rebuild the page when clicked, so the rebuild waits until they return.
    presetButton.onClick = [this] { later ([] (FenwaEditor& e) { e.togglePage (EditorPage::presets); }); };
    loadButton.onClick = [this] { later ([] (FenwaEditor& e) { e.loadSelected(); }); };
    findButton.onClick = [this] { beginSearch(); };

    collectionBox.addItemList ({ "Installed", "Factory", "My Presets", "Favorites" }, 1);
    collectionBox.onChange = [this] { collectionChanged(); };
    collectionBox.setSelectedId (1, juce::sendNotificationAsync);

    descriptionEditor.setTooltip ("Up to 500 characters. Enter to search.");

    for (juce::Component* persistent : std::initializer_list<juce::Component*> {
             &descriptionEditor, &presetList, &statusLabel, &presetButton, &findButton, &loadButton,
             &countLabel, &collectionBox })
        content.addChildComponent (persistent);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (1600.0 / 900.0);
    setResizeLimits (fenwa::minimumWindowWidth, fenwa::minimumWindowHeight, 2400, 1350);
    setSize (1280, 720);
    build();
    startTimerHz (30);
    // After construction, so that the alert comes up over the opened window; an editor that is
    // closed before then leaves the notice to the next one.
    later ([] (FenwaEditor& e) { e.showStartUpNotice(); });
}

FenwaEditor::~FenwaEditor()
{
    stopTimer();
    retireSearch();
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
    if (isEnginePage (page))
        lastEnginePage = page;
    // The updates card belongs to the Settings page that opened it; it does not stay over another.
    if (page == EditorPage::settings && newPage != EditorPage::settings && commercePanel != nullptr)
        commercePanel->setVisible (false);
    page = newPage;
    ++generation;
    build();
    if (page == EditorPage::tonePrompt && ! resultsShown)
        invalidateSearch();
    repaint();
}

void FenwaEditor::showStartUpNotice()
{
    const auto notice = fenwa::takeStartUpNotice (processorRef);
    if (notice.isNotEmpty())
        showAlert (juce::MessageBoxIconType::WarningIcon, "Fenwa library", notice);
}

void FenwaEditor::togglePage (int target)
{
    show (page == target ? lastEnginePage : target);
}

// Keys reach the editor only after the focused widget's own key handling has returned, so a page
// change here destroys no widget whose code is still running: unlike clicks, keys call show directly.
bool FenwaEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isCommandDown())
    {
        const int code = key.getKeyCode();
        if (code == 'K' || code == 'k')
        {
            show (EditorPage::tonePrompt);
            return true;
        }
        if (code == 'T' || code == 't')
        {
            toggleTuner();
            return true;
        }
    }

    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    if (commercePanel != nullptr && commercePanel->isVisible())
        commercePanel->setVisible (false); // the card in front of everything goes first
    else if (advanced != nullptr && advanced->isVisible())
        advanced->setVisible (false);
    else if (tuner != nullptr && tuner->isVisible())
        tuner->setOpen (false);
    else if (page == EditorPage::tonePrompt)
    {
        ++generation;
        show (EditorPage::presets);
    }
    else if (page == EditorPage::presets || page == EditorPage::settings)
        show (lastEnginePage);
    else
        return false; // the host may want Escape on an engine page
    return true;
}

void FenwaEditor::timerCallback()
{
    if (! updateNotified && processorRef.commerce.updateAvailable())
    {
        updateNotified = processorRef.commerce.updateAvailable();
        showCommerce();
    }

    if (! artLoaded && pickUpArtwork())
        repaint();

    const auto name = fenwa::presetNameOf (processorRef);
    if (name != shownPresetName)
    {
        shownPresetName = name;
        presetButton.setButtonText (shownPresetName);
    }

    if (const int variant = processorRef.ampVariant.load(); variant != shownAmpVariant)
    {
        shownAmpVariant = variant;
        repaint();
    }

    showButtonStates();

    takeSearchResult();

    if (page == EditorPage::tonePrompt)
    {
        if (searchPending && juce::Time::getMillisecondCounterHiRes() >= searchDeadlineMs && ! searchFuture.valid())
            beginSearch();
        const auto description = descriptionEditor.getText();
        countLabel.setText (juce::String (description.length()) + " / 500", juce::dontSendNotification);
        findButton.setEnabled (description.trim().isNotEmpty() || ! selectedChips.isEmpty());
    }
    else if (page == EditorPage::fx)
    {
        bool changed = false;
        for (int pedal = 0; pedal < 4; ++pedal)
        {
            const float v = processorRef.value (fxEnableIndices[pedal]);
            if (v != fxStates[pedal] || std::isnan (v))
            {
                fxStates[pedal] = v;
                changed = true;
            }
        }
        if (changed)
            repaintPedalLeds();
    }
    else if (page == EditorPage::input || page == EditorPage::output)
        repaintMeters();

    keepShortcutsReachable();
}

// The standalone window wants the keyboard focus for itself and takes it whenever it is activated,
// so the shortcuts would see no key until the user clicked into the editor. In a host the editor
// leaves the focus where the host put it, so it takes none of the host's keys.
void FenwaEditor::keepShortcutsReachable()
{
    if (processorRef.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != this && focused == getTopLevelComponent() && isShowing())
        grabKeyboardFocus();
}

bool FenwaEditor::pickUpArtwork()
{
    if (artLoaded)
        return true;
    if (artRequest == nullptr && artPending != nullptr)
        artRequest = artPending->ready();
    if (artRequest == nullptr)
        return false;
    art = *artRequest;
    artLoaded = true;
    artPending.reset();
    return true;
}

void FenwaEditor::loadArtworkNow()
{
    if (artLoaded)
        return;
    artRequest = artPending != nullptr ? artPending->wait() : fenwa::requestArtwork();
    pickUpArtwork();
}

bool FenwaEditor::currentPresetIsFavorite() const
{
    const int index = processorRef.presetIndex.load();
    if (index < 0 || index >= processorRef.presets.size())
        return false;
    return processorRef.favorites.contains (processorRef.presets[index]["id"].toString());
}

void FenwaEditor::toggleTuner()
{
    if (tuner == nullptr)
    {
        tuner = std::make_unique<TunerPanel> (processorRef);
        content.addChildComponent (*tuner);
        tuner->setBounds (950, 430, 440, 376);
        tuner->setOpen (false);
    }
    tuner->setOpen (! tuner->isVisible());
    showButtonStates();
}

// The heart follows the current preset, and the footer's Tuner button stays lit while the card is
// open, however it was opened or closed (its own Close button and Escape included). The widgets are
// searched only when one of the two states has changed since they were last given, or the page
// has been rebuilt since.
void FenwaEditor::showButtonStates()
{
    const bool favourite = currentPresetIsFavorite();
    const bool tunerOpen = tuner != nullptr && tuner->isVisible();
    const std::pair<bool, bool> states { favourite, tunerOpen };
    if (shownButtonStates == states)
        return;
    shownButtonStates = states;
    for (auto& widget : widgets)
        if (auto* button = dynamic_cast<juce::Button*> (widget.get()))
        {
            if (button->getProperties()["icon"].toString() == "favorite")
                button->setToggleState (favourite, juce::dontSendNotification);
            else if (button->getProperties()["chrome"].toString() == "footer" && button->getButtonText() == "Tuner")
                button->setToggleState (tunerOpen, juce::dontSendNotification);
        }
}

void FenwaEditor::showCommerce()
{
    if (commercePanel == nullptr)
    {
        commercePanel = std::make_unique<fenwa::commerce::CommercePanel> (processorRef.commerce);
        content.addChildComponent (*commercePanel);
        commercePanel->setBounds (480, 145, 640, 600);
        commercePanel->sendLookAndFeelChange();
    }
    // Shown in front without taking the keyboard focus: the panel may open by itself while the
    // user is typing a description.
    commercePanel->present();
}

void FenwaEditor::drawArt (juce::Graphics& g, int artNumber, juce::Rectangle<int> source, juce::Rectangle<float> destination)
{
    if (artNumber < 0 || artNumber >= fenwa::artworkSlots || ! art[(size_t) artNumber].isValid())
        return;
    g.drawImage (art[(size_t) artNumber], (int) destination.getX(), (int) destination.getY(),
                 (int) destination.getWidth(), (int) destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight(), false);
}

// Changes the processor it runs on (preset, bypass, Tone Prompt text, amp finish): run it on a
// processor of its own, as fenwa-screenshots does.
void FenwaEditor::exportScreenshots (const juce::File& folder)
{
    folder.createDirectory();
    loadArtworkNow();

    setSize (1600, 900);
    processorRef.loadPreset (0);
    processorRef.setValue (fenwa::param::globalBypass, 0.0f);
    processorRef.promptText.clear();

    const auto snapshot = [this, &folder] (const juce::String& stem) {
        writePng (createComponentSnapshot (getLocalBounds()), folder.getChildFile (stem + ".png"));
    };

    static const char* const stems[] { "input", "amp-1", "cab", "fx", "mod", "output", "presets", "settings", "tone-prompt" };
    for (int p = EditorPage::input; p <= EditorPage::tonePrompt; ++p)
    {
        show (p);
        presetButton.setButtonText (fenwa::presetNameOf (processorRef));
        snapshot (stems[p]);
        for (const int width : { 1120, 1280 })
        {
            setSize (width, width * 9 / 16);
            snapshot (juce::String (stems[p]) + "-" + juce::String (width));
        }
        setSize (1600, 900);
    }

    const juce::String description ("topao cist bez delaya");
    descriptionEditor.setText (description, false);
    countLabel.setText (juce::String (description.length()) + " / 500", juce::dontSendNotification);
    searchResult = toneSearch->search (description, "Installed", {}, {}, {});
    resultsShown = true;
    visibleResults = 5;
    updateSearchRows();
    statusLabel.setText (searchResult.tier + " matches. Select a preset, then Load.", juce::dontSendNotification);
    snapshot ("tone-prompt-results");

    show (EditorPage::amp);
    for (const int variant : { 1, 2 })
    {
        processorRef.setValue (fenwa::param::visualAmpVariant, (float) variant);
        snapshot ("amp-" + juce::String (variant + 1));
    }

    toggleTuner();
    snapshot ("tuner");
    tuner->setOpen (false);
}
