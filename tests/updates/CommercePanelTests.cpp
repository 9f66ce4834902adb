// The updates panel over a real update service that talks to a local HTTPS server (see
// CommerceHttpsTests.cpp for the trusted namespace each test runs in).

#include "editor/CommercePanel.h"
#include "tests/editor/PanelPictures.h"
#include "editor/FenwaLook.h"
#include "updates/Commerce.h"
#include "updates/Trust.h"

#include "CommerceProbe.h"
#include "ReleaseServer.h"
#include "ReleaseSigning.h"
#include "TrustedTest.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <functional>
#include <memory>

using namespace fenwa::commerce;
using namespace fenwa::commerce::testing;

namespace
{
// What the panel shows: the status line and which of its four buttons can be pressed.
struct PanelState
{
    juce::String text;
    bool check, download, install, close;

    bool operator== (const PanelState& other) const
    {
        return text == other.text && check == other.check && download == other.download && install == other.install
            && close == other.close;
    }
};

std::ostream& operator<< (std::ostream& out, const PanelState& s)
{
    return out << "\"" << s.text << "\" check " << s.check << ", download " << s.download << ", install " << s.install
               << ", close " << s.close;
}

PanelState stateOf (const CommercePanel& panel)
{
    return { panel.updateLabel.getText(), panel.checkButton.isEnabled(), panel.downloadButton.isEnabled(),
             panel.installButton.isEnabled(), panel.closeButton.isEnabled() };
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the panel shows the state; the panel polls every 250 ms.
::testing::AssertionResult showsWithin (const CommercePanel& panel, const PanelState& expected, int timeoutMs = 1500)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! (stateOf (panel) == expected))
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return ::testing::AssertionFailure() << "shows " << stateOf (panel) << "\n      expected " << expected;
        pump (5);
    }
    return ::testing::AssertionSuccess();
}

// A click as the user makes it: posted, then delivered by the message loop.
void click (juce::Button& button)
{
    button.triggerClick();
    pump (10);
}

juce::MemoryBlock installerBytes()
{
    return randomBytes (50000, 77);
}

const PanelState fresh { "Check for the latest Fenwa version.", true, false, false, true };
const PanelState working { "Check for the latest Fenwa version.", false, false, false, true };
const PanelState available { "Fenwa 0.3.0 is available.", true, true, false, true };
const PanelState ready { "Ready. Save your session; close Fenwa and your DAW when the installer asks.", true, true, true, true };

class UpdatesPanelOverHttps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        relaunched = relaunchedInTrustedNamespace();
        if (relaunched)
            return;

        server = std::make_unique<ReleaseServer>();
        downloads = makeUniqueFolder ("fenwa-panel-downloads");
        service = std::make_unique<Commerce> (server->baseUrl(), sharedSigner().publicKeyBase64(), downloads, buildSequence,
                                              false, [this] (const juce::File& file) { opened.add (file.getFileName()); return true; });
        panel = std::make_unique<CommercePanel> (*service);
        panel->setLookAndFeel (&look);
        panel->setBounds (480, 145, 640, 600);
    }

    void TearDown() override
    {
        if (relaunched)
            return;
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);
        panel.reset();
        service.reset();
        downloads.deleteRecursively();
    }

    void publishUpdate()
    {
        const auto installer = installerBytes();
        const auto record = newerRecord (server->baseUrl() + installerPath, (juce::int64) installer.getSize(),
                                         juce::SHA256 (installer).toHexString());
        Route latest;
        latest.body = utf8Bytes (tokenAnswer (sharedSigner().token (toJson (record))));
        server->setRoute (latestPath, latest);

        Route download;
        download.body = installer;
        server->setRoute (installerPath, download);
    }

    // Closes the editor (the panel goes with it) while the service works on a stalled transfer: the
    // service keeps working, and shutting it down later still ends the transfer at once.
    void closeWhileBusy()
    {
        panel->setLookAndFeel (nullptr);
        panel.reset();
        pump (400);
        EXPECT_TRUE (service->busy);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        service.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    }

    void picture (const juce::String& stem)
    {
        fenwa::test::savePanelPicture (panel->createComponentSnapshot (panel->getLocalBounds()), "updates-" + stem + ".png");
    }

    bool relaunched = false;
    std::unique_ptr<ReleaseServer> server;
    juce::File downloads;
    juce::StringArray opened;
    FenwaLook look;
    std::unique_ptr<Commerce> service;
    std::unique_ptr<CommercePanel> panel;
};
} // namespace

TEST_F (UpdatesPanelOverHttps, TheButtonsFollowTheServiceFromCheckToInstall)
{
    if (relaunched)
        return;

    publishUpdate();
    // Built, the panel already shows the service's state, before its first tick.
    EXPECT_EQ (stateOf (*panel), fresh);
    picture ("fresh");

    click (panel->downloadButton); // disabled: nothing happens
    EXPECT_FALSE (service->busy);

    click (panel->checkButton);
    ASSERT_TRUE (waitUntilIdle (*service));
    EXPECT_TRUE (showsWithin (*panel, available));
    picture ("available");

    click (panel->installButton); // no installer yet
    EXPECT_TRUE (opened.isEmpty());

    // An installer that fails verification leaves it so; the update can be downloaded again.
    Route corrupt;
    corrupt.body = installerBytes();
    corrupt.body[100] = (char) (corrupt.body[100] ^ 1);
    server->setRoute (installerPath, corrupt);
    click (panel->downloadButton);
    ASSERT_TRUE (waitUntilIdle (*service));
    EXPECT_TRUE (showsWithin (*panel, { "Download failed verification. Nothing was installed.", true, true, false, true }));
    picture ("download-failed");

    publishUpdate();

    click (panel->downloadButton);
    ASSERT_TRUE (waitUntilIdle (*service));
    EXPECT_TRUE (showsWithin (*panel, ready));
    picture ("ready");

    click (panel->installButton);
    EXPECT_EQ (opened.joinIntoString (" "), "Fenwa-0.3.0-Setup.pkg");
    EXPECT_EQ (stateOf (*panel), ready);

    // A refused launch leaves the panel as it was.
    downloads.getChildFile ("Fenwa-0.3.0-Setup.pkg").appendText ("x");
    click (panel->installButton);
    EXPECT_EQ (opened.size(), 1);
    pump (300);
    EXPECT_EQ (stateOf (*panel), ready);

    // A later failed check keeps the known update, so "Download update" stays.
    Route broken;
    broken.status = 503;
    server->setRoute (latestPath, broken);
    click (panel->checkButton);
    ASSERT_TRUE (waitUntilIdle (*service));
    EXPECT_TRUE (showsWithin (*panel, { "No newer verified update available (or service unreachable).", true, true, true, true }));
}

TEST_F (UpdatesPanelOverHttps, NothingPublishedOrNoAnswerLeavesDownloadAndInstallDisabled)
{
    if (relaunched)
        return;

    const struct
    {
        const char* name;
        int status;
        const char* body;
        const char* text;
    } answers[] {
        { "empty token", 200, "{\"token\": \"\"}", "No update published." },
        { "status 404", 404, "", "No newer verified update available (or service unreachable)." },
        { "not JSON", 200, "<html>maintenance</html>", "No newer verified update available (or service unreachable)." },
    };
    for (const auto& answer : answers)
    {
        SCOPED_TRACE (answer.name);
        Route route;
        route.status = answer.status;
        route.body = utf8Bytes (answer.body);
        server->setRoute (latestPath, route);

        click (panel->checkButton);
        ASSERT_TRUE (waitUntilIdle (*service));
        EXPECT_TRUE (showsWithin (*panel, { answer.text, true, false, false, true }));
    }
    picture ("nothing-published");
}

// While a check runs every service button is disabled; closing the editor then (the panel goes
// with it) leaves the service working, and nothing touches the destroyed panel.
TEST_F (UpdatesPanelOverHttps, APanelDestroyedDuringACheckLeavesTheServiceWorking)
{
    if (relaunched)
        return;

    Route stalled;
    stalled.body = utf8Bytes (juce::String::repeatedString (" ", 1000));
    stalled.stallAfter = 10;
    server->setRoute (latestPath, stalled);

    click (panel->checkButton);
    ASSERT_TRUE (server->waitForRequests (1));
    EXPECT_TRUE (showsWithin (*panel, working));
    picture ("checking");

    // The disabled buttons start nothing more.
    panel->checkButton.onClick();
    panel->downloadButton.onClick();
    EXPECT_EQ (server->requestedPaths().size(), 1);

    // Hidden and shown again, the panel keeps showing the same state.
    click (panel->closeButton);
    EXPECT_FALSE (panel->isVisible());
    panel->present();
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (stateOf (*panel), working);

    closeWhileBusy();
}

TEST_F (UpdatesPanelOverHttps, APanelDestroyedDuringADownloadLeavesTheServiceWorking)
{
    if (relaunched)
        return;

    publishUpdate();
    click (panel->checkButton);
    ASSERT_TRUE (waitUntilIdle (*service));
    ASSERT_TRUE (showsWithin (*panel, available));

    Route stalled;
    stalled.body = installerBytes();
    stalled.stallAfter = 1000;
    server->setRoute (installerPath, stalled);
    click (panel->downloadButton);
    EXPECT_TRUE (showsWithin (*panel, { "Downloading verified update...", false, false, false, true }));
    picture ("downloading");

    closeWhileBusy();
    EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFiles), 0); // nothing half-written is kept
}

TEST_F (UpdatesPanelOverHttps, ACheckStartedFromAPanelThatIsThenDestroyedStillEndsWithItsAnswer)
{
    if (relaunched)
        return;

    publishUpdate();
    panel->checkButton.onClick();
    ASSERT_TRUE (service->busy);
    panel->setLookAndFeel (nullptr);
    panel.reset();

    ASSERT_TRUE (waitUntilIdle (*service));
    pump (300);
    EXPECT_EQ (service->updateText(), "Fenwa 0.3.0 is available.");
    EXPECT_TRUE (service->updateAvailable());

    // A new panel (a new editor) picks the state up at once.
    panel = std::make_unique<CommercePanel> (*service);
    EXPECT_EQ (stateOf (*panel), available);
}

// A build without a service address never asks the network; the panel says so and its buttons
// stay harmless.
TEST (UpdatesPanel, WithoutAServiceAddressItSaysSoAndNeverStartsAnything)
{
    const auto downloads = makeUniqueFolder ("fenwa-panel-unused");
    for (const char* address : { "", "http://127.0.0.1:9" })
    {
        Commerce service (address, releaseKey, downloads, buildSequence, false, nullptr);
        CommercePanel panel (service);
        const PanelState notConnected { "Online services are not connected yet.", true, false, false, true };
        EXPECT_EQ (stateOf (panel), notConnected);

        click (panel.checkButton);
        click (panel.downloadButton);
        for (int tick = 0; tick < 12; ++tick)
            CommerceTestProbe::tick (service);
        EXPECT_FALSE (service.busy);
        pump (300);
        EXPECT_EQ (stateOf (panel), notConnected);
    }
    downloads.deleteRecursively();
}
