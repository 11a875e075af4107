// Relay benchmark: the real window bridging a TCP device and a UDP device, side by
// side with socat doing the same bridge, both fed by the same load generator.
//
//   bench_relay [-rN] [KIND...]  runs every measurement N times (3 by default) and
//                          prints the medians; KIND is socat, larkspan-text (display
//                          on) or larkspan-off (display stopped)
//   bench_relay bridge ... (internal) the window as a bridge process
//
// Everything runs on loopback; the generator's loops are bounded in count and time.
#include "BenchWindow.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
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
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// ---------------------------------------------------------------- the bridge

int runBridge(int argc, char **argv)
{
    // bridge <tcpPort> <udpPort> <destPort> <text|hex|off>
    if (argc < 6)
        return 2;
    QTemporaryDir home;
    prepareHeadless(home);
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
    if (display == "off")
        c.btnStopDisplay->click();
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

    // The orchestrator closes our stdin to stop us.
    QSocketNotifier stdinClosed(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinClosed, &QSocketNotifier::activated, [&] {
        char b[64];
        if (::read(STDIN_FILENO, b, sizeof b) <= 0)
            app.quit();
    });
    std::printf("READY %s\n", qPrintable(c.btnActivate->text()));
    std::fflush(stdout);
    app.exec();

    std::sort(lateMs.begin(), lateMs.end());
    auto pct = [&](double p) {
        return lateMs.empty() ? 0.0
                              : lateMs[std::min(lateMs.size() - 1, size_t(p * lateMs.size()))];
    };
    std::printf("LATE p50 %.2f p99 %.2f max %.2f n %zu (UDP RX %s TX %s, TCP RX %s UDP TX %s)\n",
                pct(0.5), pct(0.99), lateMs.empty() ? 0.0 : lateMs.back(), lateMs.size(),
                qPrintable(c.lbUDPRX->text()), qPrintable(c.lbTX->text()),
                qPrintable(c.lbRX->text()), qPrintable(c.lbUDPTX->text()));
    std::fflush(stdout);
    return 0;
}

// ------------------------------------------------------------ the generator

struct Bridge {
    pid_t pid = -1;
    int in = -1;  // its stdin
    int out = -1; // its stdout
    std::string name;
};

int freePort(int type)
{
    int s = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

std::string readLine(int fd, int timeoutMs)
{
    std::string line;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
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

Bridge startBridge(const std::string &kind, const char *self, int tcpPort, int udpPort,
                   int destPort)
{
    int inPipe[2], outPipe[2];
    if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0)
        std::abort();
    Bridge b;
    b.name = kind;
    b.pid = ::fork();
    if (b.pid == 0) {
        ::dup2(inPipe[0], STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        const std::string t = std::to_string(tcpPort), u = std::to_string(udpPort),
                          d = std::to_string(destPort);
        if (kind == "socat") {
            const std::string listen = "TCP4-LISTEN:" + t + ",bind=127.0.0.1,reuseaddr,nodelay";
            const std::string udp =
                "UDP4-DATAGRAM:127.0.0.1:" + d + ",bind=127.0.0.1:" + u + ",rcvbuf=8388608";
            ::execlp("socat", "socat", "-b8192", listen.c_str(), udp.c_str(), nullptr);
        } else {
            const std::string display = kind == "larkspan-text" ? "text" : "off";
            ::execl(self, self, "bridge", t.c_str(), u.c_str(), d.c_str(), display.c_str(),
                    nullptr);
        }
        _exit(127);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    b.in = inPipe[1];
    b.out = outPipe[0];
    if (kind != "socat") {
        const std::string ready = readLine(b.out, 20000);
        if (ready.rfind("READY", 0) != 0)
            std::fprintf(stderr, "bridge did not start: '%s'\n", ready.c_str());
    } else {
        ::usleep(300 * 1000);
    }
    return b;
}

std::string stopBridge(Bridge &b)
{
    ::close(b.in);
    std::string late;
    if (b.name != "socat")
        late = readLine(b.out, 5000);
    ::kill(b.pid, SIGTERM);
    ::waitpid(b.pid, nullptr, 0);
    ::close(b.out);
    return late;
}

int connectTcp(int port)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a = loopback(port);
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
        sockaddr_in a = loopback(bindPort);
        ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
    return s;
}

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Reads the TCP side until it has been quiet for `quietMs` after `stop` was set.
struct TcpReader {
    std::atomic<int64_t> bytes{0};
    std::atomic<bool> stop{false};
    std::vector<double> latencyUs;
    bool records = false;
    std::thread thread;

    void start(int fd, int quietMs)
    {
        thread = std::thread([this, fd, quietMs] {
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
                    if (records) {
                        const int64_t now = nowNs();
                        pending.append(buf.data(), size_t(n));
                        size_t off = 0;
                        for (; off + 64 <= pending.size(); off += 64) {
                            int64_t sent;
                            std::memcpy(&sent, pending.data() + off, sizeof sent);
                            latencyUs.push_back((now - sent) / 1000.0);
                        }
                        pending.erase(0, off);
                    }
                } else if (stop && Clock::now() - lastData > std::chrono::milliseconds(quietMs)) {
                    break;
                }
            }
        });
    }
    void finish()
    {
        stop = true;
        thread.join();
    }
};

// Sends `count` 64-byte datagrams at `rate` per second, each stamped with its send time.
void paceDatagrams(int udp, int port, int rate, int count)
{
    sockaddr_in to = loopback(port);
    char payload[64] = {};
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto due = start + std::chrono::nanoseconds(int64_t(i) * 1000000000 / rate);
        while (Clock::now() < due) {
        }
        const int64_t t = nowNs();
        std::memcpy(payload, &t, sizeof t);
        std::memcpy(payload + 8, &i, sizeof i);
        while (::sendto(udp, payload, sizeof payload, 0, reinterpret_cast<sockaddr *>(&to),
                        sizeof to) < 0 &&
               errno == ENOBUFS) {
        }
    }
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

struct Result {
    int bestRate = 0;       // highest rate with at most 0.1 % loss
    double tcpToUdpMBs = 0; // throughput of 1024-byte writes
    double medianLatencyUs = 0;
    double bridgeCpuShare = 0; // of one core during the TCP to UDP flood
    std::string lateness;
};

Result measure(const std::string &kind, const char *self)
{
    Result r;
    const int tcpPort = freePort(SOCK_STREAM);
    const int udpPort = freePort(SOCK_DGRAM);
    const int destPort = freePort(SOCK_DGRAM);
    int dest = udpSocket(destPort);
    Bridge b = startBridge(kind, self, tcpPort, udpPort, destPort);
    int tcp = connectTcp(tcpPort);
    if (tcp < 0) {
        std::fprintf(stderr, "%s: no TCP connection\n", kind.c_str());
        stopBridge(b);
        return r;
    }
    ::usleep(200 * 1000);
    int src = udpSocket(-1);

    // UDP to TCP: step the rate up until more than 0.1 % is lost.
    for (int rate :
         {10000, 20000, 40000, 60000, 80000, 100000, 130000, 160000, 200000, 250000, 300000}) {
        TcpReader reader;
        reader.start(tcp, 500);
        const int count = rate; // one second of traffic
        paceDatagrams(src, udpPort, rate, count);
        reader.finish();
        const double loss = 1.0 - double(reader.bytes) / (64.0 * count);
        std::printf("  %-14s UDP->TCP %6d/s: loss %.4f %%\n", kind.c_str(), rate, loss * 100);
        std::fflush(stdout);
        if (loss > 0.001)
            break;
        r.bestRate = rate;
    }

    // Latency at 10,000 datagrams per second.
    {
        TcpReader reader;
        reader.records = true;
        reader.start(tcp, 500);
        paceDatagrams(src, udpPort, 10000, 20000);
        reader.finish();
        auto &l = reader.latencyUs;
        if (!l.empty()) {
            std::nth_element(l.begin(), l.begin() + long(l.size() / 2), l.end());
            r.medianLatencyUs = l[l.size() / 2];
        }
    }

    // TCP to UDP: 1024-byte writes as fast as the bridge takes them, for two seconds.
    {
        std::atomic<int64_t> received{0};
        std::atomic<bool> stop{false};
        std::thread counter([&] {
            std::vector<char> buf(65536);
            auto last = Clock::now();
            for (;;) {
                pollfd p{dest, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    const ssize_t n = ::recv(dest, buf.data(), buf.size(), 0);
                    if (n > 0)
                        received += n;
                    last = Clock::now();
                } else if (stop && Clock::now() - last > std::chrono::milliseconds(300)) {
                    break;
                }
            }
        });
        std::vector<char> block(1024, 'x');
        const double cpuBefore = cpuSeconds(b.pid);
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(2);
        while (Clock::now() < end) {
            pollfd p{tcp, POLLOUT, 0};
            if (::poll(&p, 1, 50) > 0)
                ::send(tcp, block.data(), block.size(), MSG_DONTWAIT);
        }
        stop = true;
        counter.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        r.tcpToUdpMBs = received / seconds / 1e6;
        r.bridgeCpuShare = (cpuSeconds(b.pid) - cpuBefore) / seconds;
    }

    ::close(src);
    ::close(tcp);
    r.lateness = stopBridge(b);
    ::close(dest);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "bridge")
        return runBridge(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);

    // bench_relay [-rN] [KIND...]: N rounds (3 by default), each running every bridge
    // once in turn; the table gives each figure's median over the rounds.
    int rounds = 3;
    std::vector<std::string> kinds;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-r", 2) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 2));
        else
            kinds.emplace_back(argv[i]);
    }
    if (kinds.empty())
        kinds = {"socat", "larkspan-text", "larkspan-off"};
    std::vector<std::vector<Result>> runs(kinds.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            std::printf("round %d: %s\n", round + 1, kinds[k].c_str());
            std::fflush(stdout);
            runs[k].push_back(measure(kinds[k], argv[0]));
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::vector<std::pair<std::string, Result>> results;
    for (size_t k = 0; k < kinds.size(); ++k) {
        Result m;
        std::vector<double> rate, mbs, cpu, latency;
        for (const Result &r : runs[k]) {
            rate.push_back(r.bestRate);
            mbs.push_back(r.tcpToUdpMBs);
            cpu.push_back(r.bridgeCpuShare);
            latency.push_back(r.medianLatencyUs);
            m.lateness += (m.lateness.empty() ? "" : "; ") + r.lateness;
        }
        m.bestRate = int(median(rate));
        m.tcpToUdpMBs = median(mbs);
        m.bridgeCpuShare = median(cpu);
        m.medianLatencyUs = median(latency);
        std::printf("%s TCP->UDP MB/s per round:", kinds[k].c_str());
        for (double v : mbs)
            std::printf(" %.1f", v);
        std::printf("\n");
        results.emplace_back(kinds[k], m);
    }
    // Rounds run the bridges in turn, so a round's figures are the fairest pairs.
    const auto socat = std::find(kinds.begin(), kinds.end(), "socat");
    for (size_t k = 0; socat != kinds.end() && k < kinds.size(); ++k) {
        const size_t s = size_t(socat - kinds.begin());
        if (k == s)
            continue;
        std::vector<double> ratios;
        std::printf("%s TCP->UDP / socat per round:", kinds[k].c_str());
        for (size_t r = 0; r < runs[k].size(); ++r) {
            ratios.push_back(runs[k][r].tcpToUdpMBs / std::max(0.001, runs[s][r].tcpToUdpMBs));
            std::printf(" %.2f", ratios.back());
        }
        std::printf(" (median %.2f)\n", median(ratios));
    }
    std::printf("\n| bridge | UDP->TCP 64 B, best rate with <= 0.1 %% loss | TCP->UDP 1024 B "
                "writes, MB/s (bridge CPU) | median latency at 10k/s, us | window timer lateness, "
                "ms |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const auto &[kind, r] : results)
        std::printf("| %s | %d/s | %.1f (%.0f %%) | %.0f | %s |\n", kind.c_str(), r.bestRate,
                    r.tcpToUdpMBs, r.bridgeCpuShare * 100, r.medianLatencyUs,
                    r.lateness.empty() ? "-" : r.lateness.c_str());
    return 0;
}
