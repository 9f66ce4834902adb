#pragma once

// A private JACK server for one test (dummy driver, no real-time scheduling, its own name so
// neither a user's server nor a parallel test is touched), and small clients that feed and
// record the graph.
#include <juce_core/juce_core.h>

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <memory>

namespace fenwa::test
{
class JackServer
{
public:
    JackServer (int sampleRate, int blockSize);
    ~JackServer();

    // True once a client can connect; false when jackd is missing, exits or stays silent.
    bool waitUntilReady (double seconds);
    juce::String whyItDidNotStart() const;

    const juce::String name;
    const int sampleRate, blockSize;

private:
    bool hasExited();

    juce::TemporaryFile log { ".log" };
    pid_t pid = -1;
    bool spawned = false, exited = false;
};

// One client on the named server; the subclasses register ports and do the audio work, and
// call close() in their destructors so that no cycle reaches a half-destroyed object.
class JackClient
{
public:
    JackClient (const juce::String& serverName, const char* clientName);
    virtual ~JackClient();
    void close();

    bool isOpen() const { return client != nullptr; }
    bool activate();
    bool connect (const juce::String& source, const juce::String& destination);
    juce::String portName (int index) const;

protected:
    virtual void process (jack_nframes_t numFrames) = 0;
    jack_port_t* addPort (const char* shortName, bool isInput);

    jack_client_t* client = nullptr;
    jack_port_t* ports[2] {};

private:
    static int processCallback (jack_nframes_t numFrames, void* self);
    bool active = false;
};

// Plays a steady sine into whatever its two outputs are connected to.
class ToneSource final : public JackClient
{
public:
    ToneSource (const juce::String& serverName, double frequency, float amplitude);
    ~ToneSource() override { close(); }

private:
    void process (jack_nframes_t numFrames) override;
    double phase = 0.0, phaseStep;
    float amplitude;
};

// Records what reaches its two inputs: how much, whether finite, how loud.
class Recorder final : public JackClient
{
public:
    explicit Recorder (const juce::String& serverName);
    ~Recorder() override { close(); }

    std::atomic<int> samples { 0 }, nonFiniteSamples { 0 };
    std::atomic<float> peak { 0.0f };

private:
    void process (jack_nframes_t numFrames) override;
};
} // namespace fenwa::test
