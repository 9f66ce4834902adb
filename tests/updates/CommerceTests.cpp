/*
 * Checks the update service's settings and how it behaves when it has no release address or no
 * verified record. The tests cover the built-in release key's shape, the processor-owned service
 * in a default build, the fixed download folder and installer naming, and that a service with
 * nothing to act on stays idle and leaves the downloads folder empty. Services are built with
 * their timer off, so CommerceTestProbe drives their schedule by hand and waitUntilIdle polls the
 * busy flag.
 */
#include "core/PluginProcessor.h"
#include "updates/Commerce.h"
#include "updates/Trust.h"

#include "CommerceProbe.h"
#include "ReleaseServer.h"

#include <gtest/gtest.h>

using namespace fenwa::commerce;
using namespace fenwa::commerce::testing;

namespace
{
// Status text a service shows when built without a service address; it is compared verbatim.
const char* const textNotConfigured = "Online services are not connected yet.";
} // namespace

TEST (UpdateServiceSettings, TheBuiltInReleaseKeyIsAnRsa2048SubjectPublicKeyInfo)
{
    const juce::String key (releaseKey);
    // The key must be base64 text of a SubjectPublicKeyInfo whose RSA key extracts to the expected
    // size.
    EXPECT_EQ (key.length(), 392);
    EXPECT_EQ (rsaKeyFromSubjectPublicKeyInfo (decodeBase64 (key)).getSize(), 270u);
}

TEST (UpdateServiceSettings, ADefaultBuildIsNotConnectedAndTheProcessorOwnsItsService)
{
    // A build given a release address would reach for the network, so this test holds only for the
    // default empty address.
    if (juce::String (serviceBaseUrl).isNotEmpty())
        GTEST_SKIP() << "built with a release service address";

    const auto library = makeUniqueFolder ("fenwa-update-library");
    {
        // The processor lives in its own scope so that it and its service are destroyed before the
        // library folder is deleted.
        FenwaProcessor processor (library);

        EXPECT_EQ (processor.commerce.updateText(), textNotConfigured);
        EXPECT_FALSE (processor.commerce.updateAvailable());
        EXPECT_FALSE (processor.commerce.installerReady());
        EXPECT_FALSE (processor.commerce.launchInstaller());

        // Neither call may start a worker or change the text while no address is set.
        processor.commerce.checkUpdates();
        processor.commerce.downloadUpdate();
        EXPECT_FALSE (processor.commerce.busy);
        EXPECT_EQ (processor.commerce.updateText(), textNotConfigured);
    }
    library.deleteRecursively();
}

TEST (UpdateServiceSettings, InstallersGoToAFixedFolderUnderTheNamesOfTheirVersion)
{
    const auto folder = Commerce::defaultDownloadFolder();
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    EXPECT_EQ (folder, appData.getChildFile ("QORV/Fenwa/Commerce/Updates"));
    EXPECT_EQ (Commerce::installerFileName ("0.3.0"), "Fenwa-0.3.0-Setup.pkg");
}

TEST (UpdateService, DownloadWithoutAVerifiedRecordDoesNothing)
{
    const auto downloads = makeUniqueFolder ("fenwa-update-downloads");
    bool openerCalled = false;

    {
        // Port 9 on loopback: nothing must be asked of it anyway.
        Commerce service ("https://127.0.0.1:9", releaseKey, downloads, buildSequence, false,
                          [&openerCalled] (const juce::File&) { openerCalled = true; return true; });

        // With no checked record there is nothing to fetch, so the port is never contacted and no
        // file appears.
        service.downloadUpdate();
        ASSERT_TRUE (waitUntilIdle (service));

        EXPECT_EQ (service.updateText(), "Check for the latest Fenwa version.");
        EXPECT_FALSE (service.installerReady());
        EXPECT_FALSE (service.launchInstaller());
        EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // Checked after the service's scope ends, so its destruction cannot have called the opener
    // either.
    EXPECT_FALSE (openerCalled);
    downloads.deleteRecursively();
}

TEST (UpdateService, TheScheduleCountsTicksEvenWhenNotConfigured)
{
    const auto downloads = makeUniqueFolder ("fenwa-update-unused");

    {
        Commerce service ({}, releaseKey, downloads, buildSequence, false, nullptr);

        // Ticks are driven by hand; each one is counted even though an empty address means no
        // check ever starts.
        for (int tick = 0; tick < 86400; ++tick)
            CommerceTestProbe::tick (service);

        EXPECT_EQ (CommerceTestProbe::ticks (service), 86400);
        EXPECT_FALSE (service.busy);
        EXPECT_EQ (service.updateText(), textNotConfigured);
    }

    downloads.deleteRecursively();
}
