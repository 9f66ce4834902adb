/*
 * Runs a throwaway HTTPS server for update tests, along with the setup that lets a test trust it.
 * A process-wide TrustMaterial writes the embedded Python script and has it make a test authority
 * and a server certificate. runInTrustedNamespace then re-executes this program for one test
 * inside a private mount namespace, where that authority's bundle is bound over the system
 * certificate folder and the material's location is passed in an environment variable. In that
 * copy, ReleaseServer reads the location back and starts the script in serve mode on a fresh
 * folder. It talks to the script only through files: it writes routes.json and reads port and
 * requests.log.
 */
#include "ReleaseServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The current process environment, read entry by entry to build the environment of the re-executed
// copy.
extern char** environ;

namespace fenwa::commerce::testing
{
namespace
{
// Set only in the re-executed copy. Its value is the trust material's folder, and its presence
// alone is what insideTrustedNamespace tests.
const char* const trustDirVariable = "FENWA_TEST_TRUST_DIR";
const char* const systemCertificateFolder = "/etc/ssl/certs";
// Passed to the script, which exits on its own this many seconds after serving starts, even if the
// destructor never runs.
constexpr int serverLifetimeSeconds = 120;
// Three minutes for the whole re-executed test, longer than one server's lifetime; past it the
// copy is killed.
constexpr int childTimeoutMs = 180000;

// The test server: "certs FOLDER" makes a throwaway authority and a certificate for 127.0.0.1;
// "serve FOLDER TRUSTFOLDER SECONDS" serves FOLDER/routes.json over HTTPS, logs every request to
// FOLDER/requests.log, writes its port to FOLDER/port, and exits after SECONDS whatever happens.
const char* const serverScript = R"PY(
import base64, http.server, json, os, ssl, subprocess, sys, threading, time

def make_certs(folder):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", ca_key, "-out", ca_pem,
            "-days", "2", "-subj", "/CN=Fenwa throwaway test authority")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", os.path.join(folder, "server.key"), "-out", os.path.join(folder, "server.pem"),
            "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
            "-addext", "basicConstraints=critical,CA:FALSE", "-CA", ca_pem, "-CAkey", ca_key)
    certs = os.path.join(folder, "certs")
    os.makedirs(certs)
    with open(ca_pem, "rb") as source, open(os.path.join(certs, "ca-certificates.crt"), "wb") as bundle:
        bundle.write(source.read())

def serve(folder, trust, lifetime):
    threading.Timer(lifetime, lambda: os._exit(0)).start()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with open(os.path.join(folder, "requests.log"), "a") as log:
                log.write(json.dumps({"path": self.path, "contentType": self.headers.get("Content-Type", "")}) + "\n")
            with open(os.path.join(folder, "routes.json")) as source:
                route = json.load(source).get(self.path)
            if route is None:
                route = {"status": 404, "body": ""}
            body = base64.b64decode(route.get("body", ""))
            self.send_response(route.get("status", 200))
            if route.get("location"):
                self.send_header("Location", route["location"])
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            stall = route.get("stallAfter", -1)
            if stall >= 0:
                self.wfile.write(body[:stall])
                self.wfile.flush()
                time.sleep(lifetime)
                return
            rate = route.get("bytesPerSecond", 0)
            if rate > 0:
                step = max(1, rate // 10)
                try:
                    for start in range(0, len(body), step):
                        self.wfile.write(body[start:start + step])
                        self.wfile.flush()
                        time.sleep(0.1)
                except OSError:
                    pass  # the client gave up
                self.close_connection = True
                return
            self.wfile.write(body)
            self.close_connection = True

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(trust, "server.pem"), os.path.join(trust, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(os.path.join(folder, "port.part"), "w") as port:
        port.write(str(server.server_address[1]))
    os.replace(os.path.join(folder, "port.part"), os.path.join(folder, "port"))
    server.serve_forever()

if sys.argv[1] == "certs":
    make_certs(sys.argv[2])
else:
    serve(sys.argv[2], sys.argv[3], float(sys.argv[4]))
)PY";

// Only meaningful in the copy, where runInTrustedNamespace has put the variable into the
// environment.
juce::File trustFolder()
{
    return juce::File (juce::String (std::getenv (trustDirVariable)));
}

// The script lives in the trust folder, and ReleaseServer runs it from there rather than writing
// its own copy.
juce::File scriptIn (const juce::File& folder)
{
    return folder.getChildFile ("release_server.py");
}

/** Made once per test program (outside the namespace) and removed when it ends. */
struct TrustMaterial
{
    // Stays not ready if the folder or script cannot be written, if python3 fails or takes over 60
    // s, or if the CA bundle is missing afterwards. In that case runInTrustedNamespace returns -1
    // instead of running a test without the authority.
    TrustMaterial()
    {
        folder = makeUniqueFolder ("fenwa-update-trust");

        if (! folder.isDirectory() || ! scriptIn (folder).replaceWithText (serverScript, false, false, "\n"))
            return;

        juce::ChildProcess maker;

        ready = maker.start (juce::StringArray { "python3", scriptIn (folder).getFullPathName(), "certs", folder.getFullPathName() }, 0)
             && maker.waitForProcessToFinish (60000)
             && maker.getExitCode() == 0
             && folder.getChildFile ("certs/ca-certificates.crt").existsAsFile();
    }

    // Runs at program exit for the static in trustMaterial, removing the keys and certificates
    // along with the folder.
    ~TrustMaterial() { folder.deleteRecursively(); }

    juce::File folder;
    bool ready = false;
};

const TrustMaterial& trustMaterial()
{
    // Function-local static, built on the first call only, so a program that never asks for it
    // makes no certificates.
    static const TrustMaterial material;
    return material;
}

// Compares the name before the first '=' case-insensitively, so HTTPS_PROXY, http_proxy and
// NO_PROXY all match. An entry with no '=' is compared whole. Matching entries are kept out of the
// copy's environment.
bool isProxyVariable (const std::string& entry)
{
    const auto name = entry.substr (0, entry.find ('='));
    const auto lower = juce::String (name).toLowerCase();
    return lower.endsWith ("_proxy");
}

// Uses the raw write system call, keeping to system calls in the forked child; a short or failed
// write is ignored.
void writeError (const char* text)
{
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text, std::strlen (text));
}
} // namespace

juce::File makeUniqueFolder (const char* prefix)
{
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder under that unique name
    // in one step.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (juce::String (prefix) + "-XXXXXX").getFullPathName().toStdString();

    // On failure an empty File is returned, which callers detect with isDirectory.
    if (mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}

bool insideTrustedNamespace()
{
    return std::getenv (trustDirVariable) != nullptr;
}

int runInTrustedNamespace (const juce::String& testName)
{
    // The first call here generates the certificates, before any fork happens.
    const auto& material = trustMaterial();

    if (! material.ready)
        return -1;

    // Everything the child needs is built before fork: after it, only system calls.
    const std::string program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    // The copy runs only the named test of this same executable.
    const std::string filter = ("--gtest_filter=" + testName).toStdString();
    const std::string certificates = material.folder.getChildFile ("certs").getFullPathName().toStdString();
    const std::string trustEntry = std::string (trustDirVariable) + "=" + material.folder.getFullPathName().toStdString();

    // The trust variable comes first, followed by every inherited entry except proxy settings.
    std::vector<std::string> environment { trustEntry };

    for (auto** entry = environ; *entry != nullptr; ++entry)
        if (! isProxyVariable (*entry))
            environment.emplace_back (*entry);

    // These pointers point into the strings of environment; the child's copy of this frame keeps
    // both vectors alive until execve.
    std::vector<char*> environmentPointers;

    for (auto& entry : environment)
        environmentPointers.push_back (entry.data());

    environmentPointers.push_back (nullptr);
    // execve takes char* const[], hence the const_cast.
    char* const arguments[] = { const_cast<char*> (program.c_str()), const_cast<char*> (filter.c_str()), nullptr };

    const auto child = fork();

    // A fork failure reports the same -1 as any other failure to run.
    if (child < 0)
        return -1;

    if (child == 0)
    {
        // The order matters. First a new mount namespace is created. Then / is made recursively
        // private, so the bind mount below does not propagate back to the parent's namespace.
        // Finally the authority's certs folder is bound over the system folder for this copy only.
        // If any step fails, the child ends with 125.
        if (unshare (CLONE_NEWNS) != 0
            || mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount (certificates.c_str(), systemCertificateFolder, nullptr, MS_BIND, nullptr) != 0)
        {
            writeError ("could not set up a private mount namespace trusting the test authority (needs root)\n");
            _exit (125);
        }

        // execve returns only on failure, which exits with 126, distinct from the namespace
        // failure's 125.
        execve (program.c_str(), arguments, environmentPointers.data());
        _exit (126);
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + childTimeoutMs;

    for (;;)
    {
        int status = 0;
        // WNOHANG polls without blocking, so the deadline can be checked every 20 ms.
        const auto result = waitpid (child, &status, WNOHANG);

        // A normal exit passes its status through; death by a signal gives -1.
        if (result == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;

        // EINTR goes round the loop again; any other error ends the wait.
        if (result < 0 && errno != EINTR)
            return -1;

        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            // Killed and then reaped, so no zombie is left behind.
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            return -1;
        }

        juce::Thread::sleep (20);
    }
}

//==============================================================================
ReleaseServer::ReleaseServer()
{
    // Only set inside the trusted copy; the script and the server certificate are read from there.
    const auto trust = trustFolder();
    folder = makeUniqueFolder ("fenwa-update-server");

    if (! folder.isDirectory())
        throw std::runtime_error ("cannot create the server folder");

    // routes.json must exist before the server starts, because the handler loads it on every GET.
    // The default route answers / with status 200 and an empty body.
    setRoute ("/", Route {});
    process = std::make_unique<juce::ChildProcess>();

    // The server runs in the background; its exit status is never read, only the port file.
    if (! process->start (juce::StringArray { "python3", scriptIn (trust).getFullPathName(), "serve", folder.getFullPathName(),
                                              trust.getFullPathName(), juce::String (serverLifetimeSeconds) }, 0))
        throw std::runtime_error ("cannot start the test server");

    const auto portFile = folder.getChildFile ("port");

    // The script writes port.part and renames it to port, so once port exists it holds the whole
    // number. This polls every 20 ms for up to 15 s.
    for (int waited = 0; waited < 15000 && ! portFile.existsAsFile(); waited += 20)
        juce::Thread::sleep (20);

    // A missing or unreadable file loads as empty text, whose int value is 0, which leads to the
    // throw below.
    port = portFile.loadFileAsString().getIntValue();

    if (port <= 0)
        throw std::runtime_error ("the test server did not start");
}

ReleaseServer::~ReleaseServer()
{
    if (process != nullptr)
    {
        // Stops the server early instead of waiting out its lifetime, then waits up to 5 s before
        // removing its folder.
        process->kill();
        process->waitForProcessToFinish (5000);
    }

    folder.deleteRecursively();
}

juce::String ReleaseServer::baseUrl() const
{
    // The host is numeric, so it matches the certificate's IP subject alternative name.
    return "https://127.0.0.1:" + juce::String (port);
}

void ReleaseServer::setRoute (const juce::String& pathAndQuery, const Route& route)
{
    // The body travels as Base64 because JSON text cannot carry arbitrary bytes; the script
    // decodes it. Setting the same path again replaces its earlier route.
    auto* entry = new juce::DynamicObject();
    entry->setProperty ("status", route.status);
    entry->setProperty ("body", juce::Base64::toBase64 (route.body.getData(), route.body.getSize()));
    entry->setProperty ("location", route.location);
    entry->setProperty ("stallAfter", route.stallAfter);
    entry->setProperty ("bytesPerSecond", route.bytesPerSecond);
    routes->setProperty (pathAndQuery, juce::var (entry));

    // Replaced whole, so the server never reads half a file.
    const auto part = folder.getChildFile ("routes.json.part");

    // Every route set so far is written each time, since each write replaces the file.
    if (! part.replaceWithText (juce::JSON::toString (juce::var (routes.get())))
        || ! part.moveFileTo (folder.getChildFile ("routes.json")))
        throw std::runtime_error ("cannot write the routes");
}

juce::var ReleaseServer::requestLog() const
{
    juce::Array<juce::var> entries;
    juce::StringArray lines;
    // Before the first request the log does not exist and loads as empty text, which gives an
    // empty array.
    lines.addLines (folder.getChildFile ("requests.log").loadFileAsString());

    // Blank lines are skipped; every other line is one JSON object appended by the handler.
    for (const auto& line : lines)
        if (line.isNotEmpty())
            entries.add (juce::JSON::parse (line));

    return entries;
}

juce::StringArray ReleaseServer::requestField (const char* name) const
{
    juce::StringArray values;
    const auto log = requestLog();

    // Each log entry adds one value, in log order; a missing field gives empty text.
    for (const auto& entry : *log.getArray())
        values.add (entry[name].toString());

    return values;
}

juce::StringArray ReleaseServer::requestedPaths() const
{
    return requestField ("path");
}

juce::StringArray ReleaseServer::requestContentTypes() const
{
    return requestField ("contentType");
}

bool ReleaseServer::waitForRequests (int count, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    // Rereads and parses the whole log on each 10 ms poll, counting requests for any path.
    while (requestedPaths().size() < count)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}
} // namespace fenwa::commerce::testing
