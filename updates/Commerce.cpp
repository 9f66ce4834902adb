/*
 * Checks a release service for a signed release record, on a one-second timer or on request,
 * downloads the installer it names and opens it after checking it again. checkUpdates,
 * downloadUpdate and the timer all go through task, which flips busy from false to true and only
 * then starts one worker thread running runCheck or runDownload; the worker clears busy as it
 * ends. The worker writes releaseRecord, updateStatus and installerFile under lock, which the
 * message-thread getters also take. Each network read goes through a Transfer, whose stream the
 * destructor can cancel, and a download also runs a StallWatch thread that cancels a stream gone
 * quiet.
 */
#include "updates/Commerce.h"

#include "updates/DesktopOpener.h"
#include "updates/Trust.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>

namespace fenwa::commerce
{
namespace
{
constexpr int tickPeriodMs = 1000;
constexpr int firstCheckTick = 10;
// Ticks are seconds: the first check comes on tick 10 and later ones on ticks 86400, 172800 and so
// on, one a day.
constexpr int checkIntervalTicks = 86400;
constexpr int connectionTimeoutMs = 8000;
// The read loop in request stops only once the body is past this cap, so a body may reach 16384 +
// 2048 bytes before it is thrown away whole.
constexpr int maxAnswerBytes = 16384;
constexpr int answerPieceBytes = 2048;
// A read returns only with a whole piece, so the piece is small enough that any link libcurl keeps
// open (100 bytes a second or more) delivers one well within the stall limit.
constexpr int downloadPieceBytes = 2048;
constexpr size_t downloadBufferBytes = 16384;

const char* const textConfigured = "Check for the latest Fenwa version.";
const char* const textNotConfigured = "Online services are not connected yet.";
const char* const textNothingPublished = "No update published.";
const char* const textNoVerifiedUpdate = "No newer verified update available (or service unreachable).";
const char* const textDownloading = "Downloading verified update...";
const char* const textReady = "Ready. Save your session; close Fenwa and your DAW when the installer asks.";
const char* const textDownloadFailed = "Download failed verification. Nothing was installed.";

// Whole seconds, rounded: the default 30000 ms reads "30 seconds" and 1000 ms reads "1 second".
juce::String stalledText (int stallTimeoutMs)
{
    const auto seconds = juce::roundToInt (stallTimeoutMs / 1000.0);
    return "Download stopped: no progress for " + juce::String (seconds) + (seconds == 1 ? " second" : " seconds")
         + ". Nothing was installed.";
}

bool platformIsMac()
{
    return juce::String (releasePlatform()).startsWith ("macos");
}

/** The SHA-256 of a file as 64 lower-case hexadecimal digits, or "" when it cannot be read
    (juce::SHA256 of an unopenable file would quietly give the digest of nothing). */
juce::String fileDigest (const juce::File& file)
{
    juce::FileInputStream input (file);

    if (! input.openedOk())
        return {};

    return juce::SHA256 (input).toHexString();
}
} // namespace

//==============================================================================
/** One GET on the worker thread, registered with the service while it lives so that shutdown can
    cancel it. Redirects are never followed. */
class Commerce::Transfer
{
public:
    // The stream is configured first, then published in activeTransfer under transferMutex, and
    // connected outside the lock so the Commerce destructor can take the lock and cancel a connect
    // in progress.
    Transfer (Commerce& ownerToUse, const juce::String& address, const juce::String& extraHeaders)
        : owner (ownerToUse),
          stream (juce::URL::createWithoutParsing (address), false)
    {
        stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (0);

        if (extraHeaders.isNotEmpty())
            stream.withExtraHeaders (extraHeaders);

        {
            const std::lock_guard<std::mutex> guard (owner.transferMutex);

            // Checked under the same mutex the destructor takes after setting stopping: either the
            // destructor finds this stream and cancels it, or this constructor sees stopping and
            // never connects, so succeeded() stays false.
            if (owner.stopping)
                return;

            owner.activeTransfer = &stream;
            registered = true;
        }

        connected = stream.connect (nullptr);
    }

    ~Transfer()
    {
        if (registered)
        {
            const std::lock_guard<std::mutex> guard (owner.transferMutex);
            owner.activeTransfer = nullptr;
        }
    }

    /** Connected with status 200. */
    bool succeeded() { return registered && connected && stream.getStatusCode() == 200; }

    juce::WebInputStream& input() { return stream; }

private:
    Commerce& owner;
    juce::WebInputStream stream;
    bool registered = false;
    bool connected = false;

    JUCE_DECLARE_NON_COPYABLE (Transfer)
};

//==============================================================================
/** Cancels a download's network stream when no piece of the installer has arrived for the stall
    limit. A read returns only with the whole piece it asked for (or at the end of the stream), and
    libcurl's own low-speed limit ends only transfers slower than 100 bytes a second, so a server
    that trickles a little faster than that would otherwise keep the worker, and with it every
    later check, busy for good. */
class Commerce::StallWatch
{
public:
    // watcher is declared last, so every member its thread reads is constructed before the thread
    // starts.
    StallWatch (juce::WebInputStream& streamToWatch, int timeoutMs)
        : stream (streamToWatch), limit (timeoutMs), watcher ([this] { watch(); })
    {
    }

    // finished is set under the mutex before the notify, so the watcher cannot miss it between its
    // check and its wait; join then ensures the thread no longer touches the stream.
    ~StallWatch()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            finished = true;
        }
        wake.notify_one();
        watcher.join();
    }

    /** A piece has arrived: the limit starts again. */
    void progressed()
    {
        {
            const std::lock_guard<std::mutex> guard (mutex);
            // A counter rather than a flag: the watcher compares it with the value it saw, so
            // every piece, however close to the last, restarts the limit.
            ++pieces;
        }
        wake.notify_one();
    }

    bool stalled() const { return fired; }

private:
    void watch()
    {
        std::unique_lock<std::mutex> guard (mutex);

        for (;;)
        {
            const auto seen = pieces;

            // The predicate makes spurious wake-ups harmless; wait_for returns false only when the
            // full limit passes with no new piece and no finish.
            if (! wake.wait_for (guard, limit, [&] { return finished || pieces != seen; }))
            {
                fired = true;
                stream.cancel(); // the worker's read returns with what it has
                return;
            }

            if (finished)
                return;
        }
    }

    juce::WebInputStream& stream;
    const std::chrono::milliseconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    bool finished = false;
    std::uint64_t pieces = 0;
    std::atomic<bool> fired { false };
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (StallWatch)
};

//==============================================================================
Commerce::Commerce()
    : Commerce (serviceBaseUrl, releaseKey, defaultDownloadFolder(), buildSequence, true, openWithDesktopHandler)
{
}

Commerce::Commerce (juce::String baseUrlToUse,
                    juce::String publicKeyBase64,
                    juce::File downloadFolderToUse,
                    int currentSequence,
                    bool runTimer,
                    Opener installerOpener,
                    int stallTimeoutMsToUse)
    : baseUrl (std::move (baseUrlToUse)),
      publicKey (std::move (publicKeyBase64)),
      downloadFolder (std::move (downloadFolderToUse)),
      sequence (currentSequence),
      opener (std::move (installerOpener)),
      stallTimeoutMs (stallTimeoutMsToUse)
{
    updateStatus = configured() ? textConfigured : textNotConfigured;

    if (runTimer)
        startTimer (tickPeriodMs);
}

Commerce::~Commerce()
{
    stopTimer();
    // stopping is set before the lock is taken, which lets a Transfer built meanwhile refuse to
    // register, and it also ends the read loops of request and runDownload.
    stopping = true;

    {
        const std::lock_guard<std::mutex> guard (transferMutex);

        if (activeTransfer != nullptr)
            activeTransfer->cancel();
    }

    if (worker.joinable())
        worker.join();
}

juce::File Commerce::defaultDownloadFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("QORV")
        .getChildFile ("Fenwa")
        .getChildFile ("Commerce")
        .getChildFile ("Updates");
}

juce::String Commerce::installerFileName (const juce::String& version)
{
    return "Fenwa-" + version + "-Setup" + (platformIsMac() ? ".pkg" : ".exe");
}

juce::String Commerce::updateText() const
{
    const juce::ScopedLock guard (lock);
    return updateStatus;
}

bool Commerce::updateAvailable() const
{
    const juce::ScopedLock guard (lock);
    return validUpdate (releaseRecord, sequence);
}

bool Commerce::installerReady() const
{
    const juce::ScopedLock guard (lock);
    return installerFile.existsAsFile();
}

void Commerce::checkUpdates()
{
    task (TaskKind::check);
}

void Commerce::downloadUpdate()
{
    task (TaskKind::download);
}

bool Commerce::launchInstaller()
{
    const juce::ScopedLock guard (lock);

    // Everything is checked again at launch, so an installer changed or truncated on disk since
    // its download no longer matches the record's size or SHA-256 and is not opened.
    if (! validUpdate (releaseRecord, sequence) || ! installerFile.existsAsFile()
        || installerFile.getSize() != static_cast<juce::int64> (releaseRecord["size"])
        || fileDigest (installerFile) != releaseRecord["sha256"].toString())
        return false;

    return opener != nullptr && opener (installerFile);
}

bool Commerce::configured() const
{
    return baseUrl.startsWith ("https://");
}

void Commerce::timerCallback()
{
    // The count advances on every tick, so a scheduled check that falls on a busy or unconfigured
    // tick is skipped until the next scheduled tick, not retried.
    ++tickCount;

    if (! configured() || busy)
        return;

    if (tickCount == firstCheckTick || tickCount % checkIntervalTicks == 0)
        task (TaskKind::check);
}

void Commerce::task (TaskKind kind)
{
    if (! configured())
        return;

    bool idle = false;

    // compare_exchange_strong makes the test and the set one step, so two callers can never both
    // start a worker.
    if (! busy.compare_exchange_strong (idle, true))
        return;

    // A previous worker has cleared busy, so it has finished or is just returning.
    if (worker.joinable())
        worker.join();

    try
    {
        worker = std::thread ([this, kind] { runTask (kind); });
    }
    catch (...)
    {
        busy = false;
    }
}

void Commerce::runTask (TaskKind kind)
{
    try
    {
        if (kind == TaskKind::check)
            runCheck();
        else
            runDownload();
    }
    catch (...)
    {
        // The status keeps whatever it held; the service stays usable.
    }

    // busy is cleared on every path, exceptions included, as the worker's last step; task relies
    // on that when it joins.
    busy = false;
}

juce::String Commerce::request (const juce::String& path)
{
    Transfer transfer (*this, baseUrl.trimCharactersAtEnd ("/") + path, "Content-Type: application/json\r\n");

    if (! transfer.succeeded())
        return {};

    auto& input = transfer.input();
    juce::MemoryOutputStream body (256);
    char piece[answerPieceBytes];

    while (! stopping && ! input.isExhausted() && body.getDataSize() <= static_cast<size_t> (maxAnswerBytes))
    {
        const auto got = input.read (piece, answerPieceBytes);

        if (got <= 0)
            break;

        body.write (piece, static_cast<size_t> (got));
    }

    if (body.getDataSize() > static_cast<size_t> (maxAnswerBytes))
        return {};

    return body.toUTF8();
}

void Commerce::runCheck()
{
    const auto platform = platformIsMac() ? "macos" : "windows";
    const auto answerText = request (juce::String ("/releases/latest?product=fenwa&platform=") + platform);
    // An empty answer (unreachable, not status 200 or over the cap) becomes a void var, so token
    // is empty, and any record must still pass validUpdate to be used.
    const auto answer = answerText.isEmpty() ? juce::var() : juce::JSON::parse (answerText);
    const auto token = answer["token"].toString();
    const auto record = verifyToken (token, publicKey);

    const juce::ScopedLock guard (lock);

    // A failed check leaves releaseRecord as it was, so a newer release found earlier stays
    // available for download.
    if (validUpdate (record, sequence))
    {
        releaseRecord = record;
        updateStatus = "Fenwa " + record["version"].toString() + " is available.";
    }
    else
    {
        // A JSON object with no token means the service has nothing published; any other failure,
        // from no answer to a record that is not newer, gets the broader text.
        updateStatus = answer.isObject() && token.isEmpty() ? textNothingPublished : textNoVerifiedUpdate;
    }
}

void Commerce::runDownload()
{
    juce::var record;

    {
        const juce::ScopedLock guard (lock);
        record = releaseRecord.clone();

        // Without a verified record there is nothing to download; the status stays as it was.
        if (! validUpdate (record, sequence))
            return;

        updateStatus = textDownloading;
    }

    downloadFolder.createDirectory();
    const auto target = downloadFolder.getChildFile (installerFileName (record["version"].toString()));
    // The download goes to a temporary file beside the target, which replaces the target only
    // after every check passes; the temporary is deleted when this object goes away.
    const juce::TemporaryFile temporary (target);
    const auto size = static_cast<juce::int64> (record["size"]);

    bool good = false;
    bool stalled = false;

    {
        auto output = std::make_unique<juce::FileOutputStream> (temporary.getFile(), downloadBufferBytes);
        Transfer transfer (*this, record["url"].toString(), {});

        juce::int64 written = 0;
        bool failed = true;

        // StallWatch runs only while data is read; its destructor at the end of this block joins
        // its thread before the checks below.
        if (transfer.succeeded() && output->openedOk() && output->getStatus().wasOk())
        {
            juce::HeapBlock<char> piece (downloadPieceBytes);
            StallWatch watch (transfer.input(), stallTimeoutMs);
            failed = false;

            while (written < size && ! stopping)
            {
                // Never asks for more than the record's size: with size 5000 the reads ask for
                // 2048, 2048 and 904 bytes.
                const auto wanted = static_cast<int> (std::min<juce::int64> (size - written, downloadPieceBytes));
                const auto got = transfer.input().read (piece.get(), wanted);

                // A zero or negative read, which a cancel by StallWatch or the destructor can
                // bring, or a failed write marks the download failed.
                if (got <= 0 || ! output->write (piece.get(), static_cast<size_t> (got)))
                {
                    failed = true;
                    break;
                }

                written += got;
                watch.progressed();
            }

            stalled = watch.stalled();
        }

        output->flush();
        failed = failed || ! output->getStatus().wasOk();
        output.reset();

        char extra = 0;
        // The checks stop at the first that fails: size, errors and shutdown, then a one-byte read
        // that must find the stream ended, so a server sending more than the recorded size is
        // refused, then the SHA-256, and only last the move onto the target.
        good = written == size
            && ! failed
            && ! stopping
            && transfer.input().read (&extra, 1) == 0
            && fileDigest (temporary.getFile()) == record["sha256"].toString()
            && temporary.overwriteTargetFileWithTemporary();
    }

    const juce::ScopedLock guard (lock);

    if (good)
    {
        installerFile = target;
        updateStatus = textReady;
    }
    else
    {
        // On failure installerFile keeps any earlier installer; the status tells a stall apart
        // from every other failure.
        updateStatus = stalled ? stalledText (stallTimeoutMs) : juce::String (textDownloadFailed);
    }
}
} // namespace fenwa::commerce
