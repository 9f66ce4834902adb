// The update service against a real HTTPS server on 127.0.0.1. Each test runs again in a copy of
// this program inside a private mount namespace that trusts a throwaway certificate authority
// (libcurl reads only the system's certificate store), so the machine itself is never changed.

#include "updates/Commerce.h"
#include "updates/Trust.h"

#include "CommerceProbe.h"
#include "ReleaseServer.h"
#include "ReleaseSigning.h"
#include "TrustedTest.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <vector>

using namespace fenwa::commerce;
using namespace fenwa::commerce::testing;

namespace
{
const char* const textAvailable = "Fenwa 0.3.0 is available.";
const char* const textNothingPublished = "No update published.";
const char* const textNoVerifiedUpdate = "No newer verified update available (or service unreachable).";
const char* const textReady = "Ready. Save your session; close Fenwa and your DAW when the installer asks.";
const char* const textDownloadFailed = "Download failed verification. Nothing was installed.";

// The body is the text's UTF-8 bytes, as served by the route.
juce::MemoryBlock textBody (const juce::String& text)
{
    return utf8Bytes (text);
}

/** The test release's installer: 100,000 bytes. */
juce::MemoryBlock installerBytes()
{
    // randomBytes with these arguments is expected to produce the same installer on every call;
    // size and digest checks rely on that.
    return randomBytes (100000, 2024);
}

juce::String digestOf (const juce::MemoryBlock& bytes)
{
    // Hex SHA-256 of the bytes, the digest that the record publishes.
    return juce::SHA256 (bytes).toHexString();
}

class UpdateServiceOverHttps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // When this reports true, no server or download folder is made, TearDown deletes nothing,
        // and every test body returns at once.
        relaunched = relaunchedInTrustedNamespace();
        if (relaunched)
            return;

        server = std::make_unique<ReleaseServer>();
        // downloads is two levels below a unique folder and is not created here. TearDown removes
        // the unique folder, and with it everything below.
        downloads = makeUniqueFolder ("fenwa-update-downloads")
                        .getChildFile ("Commerce")
                        .getChildFile ("Updates");
    }

    void TearDown() override
    {
        if (! relaunched)
            downloads.getParentDirectory().getParentDirectory().deleteRecursively();
    }

    // An empty baseUrl means the test server's address. The opener records each path it is given
    // and returns openerResult, so tests can make launching fail.
    std::unique_ptr<Commerce> makeService (const juce::String& baseUrl = {}, int stallTimeoutMs = Commerce::defaultStallTimeoutMs)
    {
        return std::make_unique<Commerce> (baseUrl.isEmpty() ? server->baseUrl() : baseUrl,
                                           sharedSigner().publicKeyBase64(), downloads, buildSequence, false,
                                           [this] (const juce::File& file) { opened.add (file.getFullPathName()); return openerResult; },
                                           stallTimeoutMs);
    }

    juce::var installerRecord (const juce::MemoryBlock& installer = installerBytes())
    {
        // The record names the installer's full address, its byte size and its SHA-256. Passing
        // other bytes changes both the size and the digest.
        return newerRecord (server->baseUrl() + installerPath, static_cast<juce::int64> (installer.getSize()), digestOf (installer));
    }

    void publish (const juce::var& record)
    {
        Route route;
        // The record is serialized to JSON, signed by sharedSigner into a token, wrapped as an
        // answer and served at latestPath; makeService trusts that signer's public key.
        route.body = textBody (tokenAnswer (sharedSigner().token (toJson (record))));
        server->setRoute (latestPath, route);
    }

    // The defaults, stallAfter -1 and bytesPerSecond 0, are what every full download here uses.
    // The stall tests pass an offset or a rate instead.
    void serveInstaller (const juce::MemoryBlock& bytes, int status = 200, int stallAfter = -1, int bytesPerSecond = 0)
    {
        Route route;
        route.status = status;
        route.body = bytes;
        route.stallAfter = stallAfter;
        route.bytesPerSecond = bytesPerSecond;
        server->setRoute (installerPath, route);
    }

    static void check (Commerce& service)
    {
        service.checkUpdates();
        // A failed ASSERT ends only this helper, but the failure is still recorded for the test.
        ASSERT_TRUE (waitUntilIdle (service));
    }

    static void download (Commerce& service)
    {
        service.downloadUpdate();
        ASSERT_TRUE (waitUntilIdle (service));
    }

    /** The names of the files in the download folder, sorted and joined by ", ". */
    juce::String downloadedFiles() const
    {
        juce::StringArray names;

        for (const auto& file : downloads.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());

        // The sort is case-sensitive, so the joined names come out in a fixed order for
        // comparison.
        names.sort (false);
        return names.joinIntoString (", ");
    }

    bool relaunched = false;
    std::unique_ptr<ReleaseServer> server;
    juce::File downloads;
    juce::StringArray opened;
    bool openerResult = true;
};
} // namespace

//==============================================================================
TEST_F (UpdateServiceOverHttps, WithoutAnHttpsAddressNothingIsEverRequested)
{
    if (relaunched)
        return;

    publish (installerRecord());

    // Neither a plain http address nor an ftp one may lead to a request. Ticks, checks and
    // downloads must all leave the service idle.
    for (const auto& address : { server->baseUrl().replace ("https://", "http://"), juce::String ("ftp://127.0.0.1/") })
    {
        auto service = makeService (address);

        for (int tick = 1; tick <= 20; ++tick)
            CommerceTestProbe::tick (*service);

        service->checkUpdates();
        service->downloadUpdate();

        EXPECT_FALSE (service->busy);
        EXPECT_EQ (service->updateText(), "Online services are not connected yet.");
        EXPECT_FALSE (service->updateAvailable());
    }

    // Waits long enough for any stray request to reach the server before checking that none
    // arrived.
    juce::Thread::sleep (300);
    EXPECT_TRUE (server->requestedPaths().isEmpty());
}

TEST_F (UpdateServiceOverHttps, ChecksAtTheTenthTickAndThenEveryDay)
{
    if (relaunched)
        return;

    publish (installerRecord());
    auto service = makeService();
    EXPECT_EQ (service->updateText(), "Check for the latest Fenwa version.");

    // Ticks one step at a time and waits until idle, so a check scheduled at some tick has
    // finished before requests are counted.
    auto tickUntil = [&service] (int tick)
    {
        while (CommerceTestProbe::ticks (*service) < tick)
            CommerceTestProbe::tick (*service);

        return waitUntilIdle (*service);
    };

    ASSERT_TRUE (tickUntil (5));
    EXPECT_EQ (server->requestedPaths().size(), 0);

    // A check asked for at tick 5 does not move the schedule.
    check (*service);
    EXPECT_EQ (server->requestedPaths().size(), 1);

    // The manual check at tick 5 is request 1, and the scheduled one at tick 10 makes 2. The daily
    // checks land at ticks 86400 and 172800, counted from the start, not from tick 10: 86399 still
    // shows 2, and 86400 shows 3.
    const std::vector<std::pair<int, int>> expectedRequestsAfterTick {
        { 9, 1 }, { 10, 2 }, { 86399, 2 }, { 86400, 3 }, { 172799, 3 }, { 172800, 4 },
    };

    for (const auto& [tick, requests] : expectedRequestsAfterTick)
    {
        ASSERT_TRUE (tickUntil (tick));
        EXPECT_EQ (server->requestedPaths().size(), requests) << "after tick " << tick;
    }

    EXPECT_EQ (service->updateText(), textAvailable);
}

TEST_F (UpdateServiceOverHttps, AGenuineNewerRecordMakesTheUpdateAvailable)
{
    if (relaunched)
        return;

    publish (installerRecord());

    // Trailing slashes of the base address are dropped.
    auto service = makeService (server->baseUrl() + "//");
    EXPECT_FALSE (service->updateAvailable());
    check (*service);

    EXPECT_EQ (service->updateText(), textAvailable);
    EXPECT_TRUE (service->updateAvailable());
    EXPECT_FALSE (service->installerReady());
    // A single request for exactly latestPath shows that no doubled slash reached the server.
    EXPECT_EQ (server->requestedPaths().joinIntoString (" "), latestPath);
    EXPECT_EQ (server->requestContentTypes().joinIntoString (" "), "application/json");
}

TEST_F (UpdateServiceOverHttps, AServerWhoseCertificateDoesNotNameItsHostIsNoAnswer)
{
    if (relaunched)
        return;

    // The server's certificate names 127.0.0.1 only.
    publish (installerRecord());
    // Same server, reached by a name its certificate does not carry.
    auto service = makeService (server->baseUrl().replace ("127.0.0.1", "localhost"));
    check (*service);

    EXPECT_EQ (service->updateText(), textNoVerifiedUpdate);
    EXPECT_FALSE (service->updateAvailable());
    // The connection is refused before the server records any request path.
    EXPECT_TRUE (server->requestedPaths().isEmpty());
}

TEST_F (UpdateServiceOverHttps, OnlyAGreaterSequenceIsNewer)
{
    if (relaunched)
        return;

    // 21 is expected to be no update and 22 an update, so an equal sequence never counts as newer.
    for (const auto& [sequence, expectedText, available] : std::vector<std::tuple<int, const char*, bool>> {
             { 21, textNoVerifiedUpdate, false }, { 22, textAvailable, true } })
    {
        publish (withProperty (installerRecord(), "sequence", sequence));
        auto service = makeService();
        check (*service);

        EXPECT_EQ (service->updateText(), expectedText) << "sequence " << sequence;
        EXPECT_EQ (service->updateAvailable(), available) << "sequence " << sequence;
    }
}

TEST_F (UpdateServiceOverHttps, AnswersWithoutAVerifiedNewerRecordAreWordedAndStoreNothing)
{
    if (relaunched)
        return;

    const auto& signer = sharedSigner();
    const auto recordText = toJson (installerRecord());
    const auto goodAnswer = tokenAnswer (signer.token (recordText));
    // Keeps the genuine token up to and including its first '.', then appends a signature made by
    // another ReleaseSigner instead of sharedSigner.
    const auto forged = [&]
    {
        const auto token = signer.token (recordText);
        return tokenAnswer (token.upToFirstOccurrenceOf (".", true, false)
                            + base64 (ReleaseSigner().sign (utf8Bytes (recordText))));
    }();

    auto answerOf = [] (int status, const juce::String& text, const juce::String& location = {})
    {
        Route route;
        route.status = status;
        route.body = utf8Bytes (text);
        route.location = location;
        return route;
    };

    // /elsewhere serves a genuine answer, so the redirect case fails only because the redirect is
    // not followed; the check after the loop confirms that.
    Route elsewhere = answerOf (200, goodAnswer);
    server->setRoute ("/elsewhere", elsewhere);

    struct Case { const char* name; Route route; const char* text; };
    // Only a missing or empty token reads as nothing published. Every other case reads as no
    // verified update. The 16,385-byte body is one byte over the size that the next test reads.
    // The payload case pads the record with spaces to 4,097 characters before signing.
    const std::vector<Case> cases {
        { "empty token", answerOf (200, tokenAnswer ({})), textNothingPublished },
        { "no token", answerOf (200, "{\"notes\": \"nothing yet\"}"), textNothingPublished },
        { "status 404", answerOf (404, goodAnswer), textNoVerifiedUpdate },
        { "status 500", answerOf (500, goodAnswer), textNoVerifiedUpdate },
        { "not JSON", answerOf (200, "<html>maintenance</html>"), textNoVerifiedUpdate },
        { "body of 16,385 bytes", answerOf (200, goodAnswer + juce::String::repeatedString (" ", 16385 - goodAnswer.length())), textNoVerifiedUpdate },
        { "redirect to a good answer", answerOf (302, goodAnswer, server->baseUrl() + "/elsewhere"), textNoVerifiedUpdate },
        { "forged signature", answerOf (200, forged), textNoVerifiedUpdate },
        { "salt of 20 bytes", answerOf (200, tokenAnswer (signer.token (recordText, 20))), textNoVerifiedUpdate },
        { "payload over 4096 bytes", answerOf (200, tokenAnswer (signer.token (recordText + juce::String::repeatedString (" ", 4097 - recordText.length())))), textNoVerifiedUpdate },
    };

    for (const auto& c : cases)
    {
        server->setRoute (latestPath, c.route);
        auto service = makeService();
        check (*service);

        EXPECT_EQ (service->updateText(), c.text) << c.name;
        EXPECT_FALSE (service->updateAvailable()) << c.name;
    }

    EXPECT_FALSE (server->requestedPaths().contains ("/elsewhere"));
    // One request per case: every service asked latestPath exactly once.
    EXPECT_EQ (server->requestedPaths().size(), static_cast<int> (cases.size()));
}

TEST_F (UpdateServiceOverHttps, AnAnswerOfExactly16384BytesIsRead)
{
    if (relaunched)
        return;

    const auto answer = tokenAnswer (sharedSigner().token (toJson (installerRecord())));
    Route route;
    // Spaces pad the genuine answer to 16,384 characters. Being ASCII, that is 16,384 bytes, which
    // the ASSERT confirms.
    route.body = utf8Bytes (answer + juce::String::repeatedString (" ", 16384 - answer.length()));
    ASSERT_EQ (route.body.getSize(), 16384u);
    server->setRoute (latestPath, route);

    auto service = makeService();
    check (*service);
    EXPECT_EQ (service->updateText(), textAvailable);
}

TEST_F (UpdateServiceOverHttps, AFailedLaterCheckKeepsTheKnownUpdate)
{
    if (relaunched)
        return;

    publish (installerRecord());
    auto service = makeService();
    check (*service);
    ASSERT_TRUE (service->updateAvailable());

    Route broken;
    broken.status = 503;
    server->setRoute (latestPath, broken);
    check (*service);

    EXPECT_EQ (service->updateText(), textNoVerifiedUpdate);
    // The text reports the failed check, while updateAvailable keeps the record verified earlier.
    EXPECT_TRUE (service->updateAvailable());
}

TEST_F (UpdateServiceOverHttps, RequestsWhileBusyAreDroppedAndShutdownStopsAStalledCheck)
{
    if (relaunched)
        return;

    Route stalled;
    // A 1000-byte body that stalls after 10 bytes keeps the first check busy. waitForRequests
    // makes sure it has reached the server before more requests are made.
    stalled.body = utf8Bytes (juce::String::repeatedString (" ", 1000));
    stalled.stallAfter = 10;
    server->setRoute (latestPath, stalled);

    auto service = makeService();
    service->checkUpdates();
    ASSERT_TRUE (server->waitForRequests (1));

    // A check, a download and ten ticks, the tenth being when a check is scheduled, all arrive
    // while busy. After 300 ms the server has still seen only one request.
    service->checkUpdates();
    service->downloadUpdate();
    for (int tick = 1; tick <= 10; ++tick)
        CommerceTestProbe::tick (*service);

    juce::Thread::sleep (300);
    EXPECT_TRUE (service->busy);
    EXPECT_EQ (server->requestedPaths().size(), 1);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Destroying the service must end the stalled request within 3 seconds.
    service.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
}

TEST_F (UpdateServiceOverHttps, DownloadsKeepOnlyAnInstallerThatPassesEveryCheck)
{
    if (relaunched)
        return;

    const auto installer = installerBytes();
    auto flipped = installer;
    // Flipping one bit keeps the size the same but changes the digest.
    flipped[50000] = static_cast<char> (flipped[50000] ^ 0x10);
    auto longer = installer;
    longer.append ("x", 1);

    struct Case { const char* name; juce::MemoryBlock served; int status; bool good; };
    const std::vector<Case> cases {
        { "one byte short", juce::MemoryBlock (installer.getData(), installer.getSize() - 1), 200, false },
        { "one byte long", longer, 200, false },
        { "one bit flipped", flipped, 200, false },
        { "status 404", installer, 404, false },
        { "exact", installer, 200, true },
    };

    publish (installerRecord());
    // An older installer already in the folder must survive every case, failed or good; the last
    // check reads it back. The folder is created here so the file can be written before any
    // download.
    const auto older = downloads.getChildFile ("Fenwa-0.2.0-Setup.pkg");
    ASSERT_TRUE (downloads.createDirectory());
    ASSERT_TRUE (older.replaceWithText ("older installer"));

    for (const auto& c : cases)
    {
        serveInstaller (c.served, c.status);
        auto service = makeService();
        check (*service);
        ASSERT_TRUE (service->updateAvailable());
        download (*service);

        const auto target = downloads.getChildFile ("Fenwa-0.3.0-Setup.pkg");
        EXPECT_EQ (service->updateText(), c.good ? textReady : textDownloadFailed) << c.name;
        EXPECT_EQ (service->installerReady(), c.good) << c.name;
        // A failed download leaves no new file behind, not even a partial one.
        EXPECT_EQ (downloadedFiles(), c.good ? "Fenwa-0.2.0-Setup.pkg, Fenwa-0.3.0-Setup.pkg" : "Fenwa-0.2.0-Setup.pkg") << c.name;

        if (c.good)
        {
            juce::MemoryBlock saved;
            ASSERT_TRUE (target.loadFileAsData (saved));
            EXPECT_EQ (saved, installer);
        }
    }

    EXPECT_EQ (older.loadFileAsString(), "older installer");
}

TEST_F (UpdateServiceOverHttps, LaunchingReverifiesTheInstallerOnDisk)
{
    if (relaunched)
        return;

    const auto installer = installerBytes();
    publish (installerRecord (installer));
    serveInstaller (installer);

    auto service = makeService();
    // Launching is refused before a check and again before a download.
    EXPECT_FALSE (service->launchInstaller());
    check (*service);
    EXPECT_FALSE (service->launchInstaller());
    download (*service);
    ASSERT_EQ (service->updateText(), textReady);

    const auto target = downloads.getChildFile ("Fenwa-0.3.0-Setup.pkg");
    EXPECT_TRUE (service->launchInstaller());
    // The opener received exactly one path, the stored installer's.
    EXPECT_EQ (opened.joinIntoString ("|"), target.getFullPathName());

    // The opener's own answer is the result.
    openerResult = false;
    EXPECT_FALSE (service->launchInstaller());
    openerResult = true;

    auto changed = installer;
    changed[10] = static_cast<char> (changed[10] ^ 0x01);
    auto longer = installer;
    // Appending a zero byte keeps every original byte and adds one more.
    longer.append ("\0", 1);

    // The changed and longer files are refused without calling the opener. Writing the original
    // bytes back makes launching work again, so each launch reads the file anew.
    for (const juce::MemoryBlock* content : std::initializer_list<const juce::MemoryBlock*> { &changed, &longer, &installer })
    {
        opened.clear();
        ASSERT_TRUE (target.replaceWithData (content->getData(), content->getSize()));
        const bool intact = content == &installer;

        EXPECT_EQ (service->launchInstaller(), intact);
        EXPECT_EQ (opened.size(), intact ? 1 : 0);
    }

    ASSERT_TRUE (target.deleteFile());
    // Once the file is gone, installerReady turns false too.
    EXPECT_FALSE (service->installerReady());
    EXPECT_FALSE (service->launchInstaller());
}

TEST_F (UpdateServiceOverHttps, ShutdownDuringAStalledDownloadFinishesPromptly)
{
    if (relaunched)
        return;

    const auto installer = installerBytes();
    publish (installerRecord (installer));
    // The installer stops after 40,000 of its 100,000 bytes. The two requests awaited are the
    // check and the download.
    serveInstaller (installer, 200, 40000);

    auto service = makeService();
    check (*service);
    service->downloadUpdate();
    ASSERT_TRUE (server->waitForRequests (2));
    juce::Thread::sleep (300);
    EXPECT_TRUE (service->busy);
    EXPECT_EQ (service->updateText(), "Downloading verified update...");

    const auto started = juce::Time::getMillisecondCounterHiRes();
    service.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    // Shutting down mid-download leaves no file.
    EXPECT_EQ (downloadedFiles(), "");
}

TEST_F (UpdateServiceOverHttps, ADownloadWithoutProgressForTheStallLimitIsStoppedAndLeavesNothing)
{
    if (relaunched)
        return;

    // 200 bytes a second stays above libcurl's own low-speed limit, so only the stall limit ends it.
    struct Case { const char* name; int bytesPerSecond; const char* text; };
    // With the stall limit of 2000 ms passed below, 100,000 bytes a second delivers the
    // 100,000-byte installer in about a second. At 200 bytes a second, too little arrives within
    // any 2-second window.
    const Case cases[] {
        { "at full speed", 0, textReady },
        { "slowly, a piece well within the limit", 100000, textReady },
        { "trickling 200 bytes a second", 200, "Download stopped: no progress for 2 seconds. Nothing was installed." },
    };

    const auto installer = installerBytes();
    publish (installerRecord (installer));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        serveInstaller (installer, 200, -1, c.bytesPerSecond);
        auto service = makeService ({}, 2000);
        check (*service);
        ASSERT_TRUE (service->updateAvailable());
        download (*service);

        // The case counts as good exactly when its expected text is the ready text.
        const bool good = juce::String (c.text) == textReady;
        EXPECT_EQ (service->updateText(), c.text);
        EXPECT_EQ (service->installerReady(), good);
        EXPECT_EQ (downloadedFiles(), good ? "Fenwa-0.3.0-Setup.pkg" : "");

        // Nothing is left running: the next check goes out and is answered.
        const auto requests = server->requestedPaths().size();
        check (*service);
        // One more request was served after the download ended, so nothing from it is still
        // running.
        EXPECT_EQ (server->requestedPaths().size(), requests + 1);
        EXPECT_EQ (service->updateText(), textAvailable);

        // Empties the folder between cases, so each case's file list starts from nothing.
        downloads.deleteRecursively();
    }
}
