/*
 * Starts a private jackd process with the dummy driver, tracks its lifetime, and runs small JACK
 * clients whose process callback calls a subclass's process. The constructor forks and execs jackd
 * with its output sent to a temporary log. waitUntilReady then opens probe clients until one
 * connects, and the destructor stops the process with SIGTERM, or SIGKILL if it does not exit.
 * JackClient opens a client on the named server without starting one. ToneSource and Recorder each
 * register two ports and write or measure audio on JACK's process thread, publishing results
 * through relaxed atomics that the test thread reads.
 */
#include "tests/standalone/JackServer.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fenwa::test
{
JackServer::JackServer (int rate, int block)
    : name ("fenwa-test-" + juce::Uuid().toString().substring (0, 12)), sampleRate (rate), blockSize (block)
{
    const auto logPath = log.getFile().getFullPathName();
    // The dummy driver runs at the given rate in periods of blockSize frames, e.g. "-r 48000 -p
    // 128". The strings are built before fork, and the child execs with pointers into its own copy
    // of args.
    const juce::StringArray args { "jackd", "--no-realtime", "-n", name, "-d", "dummy",
                                   "-r", juce::String (sampleRate), "-p", juce::String (blockSize) };
    // execvp needs a null-terminated pointer array, hence the trailing nullptr.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (const_cast<char*> (a.toRawUTF8()));
    argv.push_back (nullptr);
    const char* logName = logPath.toRawUTF8();
    // Taken before fork so the child can compare it with getppid once the death signal is armed.
    const pid_t parent = getpid();

    pid = fork();
    if (pid == 0)
    {
        // The server goes with the test even when the test dies without cleaning up.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, the death signal would never come, so the
        // child gives up instead of leaving a stray server.
        if (getppid() != parent)
            _exit (1);
        // stdout and stderr both go to the log that whyItDidNotStart prints. stdin comes from
        // /dev/null so jackd never reads the test's input.
        const int out = open (logName, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open ("/dev/null", O_RDONLY);
        // Exiting here shows up in waitUntilReady as an exited process, not as a timeout.
        if (out < 0 || in < 0)
            _exit (1);
        dup2 (in, STDIN_FILENO);
        dup2 (out, STDOUT_FILENO);
        dup2 (out, STDERR_FILENO);
        // execvp returns only on failure, so the lines after it run only when jackd could not be
        // executed. Their message lands in the log, and 127 is the exit status.
        execvp ("jackd", argv.data());
        const char message[] = "jackd could not be run; Debian's jackd2 package provides it\n";
        [[maybe_unused]] const auto written = write (STDERR_FILENO, message, sizeof (message) - 1);
        _exit (127);
    }
    // A failed fork returns -1, which leaves spawned false; hasExited, waitUntilReady and the
    // destructor then do nothing.
    spawned = pid > 0;
}

JackServer::~JackServer()
{
    if (! spawned || hasExited())
        return;

    // A clean stop lets jackd remove its sockets and shared memory.
    kill (pid, SIGTERM);
    // Gives jackd up to 100 × 20 ms = 2 s to exit on its own. After SIGKILL, the blocking waitpid
    // reaps it.
    for (int i = 0; i < 100 && ! hasExited(); ++i)
        juce::Thread::sleep (20);
    if (! hasExited())
    {
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
    }
}

bool JackServer::hasExited()
{
    // The answer is cached: once waitpid has reaped the pid, later calls could no longer report
    // it, and exited must stay true.
    if (! exited && spawned)
        exited = waitpid (pid, nullptr, WNOHANG) == pid;
    return exited;
}

bool JackServer::waitUntilReady (double seconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    // The loop also ends as soon as jackd exits, so a server that dies at once is reported within
    // one poll rather than after the whole timeout.
    while (spawned && ! hasExited() && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        jack_status_t status {};
        // JackNoStartServer keeps the probe from launching a server of its own. JackServerName
        // makes the last argument choose this server by name.
        if (auto* probe = jack_client_open ("fenwa-probe", (jack_options_t) (JackNoStartServer | JackServerName),
                                            &status, name.toRawUTF8()))
        {
            jack_client_close (probe);
            return true;
        }
        juce::Thread::sleep (50);
    }
    return false;
}

juce::String JackServer::whyItDidNotStart() const
{
    if (! spawned)
        return "no process could be started for jackd";
    // The log holds whatever jackd or the failed exec wrote.
    return "jackd did not accept clients; its output:\n" + log.getFile().loadFileAsString();
}

JackClient::JackClient (const juce::String& serverName, const char* clientName)
{
    jack_status_t status {};
    // On failure client stays null, and every other method then returns false, null or an empty
    // name.
    client = jack_client_open (clientName, (jack_options_t) (JackNoStartServer | JackServerName),
                               &status, serverName.toRawUTF8());
    if (client != nullptr)
        jack_set_process_callback (client, processCallback, this);
}

JackClient::~JackClient() { close(); }

void JackClient::close()
{
    if (client == nullptr)
        return;
    // Deactivating first stops process callbacks before the client is closed.
    if (active)
        jack_deactivate (client);
    jack_client_close (client);
    // Resetting makes close idempotent, since both a subclass destructor and ~JackClient call it.
    client = nullptr;
    active = false;
}

jack_port_t* JackClient::addPort (const char* shortName, bool isInput)
{
    return client == nullptr ? nullptr
                             : jack_port_register (client, shortName, JACK_DEFAULT_AUDIO_TYPE,
                                                   isInput ? JackPortIsInput : JackPortIsOutput, 0);
}

bool JackClient::activate()
{
    active = client != nullptr && jack_activate (client) == 0;
    return active;
}

bool JackClient::connect (const juce::String& source, const juce::String& destination)
{
    return client != nullptr && jack_connect (client, source.toRawUTF8(), destination.toRawUTF8()) == 0;
}

juce::String JackClient::portName (int index) const
{
    // index must be 0 or 1. An unregistered port gives an empty name.
    return ports[index] != nullptr ? juce::String (jack_port_name (ports[index])) : juce::String();
}

int JackClient::processCallback (jack_nframes_t numFrames, void* self)
{
    // Returning 0 tells JACK the cycle succeeded; a nonzero value would make JACK drop the client.
    static_cast<JackClient*> (self)->process (numFrames);
    return 0;
}

ToneSource::ToneSource (const juce::String& serverName, double frequency, float amplitudeToUse)
    : JackClient (serverName, "fenwa-tone"), amplitude (amplitudeToUse)
{
    ports[0] = addPort ("out_1", false);
    ports[1] = addPort ("out_2", false);
    // Radians per frame, e.g. 2π · 110 / 48000 ≈ 0.0144. If the client did not open, it is 0.
    phaseStep = client != nullptr ? juce::MathConstants<double>::twoPi * frequency / jack_get_sample_rate (client) : 0.0;
}

void ToneSource::process (jack_nframes_t numFrames)
{
    auto* left = static_cast<float*> (jack_port_get_buffer (ports[0], numFrames));
    auto* right = static_cast<float*> (jack_port_get_buffer (ports[1], numFrames));
    for (jack_nframes_t i = 0; i < numFrames; ++i)
    {
        left[i] = right[i] = amplitude * (float) std::sin (phase);
        // Wrapping keeps phase within [0, 2π), so precision does not degrade over a long run.
        phase = std::fmod (phase + phaseStep, juce::MathConstants<double>::twoPi);
    }
}

Recorder::Recorder (const juce::String& serverName) : JackClient (serverName, "fenwa-recorder")
{
    ports[0] = addPort ("in_1", true);
    ports[1] = addPort ("in_2", true);
}

void Recorder::process (jack_nframes_t numFrames)
{
    // Starting from the stored value makes peak a running maximum over all cycles.
    float loudest = peak.load (std::memory_order_relaxed);
    int bad = 0;
    for (auto* port : ports)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (port, numFrames));
        for (jack_nframes_t i = 0; i < numFrames; ++i)
        {
            // NaN and infinities are counted, not compared, so none of them ends up in the peak.
            if (! std::isfinite (in[i]))
                ++bad;
            else
                loudest = std::max (loudest, std::abs (in[i]));
        }
    }
    peak.store (loudest, std::memory_order_relaxed);
    nonFiniteSamples.fetch_add (bad, std::memory_order_relaxed);
    // Counts frames per cycle, not per port: a 128-frame cycle adds 128 even though two ports were
    // read.
    samples.fetch_add ((int) numFrames, std::memory_order_relaxed);
}
} // namespace fenwa::test
