/*
 * Shows the updates card and keeps its buttons in step with the Commerce service by polling it
 * every 250 ms. The buttons only forward clicks to the service's check, download and install
 * calls. The timer reads the service's status text, busy flag and readiness back into the label
 * and the buttons' enabled states. paint and resized share one fixed pixel layout: the rule and
 * caption drawn at 363 and 375 sit just above the label placed at 409.
 */
#include "editor/CommercePanel.h"

#include "editor/FenwaLook.h"
#include "editor/PanelCard.h"
#include "editor/TitleFont.h"
#include "updates/Commerce.h"

namespace fenwa::commerce
{
namespace
{
#ifdef JucePlugin_VersionString
// The version under the title comes from the plugin's build settings when they define it,
// otherwise from this fallback text.
const char* const versionText = JucePlugin_VersionString;
#else
const char* const versionText = "0.2.0";
#endif
} // namespace

CommercePanel::CommercePanel (Commerce& c) : commerce (c)
{
    setName ("Updates");
    setWantsKeyboardFocus (false);

    updateLabel.setJustificationType (juce::Justification::topLeft);
    updateLabel.setBorderSize ({ 1, 0, 1, 0 }); // flush with the caption and the rule above it
    updateLabel.setFont (fenwa::font (16.0f));
    addAndMakeVisible (updateLabel);

    checkButton.onClick = [this] { commerce.checkUpdates(); };
    downloadButton.onClick = [this] { commerce.downloadUpdate(); };
    installButton.onClick = [this] { commerce.launchInstaller(); };
    closeButton.onClick = [this] { setVisible (false); };

    for (auto* button : { &checkButton, &downloadButton, &installButton, &closeButton })
    {
        // The card may appear while the user types elsewhere; a click on it must not pull the
        // focus over either.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }

    startTimer (250);
    // Called once at once, so the label and the button states are right before the first tick.
    timerCallback();
}

CommercePanel::~CommercePanel() { stopTimer(); }

void CommercePanel::present()
{
    setVisible (true);
    toFront (false);
}

void CommercePanel::timerCallback()
{
    updateLabel.setText (commerce.updateText(), juce::dontSendNotification);

    // While busy the service is not asked anything else.
    const bool idle = ! commerce.busy;
    checkButton.setEnabled (idle);
    // Download needs an available update and install needs a ready installer, each only while the
    // service is idle. Close stays enabled even while the service is busy.
    downloadButton.setEnabled (idle && commerce.updateAvailable());
    installButton.setEnabled (idle && commerce.installerReady());
    closeButton.setEnabled (true);
}

void CommercePanel::paint (juce::Graphics& g)
{
    fenwa::paintPanelCard (g, getLocalBounds(), 16.0f, 1.5f);
    g.setFont (fenwa::titleFont (28.0f));
    g.drawText ("Software updates", 28, 22, 584, 40, juce::Justification::centredLeft, true);

    g.setColour (fenwa::muted);
    g.setFont (fenwa::titleFont (16.0f));
    g.drawText ("Fenwa " + juce::String (versionText), 28, 70, 510, 24, juce::Justification::topLeft, true);
    g.drawHorizontalLine (363, 28.0f, 612.0f);
    g.setFont (fenwa::titleFont (14.0f));
    g.drawText ("UPDATES", 28, 375, 510, 26, juce::Justification::topLeft, true);
}

void CommercePanel::resized()
{
    updateLabel.setBounds (28, 409, 584, 50);
    checkButton.setBounds (28, 470, 182, 38);
    downloadButton.setBounds (221, 470, 186, 38);
    installButton.setBounds (418, 470, 194, 38);
    closeButton.setBounds (468, 535, 144, 38);
}
} // namespace fenwa::commerce
