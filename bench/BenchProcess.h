#pragma once

// Child processes of a benchmark: started with pipes or /dev/null for stdin and
// stdout, each in a process group of its own, so that stopping one also stops what
// it started (a bus daemon's activated services, for one).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

struct Child {
    pid_t pid = -1;
    int in = -1;  // its stdin, when piped
    int out = -1; // its stdout, when piped
};

// `env` entries ("NAME=value") replace the inherited ones of the same name; an entry
// "NAME" alone removes it.
inline Child spawn(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   bool pipeIn, bool pipeOut)
{
    std::vector<std::string> envText;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string &x : env)
            replaced = replaced || x.substr(0, x.find('=')) == name;
        if (!replaced)
            envText.push_back(entry);
    }
    for (const std::string &x : env)
        if (x.find('=') != std::string::npos)
            envText.push_back(x);
    // Built before fork: the child only calls what is safe between fork and exec.
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : envText)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    if ((pipeIn && ::pipe2(inPipe, O_CLOEXEC) != 0) ||
        (pipeOut && ::pipe2(outPipe, O_CLOEXEC) != 0))
        return {};
    Child c;
    c.pid = ::fork();
    if (c.pid == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(pipeIn ? inPipe[0] : null, STDIN_FILENO);
        ::dup2(pipeOut ? outPipe[1] : null, STDOUT_FILENO);
        ::execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ::setpgid(c.pid, c.pid); // as the child does: whichever runs first
    if (pipeIn) {
        ::close(inPipe[0]);
        c.in = inPipe[1];
    }
    if (pipeOut) {
        ::close(outPipe[1]);
        c.out = outPipe[0];
    }
    return c;
}

// Closes its stdin, then ends its group: SIGTERM, and SIGKILL if it is still there
// after `graceMs`.
inline void stopChild(Child &c, int graceMs = 3000)
{
    if (c.in >= 0)
        ::close(c.in);
    if (c.pid > 0) {
        ::kill(-c.pid, SIGTERM);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        while (::waitpid(c.pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(-c.pid, SIGKILL);
                ::waitpid(c.pid, nullptr, 0);
                break;
            }
            ::usleep(10 * 1000);
        }
        // Whatever else is left in its group.
        ::kill(-c.pid, SIGKILL);
    }
    if (c.out >= 0)
        ::close(c.out);
    c = Child{};
}

// One line of a child's output, without its line break; empty after `timeoutMs`.
inline std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char ch;
        if (::read(fd, &ch, 1) != 1)
            break;
        if (ch == '\n')
            return line;
        line += ch;
    }
    return line;
}

inline bool onPath(const std::string &program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A private X display, and for the accessibility bridge a private session bus with
// the AT-SPI bus in it, torn down again by stop().
struct Desktop {
    Child xvfb, bus, atspi;
    std::string display, busAddress;

    static constexpr const char *kAtSpiLauncher = "/usr/libexec/at-spi-bus-launcher";

    static std::string missing(bool accessibility)
    {
        if (!onPath("Xvfb"))
            return "Xvfb";
        if (!onPath("dbus-daemon"))
            return "dbus-daemon";
        if (accessibility && !onPath(kAtSpiLauncher))
            return kAtSpiLauncher;
        return {};
    }

    bool start(bool accessibility)
    {
        xvfb = spawn({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp",
                      "-noreset"},
                     {}, false, true);
        const std::string number = readLine(xvfb.out, 10000);
        if (number.empty())
            return false;
        display = ":" + number;
        // A bus of our own in both cases, so that the window never talks to the user's.
        bus = spawn({"dbus-daemon", "--session", "--print-address", "--nofork"}, {}, false, true);
        busAddress = readLine(bus.out, 10000);
        if (busAddress.empty())
            return false;
        if (accessibility) {
            atspi = spawn({kAtSpiLauncher, "--launch-immediately"},
                          {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + busAddress}, false,
                          false);
            ::usleep(500 * 1000);
        }
        return true;
    }

    std::vector<std::string> environment(bool accessibility) const
    {
        std::vector<std::string> env{"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                                     "WAYLAND_DISPLAY"};
        env.push_back(accessibility ? "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"
                                    : "QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
        return env;
    }

    void stop()
    {
        stopChild(atspi);
        stopChild(bus);
        stopChild(xvfb);
    }
};
