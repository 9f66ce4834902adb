#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace fenwa::commerce::testing
{
/** True in a copy of this test program that runs in a private mount namespace where only the
    throwaway test certificate authority is trusted (bound over /etc/ssl/certs for that copy alone). */
bool insideTrustedNamespace();

/** Runs the named test in a copy of this program inside such a namespace (needs root for the
    namespace) and returns the copy's exit status; -1 when it could not run or overran its time. */
int runInTrustedNamespace (const juce::String& testName);

/** A new, empty folder under the temporary directory, unique even among test programs running at
    the same time. */
juce::File makeUniqueFolder (const char* prefix);

/** What the server sends for one path (with its query). */
struct Route
{
    int status = 200;
    juce::MemoryBlock body;
    juce::String location;   // a Location header, for redirects
    int stallAfter = -1;     // >= 0: send the headers and that many bytes, then stall
    int bytesPerSecond = 0;  // > 0: send the body at about this rate, a tenth of it every 100 ms
};

/** A real HTTPS server on 127.0.0.1 with a system-assigned port and a bounded lifetime, run by
    Python's standard library with a certificate of the test authority. Only usable inside the
    trusted namespace. */
class ReleaseServer
{
public:
    ReleaseServer();
    ~ReleaseServer();

    /** "https://127.0.0.1:<port>" */
    juce::String baseUrl() const;

    void setRoute (const juce::String& pathAndQuery, const Route& route);

    /** The path and query of every request received so far, in order. */
    juce::StringArray requestedPaths() const;

    /** The Content-Type header of every request received so far, in order. */
    juce::StringArray requestContentTypes() const;

    /** Waits until at least count requests have arrived; false on timeout. */
    bool waitForRequests (int count, int timeoutMs = 10000) const;

private:
    juce::var requestLog() const;
    juce::StringArray requestField (const char* name) const;

    juce::File folder;
    juce::DynamicObject::Ptr routes { new juce::DynamicObject() };
    std::unique_ptr<juce::ChildProcess> process;
    int port = 0;
};
} // namespace fenwa::commerce::testing
