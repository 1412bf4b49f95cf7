/*
 * Starts helper programs with an environment given as a map, either running one to its end while
 * `run` collects its stdout and stderr through two pipes under a deadline, or keeping one alive as
 * a `Child` whose output goes to files. `ExecImage` resolves the path and builds argv and envp
 * before `fork`, so the forked child in `execChild` only rearranges descriptors, signals and its
 * process group before `execve`. A `Child` holds its pid and a cached wait status: `running` reaps
 * with WNOHANG and fills the status, `wait` polls `running` through `waitFor`, and `stop` signals
 * the whole process group. Helpers scan /proc environments, own a temporary folder and read files.
 */
#include "childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace childprocess {
namespace {

using Clock = std::chrono::steady_clock;

// The program's full path, looked up on PATH when argv[0] has no slash.
std::string resolve(const std::string& program, const Env& env) {
    if (program.find('/') != std::string::npos)
        return program;
    const auto it = env.find("PATH");
    // The child's environment, not this process's, decides the search; an empty entry means the
    // current folder, so PATH "/usr/bin:" tries /usr/bin/xmessage, then ./xmessage.
    const std::string path = it != env.end() ? it->second : "/usr/local/bin:/usr/bin:/bin";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    // No executable candidate: the bare name goes to `execve`, which fails, so the child exits
    // 127.
    return program;
}

// Everything the child needs, built before fork(): after it only async-signal-safe
// calls are allowed, since the parent may have threads.
struct ExecImage {
    std::string path;
    std::vector<std::string> argStore, envStore;
    // These pointers point into the strings of argStore and envStore, which are not changed after
    // being filled.
    std::vector<char*> argv, envp;

    // `at(0)` throws on an empty argv, before anything is forked.
    ExecImage(const std::vector<std::string>& args, const Env& env) : argStore(args) {
        path = resolve(args.at(0), env);
        for (const auto& [k, v] : env)
            envStore.push_back(k + "=" + v);
        for (auto& a : argStore)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

int openOutput(const std::string& path) {
    // O_CLOEXEC keeps each opened file out of later children; the copies that `dup2` makes in the
    // child do not carry the flag.
    return open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

[[noreturn]] void execChild(const ExecImage& image, pid_t parent, int outFd, int errFd, int keepFd) {
    // A group of its own lets `kill(-pid)` reach the child and every descendant that stays in the
    // group.
    setpgid(0, 0);
    // A test that is killed (a time-out) must not leave its X server, audio server or
    // tool behind: they get SIGTERM when the test process goes.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before `prctl` ran would never send the death signal; the changed parent
    // pid shows it.
    if (getppid() != parent)
        _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0)
        dup2(in, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // All pipes and output files are opened close-on-exec; clearing the flag here keeps just this
    // one across `execve`.
    if (keepFd >= 0) {
        const int flags = fcntl(keepFd, F_GETFD);
        fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    // The signal mask survives fork and exec, so signals blocked in the parent are unblocked for
    // the child.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(image.path.c_str(), image.argv.data(), image.envp.data());
    // Reached only when `execve` fails; `_exit` skips the parent's exit handlers and stdio buffers
    // copied by `fork`.
    _exit(127);
}

} // namespace

Env currentEnvironment() {
    Env env;
    // Entries without '=' are skipped.
    for (char** e = environ; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    return env;
}

Output run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout, const Env* env) {
    Output result;
    const Env environment = env ? *env : currentEnvironment();
    const ExecImage image(argv, environment);
    int outPipe[2], errPipe[2];
    // A failure before `fork` returns exitCode -1 with empty output.
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        execChild(image, parent, outPipe[1], errPipe[1], -1);
    // The parent drops its write ends so that `read` returns 0 once the child and its descendants
    // have closed theirs; otherwise the loop would run to the deadline.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }
    const auto deadline = Clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int openPipes = 2;
    char buf[4096];
    while (openPipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            // Both signals: the group, and the pid itself in case the child has not yet run
            // `setpgid`.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            break;
        }
        // EINTR goes round again with `left` worked out anew; any other error stops reading.
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // POLLHUP or POLLERR also leads here, and the read that returns 0 closes that pipe.
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    // `waitpid` has no deadline of its own; it also reaps a killed child.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // After a time-out or death by signal, exitCode stays -1.
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

bool Child::start(const std::vector<std::string>& argv, const Env& env, const std::string& outPath,
                  const std::string& errPath, int inheritFd) {
    stop();
    status_.reset();
    const ExecImage image(argv, env);
    // Checked before `fork` so that error_ gets a reason instead of an unseen exit 127.
    if (access(image.path.c_str(), X_OK) != 0) {
        error_ = image.path + " is not an executable program";
        return false;
    }
    const int outFd = openOutput(outPath);
    const int errFd = openOutput(errPath);
    if (outFd < 0 || errFd < 0) {
        error_ = "cannot open the output files " + outPath + " / " + errPath;
        if (outFd >= 0)
            close(outFd);
        if (errFd >= 0)
            close(errFd);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        execChild(image, parent, outFd, errFd, inheritFd);
    close(outFd);
    close(errFd);
    if (pid < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // Also from this side, so that a signal to the group cannot miss a child that has
    // not yet run its own setpgid.
    setpgid(pid, pid);
    pid_ = pid;
    return true;
}

bool Child::running() {
    // Once a status is cached, `waitpid` is not called again for that pid.
    if (pid_ < 0 || status_)
        return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    // ECHILD means there is no such child to reap; -1 is cached as its status.
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        status_ = r == pid_ ? status : -1;
        return false;
    }
    return true;
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
    if (pid_ < 0)
        return std::nullopt;
    waitFor([this] { return !running(); }, timeout, 20ms);
    return status_;
}

void Child::stop(std::chrono::milliseconds grace) {
    if (pid_ < 0)
        return;
    // A child that has already ended gets no signal.
    if (running()) {
        kill(-pid_, SIGTERM);
        if (!wait(grace)) {
            kill(-pid_, SIGKILL);
            wait(10s);
        }
    }
    // pid_ is cleared even when the child is still unreaped after SIGKILL and 10 s.
    pid_ = -1;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval) {
    const auto deadline = Clock::now() + timeout;
    // With a zero timeout, the loop is skipped and only the final check below runs.
    while (Clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(interval);
    }
    return condition();
}

std::vector<pid_t> processesWithEnvironment(const std::string& name, const std::string& value) {
    std::vector<pid_t> found;
    const std::string wanted = name + "=" + value;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Only names that are all digits are pids; this process is left out.
        if (pid <= 0 || *end != '\0' || pid == getpid())
            continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/environ", std::ios::binary);
        std::string entry;
        // Entries are separated by NUL and compared whole, so "NAME=VALUEx" is no match; an
        // unreadable environ yields nothing.
        while (std::getline(in, entry, '\0')) {
            if (entry == wanted) {
                found.push_back(static_cast<pid_t>(pid));
                break;
            }
        }
    }
    closedir(proc);
    return found;
}

TempDir::TempDir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    // `mkdtemp` fills in the X's in place; on failure path_ stays empty, which the destructor
    // checks.
    if (mkdtemp(pattern.data()))
        path_ = pattern;
}

TempDir::~TempDir() {
    if (path_.empty())
        return;
    // FTW_DEPTH removes a folder's contents before the folder; FTW_PHYS removes links, not what
    // they point to; a failed `remove` ends the walk.
    nftw(
        path_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    // A missing file gives an empty string.
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

} // namespace childprocess
