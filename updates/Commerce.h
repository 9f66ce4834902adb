#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace fenwa::commerce
{
/** The release service's base address, a setting of the build; empty unless configured. */
extern const char* const serviceBaseUrl;

/** Base64 of the DER SubjectPublicKeyInfo of the release public key, a setting of the build. */
extern const char* const releaseKey;

/** Keeps the installation up to date: checks the release service for a signed release record
    10 seconds after construction and then every 86,400 seconds, on request downloads the installer
    with size and SHA-256 verification, and opens the verified installer.

    All public operations run on the message thread. Network and file work runs on at most one
    worker thread at a time; a request made while one runs is dropped. */
class Commerce : private juce::Timer
{
public:
    /** Opens a verified installer file; returns whether that succeeded. */
    using Opener = std::function<bool (const juce::File&)>;

    /** The service of this build: the configured address and key, the user's download folder,
        this build's sequence, the one-second timer and the desktop's default handler. */
    Commerce();

    /** How long a download may go without a piece of the installer arriving before it is stopped. */
    static constexpr int defaultStallTimeoutMs = 30000;

    /** A service with everything given: the base address, the release key (Base64 of a DER
        SubjectPublicKeyInfo), the download folder, the running build's sequence, whether the
        one-second timer runs, the opener of verified installers and the stall limit of downloads.
        Tests use it to stay away from the real service and the user's folders. */
    Commerce (juce::String baseUrl,
              juce::String publicKeyBase64,
              juce::File downloadFolder,
              int currentSequence,
              bool runTimer,
              Opener installerOpener,
              int stallTimeoutMs = defaultStallTimeoutMs);

    /** Stops the timer, stops any running transfer and waits for the worker. */
    ~Commerce() override;

    juce::String updateText() const;

    /** True once a verified record of a newer release is known; cheap enough to poll. */
    bool updateAvailable() const;

    /** True when the last verified installer download still exists as a file. */
    bool installerReady() const;

    void checkUpdates();
    void downloadUpdate();

    /** Verifies the downloaded installer again (record, size, digest) and opens it. */
    bool launchInstaller();

    /** A worker task runs; read directly by the updates panel. */
    std::atomic<bool> busy { false };

    /** "QORV/Fenwa/Commerce/Updates" under the user's application-data directory. */
    static juce::File defaultDownloadFolder();

    /** "Fenwa-" + version + "-Setup" + ".pkg" or ".exe", by the release platform. */
    static juce::String installerFileName (const juce::String& version);

private:
    friend struct CommerceTestProbe;

    enum class TaskKind
    {
        check,
        download
    };

    class Transfer;
    class StallWatch;

    bool configured() const;
    void task (TaskKind kind);
    void runTask (TaskKind kind);
    void runCheck();
    void runDownload();
    juce::String request (const juce::String& path);
    void timerCallback() override;

    const juce::String baseUrl;
    const juce::String publicKey;
    const juce::File downloadFolder;
    const int sequence;
    const Opener opener;
    const int stallTimeoutMs;

    juce::File installerFile;
    juce::String updateStatus;
    juce::var releaseRecord;
    mutable juce::CriticalSection lock;

    std::atomic<bool> stopping { false };
    std::thread worker;
    int tickCount = 0;

    // The network stream the worker is reading, so that shutdown can cancel a stalled transfer.
    std::mutex transferMutex;
    juce::WebInputStream* activeTransfer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Commerce)
};
} // namespace fenwa::commerce
