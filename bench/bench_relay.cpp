// Relay benchmark: the real window bridging a TCP device and a UDP device, side by
// side with socat and with a minimal epoll relay of our own doing the same bridge,
// all fed by the same load generator.
//
//   bench_relay [-rN] [--short] [--binary] [KIND...]  runs every measurement N times (3 by
//       default) and prints every figure, the ratios to socat and to the ceiling
//       relay per round, and the medians; --short halves the phases. KIND: socat,
//       ceiling, larkspan-text, larkspan-hex, larkspan-off (the default set), and on
//       request ceiling-batch, larkspan-text-xcb, larkspan-text-a11y, larkspan-off-capture
//       (display stopped, the traffic captured into a pcapng file)
//   bench_relay bridge <tcpPort> <udpPort> <destPort> <text|hex|off|off-capture> [xcb]
//       (internal) the window as a bridge process; xcb: on the X display in
//       $DISPLAY instead of the offscreen platform
//   bench_relay ceiling <tcpPort> <udpPort> <destPort> [batch]  (internal) the epoll
//       relay; batch: one TCP write per read turn of datagrams
//
// Everything runs on loopback; the generator's loops are bounded in count and time.
#include "BenchProcess.h"
#include "BenchWindow.h"
#include "CeilingRelay.h"
#include "controls/CounterLabel.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Bridge.h"
#include "ui/CaptureMenu.h"
#include "ui/unitMain.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Resident memory of a process (by default this one), in kB.
long residentKb(pid_t pid = 0)
{
    const std::string path =
        pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status");
    FILE *f = std::fopen(path.c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

// ---------------------------------------------------------------- the bridge

int runBridge(int argc, char **argv)
{
    // bridge <tcpPort> <udpPort> <destPort> <text|hex|off> [xcb]
    if (argc < 6)
        return 2;
    QTemporaryDir home;
    prepareHeadless(home);
    if (argc > 6 && std::string(argv[6]) == "xcb")
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QuietAlerts alerts("bridge");
    TfrmMain window(&alerts);
    window.show();
    QCoreApplication::processEvents();
    const MainControls &c = window.controls();
    c.edtPort->setText(argv[2]);
    c.edtUDPPort->setText(argv[3]);
    c.edtUDPRemoteIP->setText("127.0.0.1");
    c.edtUDPRemotePort->setText(argv[4]);
    const std::string display = argv[5];
    if (display == "hex")
        c.cbHexDisplay->click();
    if (display == "off" || display == "off-capture")
        c.btnStopDisplay->click();
    // Files of the default size: the figures include starting the next one.
    if (display == "off-capture")
        window.captureMenu().start(home.filePath(QStringLiteral("bench.pcapng")));
    c.cbAutoClear->setChecked(false);
    c.btnActivate->click();

    // Lateness of a 10 ms timer on the window's thread: how responsive the window stays.
    std::vector<double> lateMs;
    QElapsedTimer since;
    since.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        lateMs.push_back(std::max(0.0, since.nsecsElapsed() / 1e6 - 10.0));
        since.restart();
    });
    tick.start(10);

    double stopMs = 0, finishMs = 0;
    // The orchestrator closes our stdin to stop us.
    QSocketNotifier stdinClosed(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, [&] {
        char b[64];
        if (::read(STDIN_FILENO, b, sizeof b) <= 0) {
            // The measure ends with the traffic: closing the window (a capture's file
            // is closed whole, the settings are saved) is not part of it. Stopping the
            // capture as the menu does is, right after the traffic, with its queue as
            // full as the traffic left it; without a capture it is the same call with
            // nothing to stop, the reference.
            QElapsedTimer stopping;
            stopping.start();
            window.captureMenu().miStopCaptureClick();
            stopMs = stopping.nsecsElapsed() / 1e6;
            // What a stop that waited for the file would have held the window for.
            while (window.bridge().capture().finishing())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            finishMs = stopping.nsecsElapsed() / 1e6;
            tick.stop();
            app.quit();
        }
    });
    std::printf("READY %s RSS %ld kB A11Y %d\n", qPrintable(c.btnActivate->text()), residentKb(),
                QAccessible::isActive() ? 1 : 0);
    std::fflush(stdout);
    app.exec();

    std::sort(lateMs.begin(), lateMs.end());
    auto pct = [&](double p) {
        return lateMs.empty() ? 0.0
                              : lateMs[std::min(lateMs.size() - 1, size_t(p * lateMs.size()))];
    };
    // Read before anything else is made: the bytes held, not a shown copy of them.
    const long rssKb = residentKb();
    std::printf("STOP %.3f ms FINISHED %.1f ms\n", stopMs, finishMs);
    std::printf("LATE p50 %.2f p99 %.2f max %.2f n %zu RSS %ld kB PANE %lld %lld "
                "(UDP RX %s TX %s, TCP RX %s UDP TX %s)\n",
                pct(0.5), pct(0.99), lateMs.empty() ? 0.0 : lateMs.back(), lateMs.size(), rssKb,
                static_cast<long long>(c.mmReceive->document().heldBytes()),
                static_cast<long long>(c.mmReceiveUDP->document().heldBytes()),
                qPrintable(c.lbUDPRX->text()), qPrintable(c.lbTX->text()),
                qPrintable(c.lbRX->text()), qPrintable(c.lbUDPTX->text()));
    std::fflush(stdout);
    return 0;
}

// ------------------------------------------------------------ the generator

struct Durations {
    double sweepStep = 1.0; // seconds per rate of the sweep
    double latency = 2.0;
    double flood = 2.0; // TCP to UDP, per write size
};

int freePort(int type)
{
    int s = ::socket(AF_INET, type, 0);
    sockaddr_in a = ceiling::loopbackAddress(0);
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        std::perror("bench_relay: bind");
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

bool isWindow(const std::string &kind)
{
    return kind.rfind("larkspan-", 0) == 0 && kind != "larkspan-bridge";
}

struct Bridge {
    Child process;
    Desktop desktop; // for the kinds on an X display
    bool onDesktop = false;
    std::string kind;
    std::string ready; // its READY line
};

bool startBridge(Bridge &b, const std::string &kind, const char *self, int tcpPort, int udpPort,
                 int destPort)
{
    b.kind = kind;
    const std::string t = std::to_string(tcpPort), u = std::to_string(udpPort),
                      d = std::to_string(destPort);
    if (kind == "socat") {
        b.process =
            spawn({"socat", "-b8192", "TCP4-LISTEN:" + t + ",bind=127.0.0.1,reuseaddr,nodelay",
                   "UDP4-DATAGRAM:127.0.0.1:" + d + ",bind=127.0.0.1:" + u + ",rcvbuf=8388608"},
                  {}, true, true);
        ::usleep(300 * 1000); // socat says nothing when it listens
        return b.process.pid > 0;
    }
    if (kind == "larkspan-bridge") {
        // The program with no window, built beside the benchmarks.
        std::string path = self;
        path = path.substr(0, path.rfind('/') + 1) + "../src/larkspan-bridge";
        b.process = spawn(
            {path, "--tcp-server", t, "--udp", u, "--udp-to", "127.0.0.1:" + d, "--stats", "0"}, {},
            true, true);
        return b.process.pid > 0; // bound once its listener answers (connectTcp retries)
    }
    std::vector<std::string> args{self}, env;
    if (kind == "ceiling" || kind == "ceiling-batch") {
        args.insert(args.end(), {"ceiling", t, u, d});
        if (kind == "ceiling-batch")
            args.push_back("batch");
    } else {
        const std::string display = kind == "larkspan-hex"           ? "hex"
                                    : kind == "larkspan-off"         ? "off"
                                    : kind == "larkspan-off-capture" ? "off-capture"
                                                                     : "text";
        args.insert(args.end(), {"bridge", t, u, d, display});
        const bool a11y = kind == "larkspan-text-a11y";
        if (a11y || kind == "larkspan-text-xcb") {
            b.onDesktop = true;
            if (!b.desktop.start(a11y)) {
                std::fprintf(stderr, "%s: no X display or session bus\n", kind.c_str());
                b.desktop.stop();
                return false;
            }
            args.push_back("xcb");
            env = b.desktop.environment(a11y);
        }
    }
    b.process = spawn(args, env, true, true);
    b.ready = readLine(b.process.out, 20000);
    if (b.ready.rfind("READY", 0) != 0) {
        std::fprintf(stderr, "%s did not start: '%s'\n", kind.c_str(), b.ready.c_str());
        return false;
    }
    return true;
}

// Stops the bridge and returns what it printed at stop.
std::string stopBridge(Bridge &b)
{
    ::close(b.process.in);
    b.process.in = -1;
    std::string said;
    if (b.kind == "larkspan-bridge") {
        // SIGTERM: it prints its final counters and ends.
        ::kill(b.process.pid, SIGTERM);
        said = readLine(b.process.out, 10000);
    } else if (b.kind != "socat") {
        const auto end = Clock::now() + std::chrono::seconds(10);
        for (std::string line; Clock::now() < end;) {
            line = readLine(b.process.out, 10000);
            if (line.empty())
                break;
            said += line + "\n";
            if (line.find("UDP RX") != std::string::npos) // its last line
                break;
        }
    }
    stopChild(b.process);
    if (b.onDesktop)
        b.desktop.stop();
    return said;
}

int connectTcp(int port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a = ceiling::loopbackAddress(port);
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
            return s;
        ::close(s);
        ::usleep(50 * 1000);
    }
    return -1;
}

int udpSocket(int bindPort)
{
    int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int big = 16 * 1024 * 1024;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    if (bindPort >= 0) {
        sockaddr_in a = ceiling::loopbackAddress(bindPort);
        if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            std::perror("bench_relay: bind");
    }
    return s;
}

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Device traffic: printable text in lines of 64 bytes with CR LF, no zero byte (a
// pane cuts an arrival at its first zero, which would leave the display idle).
// With --binary, a binary protocol's bytes instead: every value but CR and LF, so that
// a pane shown as text gets no line break to end a row at (and cuts each arrival at
// its first zero, as it does).
bool g_binary = false;

void fillText(char *p, size_t n)
{
    if (g_binary) {
        uint32_t x = 12345; // the same bytes every run
        for (size_t i = 0; i < n; ++i) {
            unsigned char b;
            do {
                x = x * 1664525u + 1013904223u;
                b = static_cast<unsigned char>(x >> 24);
            } while (b == '\r' || b == '\n');
            p[i] = char(b);
        }
        return;
    }
    for (size_t i = 0; i < n; ++i)
        p[i] = i % 64 == 62 ? '\r' : i % 64 == 63 ? '\n' : char('a' + i % 26);
}

// A stamp at the start of a datagram: send time in ns and sequence, as hex digits.
constexpr size_t kStampChars = 24;

void stamp(char *p, int64_t ns, int seq)
{
    char text[kStampChars + 1];
    std::snprintf(text, sizeof text, "%016llx%08x", static_cast<unsigned long long>(ns),
                  static_cast<unsigned>(seq));
    std::memcpy(p, text, kStampChars);
}

bool readStamp(const char *p, int64_t &ns)
{
    unsigned long long v = 0;
    for (size_t i = 0; i < 16; ++i) {
        const char ch = p[i];
        const int digit = ch >= '0' && ch <= '9'   ? ch - '0'
                          : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                                   : -1;
        if (digit < 0)
            return false;
        v = v * 16 + unsigned(digit);
    }
    ns = int64_t(v);
    return true;
}

// When a reader told to stop ends: once all that was sent has arrived, else once the
// bridge has been quiet for a second, at most 5 s later: a bridge that stalls with a
// backlog must neither hold the run nor spill its backlog into the next phase.
struct StopRule {
    std::atomic<bool> stop{false};
    std::atomic<int64_t> expected{-1};
    Clock::time_point stoppedAt{};

    void request(int64_t sentBytes)
    {
        expected = sentBytes;
        stop = true;
    }
    bool done(int64_t got, Clock::time_point lastData)
    {
        if (!stop)
            return false;
        const auto now = Clock::now();
        if (stoppedAt == Clock::time_point{})
            stoppedAt = now;
        return got >= expected || now - lastData > std::chrono::seconds(1) ||
               now - stoppedAt > std::chrono::seconds(5);
    }
};

// Reads the TCP side until its StopRule says so.
struct TcpReader {
    std::atomic<int64_t> bytes{0};
    StopRule until;
    size_t record = 0; // > 0: stamped records of this size; their latencies are kept
    std::vector<double> latencyUs;
    int64_t badRecords = 0;
    std::thread thread;

    void start(int fd)
    {
        thread = std::thread([this, fd] {
            std::vector<char> buf(1 << 16);
            std::string pending;
            auto lastData = Clock::now();
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
                    if (n <= 0)
                        break;
                    bytes += n;
                    lastData = Clock::now();
                    if (record > 0) {
                        const int64_t now = nowNs();
                        pending.append(buf.data(), size_t(n));
                        size_t off = 0;
                        for (; off + record <= pending.size(); off += record) {
                            int64_t sent;
                            if (readStamp(pending.data() + off, sent))
                                latencyUs.push_back((now - sent) / 1000.0);
                            else
                                ++badRecords;
                        }
                        pending.erase(0, off);
                    }
                }
                if (until.done(bytes, lastData))
                    break;
            }
        });
    }
    void finish(int64_t sentBytes)
    {
        until.request(sentBytes);
        thread.join();
    }
};

struct Paced {
    int64_t sentBytes = 0;
    double rate = 0; // datagrams per second the generator actually sent
};

// Sends `count` datagrams of `size` bytes at `rate` per second, each stamped with its
// send time. A generator that falls behind sends back to back, so its own measured
// rate shows where it, not the bridge, was the limit; it stops at 1.5 times the time
// planned, so a rate it cannot reach does not stretch the phase.
Paced paceDatagrams(int udp, int port, size_t size, int rate, int count)
{
    sockaddr_in to = ceiling::loopbackAddress(port);
    std::vector<char> payload(size);
    fillText(payload.data(), size);
    Paced r;
    const auto start = Clock::now();
    const auto end = start + std::chrono::nanoseconds(int64_t(count) * 1500000000 / rate);
    int i = 0;
    for (; i < count && Clock::now() < end; ++i) {
        const auto due = start + std::chrono::nanoseconds(int64_t(i) * 1000000000 / rate);
        while (Clock::now() < due) {
        }
        stamp(payload.data(), nowNs(), i);
        const auto giveUp = Clock::now() + std::chrono::milliseconds(100);
        ssize_t n;
        while ((n = ::sendto(udp, payload.data(), size, 0, reinterpret_cast<sockaddr *>(&to),
                             sizeof to)) < 0 &&
               errno == ENOBUFS && Clock::now() < giveUp) {
        }
        if (n > 0)
            r.sentBytes += n;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.rate = seconds > 0 ? i / seconds : 0;
    return r;
}

// CPU seconds the process has used so far.
double cpuSeconds(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE *f = std::fopen(path, "r");
    if (!f)
        return 0;
    char buf[1024] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char *p = std::strrchr(buf, ')'); // fields after the command name
    unsigned long utime = 0, stime = 0;
    if (p)
        std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// --------------------------------------------------------------- the figures

enum Figure {
    Rate64,
    Rate1024,
    Lat64P50,
    Lat64P99,
    Lat1024P50,
    Lat1024P99,
    Mbs1024,
    Mbs8192,
    Cpu1024, // share of one core during the flood
    Cpu8192,
    CpuPerMb1024, // ms of the bridge's CPU per MB arrived
    CpuPerMb8192,
    FigureCount
};

struct FigureInfo {
    const char *label;
    const char *format;
};

const std::array<FigureInfo, FigureCount> kFigures{{
    {"UDP->TCP 64 B best rate/s", "%.0f"},
    {"UDP->TCP 1024 B best rate/s", "%.0f"},
    {"latency 64 B p50 us", "%.0f"},
    {"latency 64 B p99 us", "%.0f"},
    {"latency 1024 B p50 us", "%.0f"},
    {"latency 1024 B p99 us", "%.0f"},
    {"TCP->UDP 1024 B MB/s", "%.1f"},
    {"TCP->UDP 8192 B MB/s", "%.1f"},
    {"CPU 1024 B %", "%.0f"},
    {"CPU 8192 B %", "%.0f"},
    {"CPU ms/MB 1024 B", "%.2f"},
    {"CPU ms/MB 8192 B", "%.2f"},
}};

// What a window bridge prints when it stops.
struct WindowFigures {
    bool present = false;
    double lateP50 = 0, lateP99 = 0, lateMax = 0;
    long rssReadyKb = 0, rssStopKb = 0;
    long long paneTcp = 0, paneUdp = 0;
    bool a11yActive = false;
    double stopMs = 0;   // the capture's stop on the window's thread
    double finishMs = 0; // until its file was whole
};

struct Counters {
    bool present = false;
    long rssStartKb = 0, rssStopKb = 0; // of a bridge with no window
    long long udpRx = 0, tcpTx = 0, tcpRx = 0, udpTx = 0;
    bool agree() const { return udpRx == tcpTx && tcpRx == udpTx; }
};

struct Result {
    bool ok = false;
    std::array<double, FigureCount> f{};
    // Whether a sweep's figure is the rate the generator managed (the bridge lost
    // nothing of it), or the top rate tried.
    bool limited64 = false, limited1024 = false;
    bool top64 = false, top1024 = false;
    int64_t generatorUdpBytes = 0, generatorTcpBytes = 0;
    WindowFigures window;
    Counters counters;
};

const std::vector<int> kRates{10000,  20000,  40000,  60000,  80000,  100000, 130000, 160000,
                              200000, 250000, 300000, 400000, 500000, 700000, 1000000};

// UDP to TCP: step the rate up until more than 0.1 % of the bytes are missing.
void sweep(const std::string &kind, int src, int tcp, int udpPort, size_t size, const Durations &d,
           Result &r, double &best, bool &limited, bool &top)
{
    int stalled = 0; // steps in a row that got no faster than the best
    for (int rate : kRates) {
        TcpReader reader;
        reader.start(tcp);
        const int count = std::max(1, int(rate * d.sweepStep));
        const Paced p = paceDatagrams(src, udpPort, size, rate, count);
        reader.finish(p.sentBytes);
        r.generatorUdpBytes += p.sentBytes;
        const double loss = 1.0 - double(reader.bytes) / double(std::max<int64_t>(1, p.sentBytes));
        const bool short_ = p.rate < 0.95 * rate;
        std::printf("  %-18s UDP->TCP %4zu B %7d/s: sent %7.0f/s%s, loss %.4f %%\n", kind.c_str(),
                    size, rate, p.rate, short_ ? " (generator short of the rate)" : "", loss * 100);
        std::fflush(stdout);
        if (loss > 0.001)
            return;
        // Where the generator fell short, the rate that passed is the one it sent, and
        // the figure is a floor of the bridge's.
        const double passed = short_ ? p.rate : rate;
        if (passed > best) {
            best = passed;
            limited = short_;
            stalled = 0;
        } else {
            ++stalled;
        }
        top = rate == kRates.back();
        if (stalled == 2) {
            std::printf("  %-18s the generator's limit, not the bridge's: the sweep stops\n",
                        kind.c_str());
            return;
        }
    }
}

void latency(int src, int tcp, int udpPort, size_t size, const Durations &d, Result &r, double &p50,
             double &p99)
{
    TcpReader reader;
    reader.record = size;
    reader.start(tcp);
    const Paced p = paceDatagrams(src, udpPort, size, 10000, int(10000 * d.latency));
    r.generatorUdpBytes += p.sentBytes;
    reader.finish(p.sentBytes);
    auto &l = reader.latencyUs;
    std::sort(l.begin(), l.end());
    if (!l.empty()) {
        p50 = l[l.size() / 2];
        p99 = l[std::min(l.size() - 1, size_t(0.99 * double(l.size())))];
    }
    if (reader.badRecords > 0)
        std::printf("  latency %zu B: %lld records without a stamp (out of step)\n", size,
                    static_cast<long long>(reader.badRecords));
}

// TCP to UDP: writes of `size` bytes as fast as the bridge takes them.
void flood(int tcp, int dest, pid_t bridge, size_t size, const Durations &d, Result &r, double &mbs,
           double &cpuShare)
{
    std::atomic<int64_t> received{0};
    StopRule until;
    Clock::time_point lastArrival = Clock::now(); // the counter's until it has joined
    std::thread counter([&] {
        std::vector<char> buf(65536);
        for (;;) {
            pollfd p{dest, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                const ssize_t n = ::recv(dest, buf.data(), buf.size(), 0);
                if (n > 0) {
                    received += n;
                    lastArrival = Clock::now();
                }
            }
            if (until.done(received, lastArrival))
                break;
        }
    });
    std::vector<char> block(size);
    fillText(block.data(), size);
    int64_t written = 0;
    const double cpuBefore = cpuSeconds(bridge);
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(d.flood));
    while (Clock::now() < end) {
        pollfd p{tcp, POLLOUT, 0};
        if (::poll(&p, 1, 50) > 0) {
            const ssize_t n = ::send(tcp, block.data(), block.size(), MSG_DONTWAIT);
            if (n > 0)
                written += n;
        }
    }
    until.request(written);
    counter.join();
    // Over the time the bytes took to arrive, not the wait for stragglers after.
    const double seconds = std::chrono::duration<double>(lastArrival - start).count();
    const double cpu = cpuSeconds(bridge) - cpuBefore;
    r.generatorTcpBytes += written;
    mbs = seconds > 0 ? double(received) / seconds / 1e6 : 0;
    cpuShare = seconds > 0 ? cpu / seconds : 0;
    std::printf("  TCP->UDP %4zu B writes: %.1f MB written, %.1f MB arrived in %.2f s, %.1f MB/s, "
                "CPU %.0f %%\n",
                size, double(written) / 1e6, double(received) / 1e6, seconds, mbs, cpuShare * 100);
    std::fflush(stdout);
}

void parseStop(const std::string &ready, const std::string &said, Result &r)
{
    WindowFigures &w = r.window;
    size_t n = 0;
    const size_t late = said.find("LATE ");
    if (late != std::string::npos &&
        std::sscanf(said.c_str() + late,
                    "LATE p50 %lf p99 %lf max %lf n %zu RSS %ld kB PANE %lld %lld", &w.lateP50,
                    &w.lateP99, &w.lateMax, &n, &w.rssStopKb, &w.paneTcp, &w.paneUdp) == 7) {
        w.present = true;
        int a11y = 0;
        const size_t rss = ready.find(" RSS ");
        if (rss != std::string::npos)
            std::sscanf(ready.c_str() + rss, " RSS %ld kB A11Y %d", &w.rssReadyKb, &a11y);
        w.a11yActive = a11y != 0;
        const size_t stop = said.find("STOP ");
        if (stop != std::string::npos)
            std::sscanf(said.c_str() + stop, "STOP %lf ms FINISHED %lf ms", &w.stopMs, &w.finishMs);
    }
    Counters &c = r.counters;
    const size_t counts = said.find("UDP RX ");
    c.present = counts != std::string::npos &&
                std::sscanf(said.c_str() + counts, "UDP RX %lld TX %lld, TCP RX %lld UDP TX %lld",
                            &c.udpRx, &c.tcpTx, &c.tcpRx, &c.udpTx) == 4;
    // The final line of the bridge with no window.
    const size_t line = said.find(" tcp-in ");
    if (!c.present && line != std::string::npos)
        c.present =
            std::sscanf(said.c_str() + line, " tcp-in %lld tcp-out %lld udp-in %lld udp-out %lld",
                        &c.tcpRx, &c.tcpTx, &c.udpRx, &c.udpTx) == 4;
}

Result measure(const std::string &kind, const char *self, const Durations &d)
{
    Result r;
    const int tcpPort = freePort(SOCK_STREAM);
    const int udpPort = freePort(SOCK_DGRAM);
    const int destPort = freePort(SOCK_DGRAM);
    int dest = udpSocket(destPort);
    Bridge b;
    const bool started = startBridge(b, kind, self, tcpPort, udpPort, destPort);
    const int tcp = started ? connectTcp(tcpPort) : -1;
    if (tcp < 0) {
        std::fprintf(stderr, "%s: no TCP connection\n", kind.c_str());
        stopBridge(b);
        ::close(dest);
        return r;
    }
    if (kind == "larkspan-text-a11y" && b.ready.find("A11Y 1") == std::string::npos)
        std::printf("  %s: the accessibility bridge is NOT active: %s\n", kind.c_str(),
                    b.ready.c_str());
    ::usleep(200 * 1000);
    const long rssStartKb = residentKb(b.process.pid);
    const int src = udpSocket(-1);

    sweep(kind, src, tcp, udpPort, 64, d, r, r.f[Rate64], r.limited64, r.top64);
    sweep(kind, src, tcp, udpPort, 1024, d, r, r.f[Rate1024], r.limited1024, r.top1024);
    latency(src, tcp, udpPort, 64, d, r, r.f[Lat64P50], r.f[Lat64P99]);
    latency(src, tcp, udpPort, 1024, d, r, r.f[Lat1024P50], r.f[Lat1024P99]);
    flood(tcp, dest, b.process.pid, 1024, d, r, r.f[Mbs1024], r.f[Cpu1024]);
    flood(tcp, dest, b.process.pid, 8192, d, r, r.f[Mbs8192], r.f[Cpu8192]);
    r.f[CpuPerMb1024] = r.f[Mbs1024] > 0 ? r.f[Cpu1024] * 1000 / r.f[Mbs1024] : 0;
    r.f[CpuPerMb8192] = r.f[Mbs8192] > 0 ? r.f[Cpu8192] * 1000 / r.f[Mbs8192] : 0;
    r.f[Cpu1024] *= 100;
    r.f[Cpu8192] *= 100;

    ::close(src);
    ::close(tcp);
    const std::string ready = b.ready;
    const long rssStopKb = residentKb(b.process.pid);
    const std::string said = stopBridge(b);
    ::close(dest);
    parseStop(ready, said, r);
    if (kind == "larkspan-bridge") {
        r.counters.rssStartKb = rssStartKb;
        r.counters.rssStopKb = rssStopKb;
    }
    r.ok = true;
    if (isWindow(kind) && !r.window.present)
        std::printf("  %s said at stop: '%s'\n", kind.c_str(), said.c_str());
    return r;
}

// ----------------------------------------------------------------- the report

const std::vector<std::string> kKnownKinds{"socat",
                                           "ceiling",
                                           "ceiling-batch",
                                           "larkspan-text",
                                           "larkspan-hex",
                                           "larkspan-off",
                                           "larkspan-text-xcb",
                                           "larkspan-text-a11y",
                                           "larkspan-bridge",
                                           "larkspan-off-capture"};
// The bridges every other one is compared with, when they ran.
const std::vector<std::string> kReferences{"socat", "ceiling", "ceiling-batch"};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string fmt(const char *format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string rateText(double best, bool limited, bool top)
{
    std::string s = fmt("%.0f", best);
    if (limited)
        s += " (generator's limit)";
    if (top)
        s += " (top rate tried)";
    return s;
}

void printRound(const std::vector<std::string> &kinds, const std::vector<Result> &round)
{
    for (size_t k = 0; k < kinds.size(); ++k) {
        const Result &r = round[k];
        std::printf("  %-18s", kinds[k].c_str());
        if (!r.ok) {
            std::printf(" no result\n");
            continue;
        }
        std::printf(" rate 64 B %s, 1024 B %s; latency 64 B %.0f/%.0f us, 1024 B %.0f/%.0f us; "
                    "TCP->UDP 1024 B %.1f MB/s (CPU %.0f %%), 8192 B %.1f MB/s (CPU %.0f %%)\n",
                    rateText(r.f[Rate64], r.limited64, r.top64).c_str(),
                    rateText(r.f[Rate1024], r.limited1024, r.top1024).c_str(), r.f[Lat64P50],
                    r.f[Lat64P99], r.f[Lat1024P50], r.f[Lat1024P99], r.f[Mbs1024], r.f[Cpu1024],
                    r.f[Mbs8192], r.f[Cpu8192]);
        const WindowFigures &w = r.window;
        if (w.present) {
            const long long held = w.paneTcp + w.paneUdp;
            std::printf("  %-18s timer late p50 %.2f p99 %.2f max %.2f ms; capture stop %.3f ms "
                        "(file whole after %.1f ms); "
                        "RSS %.1f -> %.1f MB; "
                        "panes hold TCP %lld + UDP %lld bytes; RSS growth per byte held %.2f%s\n",
                        "", w.lateP50, w.lateP99, w.lateMax, w.stopMs, w.finishMs,
                        w.rssReadyKb / 1024.0, w.rssStopKb / 1024.0, w.paneTcp, w.paneUdp,
                        held > 0 ? (w.rssStopKb - w.rssReadyKb) * 1024.0 / double(held) : 0.0,
                        w.a11yActive ? "; accessibility bridge active" : "");
        }
        const Counters &c = r.counters;
        if (c.present)
            std::printf("  %-18s counters: UDP RX %lld, TCP TX %lld, TCP RX %lld, UDP TX %lld: %s; "
                        "generator sent UDP %lld, TCP %lld\n",
                        "", c.udpRx, c.tcpTx, c.tcpRx, c.udpTx,
                        c.agree() ? "agree" : "DO NOT AGREE",
                        static_cast<long long>(r.generatorUdpBytes),
                        static_cast<long long>(r.generatorTcpBytes));
        if (c.rssStartKb > 0)
            std::printf("  %-18s RSS %.1f -> %.1f MB after %.0f MB in and %.0f MB out\n", "",
                        c.rssStartKb / 1024.0, c.rssStopKb / 1024.0,
                        double(c.tcpRx + c.udpRx) / 1e6, double(c.tcpTx + c.udpTx) / 1e6);
    }
}

double ratio(const Result &a, const Result &ref, int f)
{
    return a.ok && ref.ok && ref.f[size_t(f)] > 0 ? a.f[size_t(f)] / ref.f[size_t(f)] : 0;
}

// Per-round ratios of every bridge to one reference bridge.
void printRoundRatios(const std::vector<std::string> &kinds, const std::vector<Result> &round,
                      size_t ref)
{
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (k == ref)
            continue;
        std::printf("  %s / %s:", kinds[k].c_str(), kinds[ref].c_str());
        for (int f = 0; f < FigureCount; ++f) {
            const double v = ratio(round[k], round[ref], f);
            std::printf(" %s %s;", kFigures[size_t(f)].label, v > 0 ? fmt("%.2f", v).c_str() : "-");
        }
        std::printf("\n");
    }
}

void printMedians(const std::vector<std::string> &kinds,
                  const std::vector<std::vector<Result>> &runs)
{
    auto med = [&](size_t k, auto get) {
        std::vector<double> v;
        for (const Result &r : runs[k])
            if (r.ok)
                v.push_back(get(r));
        return median(v);
    };
    std::printf("\nMedians over %zu rounds (latency p50/p99; CPU: share of one core during the "
                "flood):\n\n",
                runs.empty() ? size_t(0) : runs[0].size());
    std::printf("| bridge | UDP->TCP 64 B, best rate/s with <= 0.1 %% loss | UDP->TCP 1024 B, "
                "best rate/s | latency 64 B at 10k/s, us | latency 1024 B at 10k/s, us | "
                "TCP->UDP 1024 B writes, MB/s (CPU) | TCP->UDP 8192 B writes, MB/s (CPU) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (size_t k = 0; k < kinds.size(); ++k) {
        auto m = [&](int f) { return med(k, [f](const Result &r) { return r.f[size_t(f)]; }); };
        const bool limited64 = std::any_of(runs[k].begin(), runs[k].end(),
                                           [](const Result &r) { return r.limited64; });
        const bool limited1024 = std::any_of(runs[k].begin(), runs[k].end(),
                                             [](const Result &r) { return r.limited1024; });
        const bool top64 =
            std::all_of(runs[k].begin(), runs[k].end(), [](const Result &r) { return r.top64; });
        const bool top1024 =
            std::all_of(runs[k].begin(), runs[k].end(), [](const Result &r) { return r.top1024; });
        std::printf(
            "| %s | %s | %s | %.0f / %.0f | %.0f / %.0f | %.1f (%.0f %%) | %.1f (%.0f %%) |\n",
            kinds[k].c_str(), rateText(m(Rate64), limited64, top64).c_str(),
            rateText(m(Rate1024), limited1024, top1024).c_str(), m(Lat64P50), m(Lat64P99),
            m(Lat1024P50), m(Lat1024P99), m(Mbs1024), m(Cpu1024), m(Mbs8192), m(Cpu8192));
    }

    for (const std::string &refName : kReferences) {
        const auto it = std::find(kinds.begin(), kinds.end(), refName);
        if (it == kinds.end())
            continue;
        const size_t ref = size_t(it - kinds.begin());
        std::printf("\nRatio to %s (median of the rounds' ratios; above 1 is better for rates "
                    "and MB/s, below 1 for latency and CPU per MB):\n\n| bridge |",
                    refName.c_str());
        const std::vector<int> shown{Rate64,     Rate1024, Lat64P50, Lat64P99,     Lat1024P50,
                                     Lat1024P99, Mbs1024,  Mbs8192,  CpuPerMb1024, CpuPerMb8192};
        for (int f : shown)
            std::printf(" %s |", kFigures[size_t(f)].label);
        std::printf("\n|---|");
        for (size_t i = 0; i < shown.size(); ++i)
            std::printf("---|");
        std::printf("\n");
        for (size_t k = 0; k < kinds.size(); ++k) {
            if (k == ref)
                continue;
            std::printf("| %s |", kinds[k].c_str());
            for (int f : shown) {
                std::vector<double> v;
                for (size_t r = 0; r < runs[k].size(); ++r)
                    if (const double x = ratio(runs[k][r], runs[ref][r], f); x > 0)
                        v.push_back(x);
                std::printf(" %s |", v.empty() ? "-" : fmt("%.2f", median(v)).c_str());
            }
            std::printf("\n");
        }
    }

    bool anyWindow = false;
    for (size_t k = 0; k < kinds.size(); ++k)
        anyWindow = anyWindow || isWindow(kinds[k]);
    if (!anyWindow)
        return;
    std::printf("\nWindow bridges (medians; timer max is the largest of the rounds):\n\n");
    std::printf(
        "| bridge | 10 ms timer late p50 / p99 / max, ms | capture stop / file whole, max, ms | "
        "RSS at start -> stop, MB | "
        "bytes held, TCP pane + UDP pane | RSS growth per byte held | counters agree |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (!isWindow(kinds[k]))
            continue;
        double worst = 0, stopWorst = 0, finishWorst = 0;
        bool agree = true;
        int rounds = 0;
        for (const Result &r : runs[k]) {
            worst = std::max(worst, r.window.lateMax);
            stopWorst = std::max(stopWorst, r.window.stopMs);
            finishWorst = std::max(finishWorst, r.window.finishMs);
            agree = agree && r.counters.present && r.counters.agree();
            rounds += r.counters.present ? 1 : 0;
        }
        const double held =
            med(k, [](const Result &r) { return double(r.window.paneTcp + r.window.paneUdp); });
        std::printf(
            "| %s | %.2f / %.2f / %.1f | %.3f / %.1f | %.1f -> %.1f | %.0f + %.0f | %.2f | %s |\n",
            kinds[k].c_str(), med(k, [](const Result &r) { return r.window.lateP50; }),
            med(k, [](const Result &r) { return r.window.lateP99; }), worst, stopWorst, finishWorst,
            med(k, [](const Result &r) { return r.window.rssReadyKb / 1024.0; }),
            med(k, [](const Result &r) { return r.window.rssStopKb / 1024.0; }),
            med(k, [](const Result &r) { return double(r.window.paneTcp); }),
            med(k, [](const Result &r) { return double(r.window.paneUdp); }),
            held > 0 ? med(k,
                           [](const Result &r) {
                               const double b = double(r.window.paneTcp + r.window.paneUdp);
                               return b > 0
                                          ? (r.window.rssStopKb - r.window.rssReadyKb) * 1024.0 / b
                                          : 0.0;
                           })
                     : 0.0,
            rounds == 0 ? "-"
            : agree     ? "yes"
                        : "NO");
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "bridge")
        return runBridge(argc, argv);
    if (argc > 4 && std::string(argv[1]) == "ceiling")
        return ceiling::Relay(argc > 5 && std::string(argv[5]) == "batch")
            .run(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    std::signal(SIGPIPE, SIG_IGN);

    int rounds = 3;
    Durations d;
    std::vector<std::string> kinds;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("-r", 0) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 2));
        } else if (a == "--binary") {
            g_binary = true;
        } else if (a == "--short") {
            d.sweepStep /= 2;
            d.latency /= 2;
            d.flood /= 2;
        } else if (std::find(kKnownKinds.begin(), kKnownKinds.end(), a) != kKnownKinds.end()) {
            kinds.push_back(a);
        } else {
            std::fprintf(stderr, "unknown argument '%s'; kinds:", a.c_str());
            for (const std::string &k : kKnownKinds)
                std::fprintf(stderr, " %s", k.c_str());
            std::fprintf(stderr, "\n");
            return 2;
        }
    }
    if (kinds.empty())
        kinds = {"socat", "ceiling", "larkspan-text", "larkspan-hex", "larkspan-off"};
    std::vector<std::string> runnable;
    for (const std::string &k : kinds) {
        const bool onDesktop = k == "larkspan-text-xcb" || k == "larkspan-text-a11y";
        const std::string missing = onDesktop ? Desktop::missing(k == "larkspan-text-a11y")
                                    : k == "socat" && !onPath("socat") ? "socat"
                                                                       : "";
        if (missing.empty())
            runnable.push_back(k);
        else
            std::printf("%s: skipped, %s is not installed\n", k.c_str(), missing.c_str());
    }
    kinds = runnable;
    if (kinds.empty())
        return 1;

    std::vector<std::vector<Result>> runs(kinds.size());
    for (int round = 0; round < rounds; ++round) {
        std::vector<Result> results;
        for (const std::string &kind : kinds) {
            std::printf("round %d: %s\n", round + 1, kind.c_str());
            std::fflush(stdout);
            results.push_back(measure(kind, argv[0], d));
        }
        // A round runs the bridges in turn, so its figures are the fairest pairs.
        std::printf("\nround %d figures:\n", round + 1);
        printRound(kinds, results);
        for (const std::string &refName : kReferences)
            if (const auto it = std::find(kinds.begin(), kinds.end(), refName); it != kinds.end())
                printRoundRatios(kinds, results, size_t(it - kinds.begin()));
        std::printf("\n");
        std::fflush(stdout);
        for (size_t k = 0; k < kinds.size(); ++k)
            runs[k].push_back(results[k]);
    }
    printMedians(kinds, runs);
    return 0;
}
