// Starting, watching and stopping the programs that the whole-tool tests drive: an X
// server, an audio server, the tool itself and small command-line helpers. Plain
// POSIX, no Qt, so that it can run beside a Qt event loop or without one.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace childprocess {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;

// This process's environment, to be edited for a child.
Env currentEnvironment();

struct Output {
    int exitCode = -1; // -1 when killed by a signal or not started
    bool timedOut = false;
    std::string out;
    std::string err;
};

// Runs argv (looked up on PATH) to its end, capturing stdout and stderr. A child that
// is still running after `timeout` is killed and reported as timed out.
Output run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout = 30s,
           const Env* env = nullptr);

// A long-running child in a process group of its own, stopped when this object dies.
class Child {
public:
    Child() = default;
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Starts argv with exactly the environment `env`; stdout and stderr go to the given
    // files ("" is /dev/null). `inheritFd`, when not -1, stays open in the child.
    // Returns false (with a reason in error()) when the program cannot be started.
    bool start(const std::vector<std::string>& argv, const Env& env, const std::string& outPath = "",
               const std::string& errPath = "", int inheritFd = -1);
    pid_t pid() const { return pid_; }
    const std::string& error() const { return error_; }

    // True while the child has not ended; reaps it once it has.
    bool running();
    // Waits up to `timeout` for the end. The raw waitpid status, or nullopt on time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // SIGTERM to the child's group, then SIGKILL when it has not ended after `grace`.
    void stop(std::chrono::milliseconds grace = 5s);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string error_;
};

// Polls `condition` every `interval` until it holds or `timeout` has passed; returns
// whether it held. The condition is always asked once more at the deadline.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval = 50ms);

// Processes (other than this one) whose environment holds NAME=VALUE: what a child
// started with a marker in its environment left behind, grandchildren included.
std::vector<pid_t> processesWithEnvironment(const std::string& name, const std::string& value);

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

} // namespace childprocess
