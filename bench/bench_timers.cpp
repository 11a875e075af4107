// Timed senders at 10 ms: how many sends a second auto send and cycle send deliver,
// and how evenly, with the window idle and with a flood arriving on its TCP endpoint.
// The reference is a bare 10 ms QTimer on the same thread that writes one datagram
// per tick through a QUdpSocket of its own, measured in the same run and load.
//
//   bench_timers [-sSECONDS] [-rN]   each measurement runs SECONDS (10 by default);
//                                    N rounds (1 by default), then the medians
//
// Everything runs on loopback in one process: the window on the main thread, the
// UDP destination and the TCP flood in threads of their own with bounded loops.
#include "BenchWindow.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Takes the port in host order and converts it here; port 0 makes a later bind pick a free one.
sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Splits the milliseconds because timeval wants seconds and microseconds: 1500 becomes 1 s and
// 500000 us. The timeout turns a blocking recv or send into one that returns regularly, so the
// thread loops get to test their stop flag.
void setTimeout(int s, int option, int ms)
{
    timeval tv{ms / 1000, suseconds_t(ms % 1000) * 1000};
    ::setsockopt(s, SOL_SOCKET, option, &tv, sizeof tv);
}

// The UDP destination: stamps each datagram's arrival until told to stop.
class Destination {
public:
    Destination()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(0);
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            std::perror("bench_timers: bind");
        // The bind asked for port 0, so the number the kernel chose has to be read back before
        // port() can hand it out.
        socklen_t len = sizeof a;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        setTimeout(m_socket, SO_RCVTIMEO, 50);
    }
    ~Destination() { ::close(m_socket); }
    quint16 port() const { return m_port; }

    // Each start needs a matching stop before the next one, as assigning over a thread that is
    // still joinable ends the process. The old arrivals are cleared before the thread exists, so
    // nothing else touches the vector then.
    void start()
    {
        m_arrivals.clear();
        m_stop = false;
        m_thread = std::thread([this] {
            char buffer[2048];
            while (!m_stop) {
                // A timeout returns -1 and leaves no stamp, while an empty datagram returns 0 and
                // counts as an arrival.
                if (::recv(m_socket, buffer, sizeof buffer, 0) >= 0)
                    m_arrivals.push_back(Clock::now());
            }
        });
    }
    std::vector<Clock::time_point> stop()
    {
        m_stop = true;
        // The vector has no lock: the join is what lets this thread read it, so the copy must come
        // after. The wait is about 50 ms at most, the receive timeout.
        m_thread.join();
        return m_arrivals;
    }

private:
    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<Clock::time_point> m_arrivals;
};

// A TCP client of the window's server role writing text lines as fast as the
// window takes them.
class Flood {
public:
    void start(quint16 port)
    {
        m_bytes = 0;
        m_stop = false;
        m_thread = std::thread([this, port] {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = loopback(port);
            // Without a connection the thread ends at once; stop() still joins it and reports 0
            // bytes.
            if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                std::fprintf(stderr, "flood: no connection\n");
                ::close(s);
                return;
            }
            setTimeout(s, SO_SNDTIMEO, 50);
            std::string block;
            // The line is 41 bytes, so 25 of them make 1025 and the resize drops the final LF.
            // Successive blocks therefore meet at a lone CR.
            while (block.size() < 1024)
                block += "sensor 17 value=42.0 state=OK ready ack\r\n";
            block.resize(1024);
            while (!m_stop) {
                // The send blocks once the socket buffers are full, so the byte count follows the
                // pace at which the window reads. MSG_NOSIGNAL turns a closed peer into an error
                // return, and a partial send adds only what was taken.
                const ssize_t n = ::send(s, block.data(), block.size(), MSG_NOSIGNAL);
                if (n > 0)
                    m_bytes += n;
            }
            ::close(s);
        });
    }
    long long stop()
    {
        m_stop = true;
        m_thread.join();
        return m_bytes;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_bytes{0};
    std::thread m_thread;
};

// Rate and gaps come from the arrival stamps at the destination, not from the sender's own count.
// All stay 0 when fewer than two datagrams arrive. A megabyte is 1e6 bytes here.
struct Figures {
    double sendsPerSecond = 0;
    double p50GapMs = 0;
    double p99GapMs = 0;
    double maxGapMs = 0;
    long long sent = 0;     // what the window counted (or the reference wrote)
    long long received = 0; // what the destination saw
    double floodMBs = 0;
};

// Waits by running events rather than sleeping, since the window and the timers under test live on
// this thread and would stand still otherwise.
void runLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs `start` and `stop` around `seconds` of the event loop, with or without the flood.
Figures measure(Destination &dest, quint16 floodPort, bool flood, int seconds,
                const std::function<void()> &start, const std::function<long long()> &stop)
{
    Flood generator;
    if (flood) {
        generator.start(floodPort);
        runLoop(500); // the flood is under way before the sender starts
    }
    // The destination listens before the sender starts, so the first datagram is stamped too. On
    // the way out the order is reversed: sender, a short drain, then destination.
    dest.start();
    start();
    runLoop(seconds * 1000);
    const long long sent = stop();
    runLoop(100); // the last datagrams arrive
    const std::vector<Clock::time_point> arrivals = dest.stop();
    Figures f;
    // The flood also ran during the 500 ms lead-in and the 100 ms drain, hence the extra 0.6 s: 10
    // s of measuring is divided by 10.6.
    if (flood)
        f.floodMBs = generator.stop() / 1e6 / (seconds + 0.6);
    f.sent = sent;
    f.received = qsizetype(arrivals.size());
    std::vector<double> gaps;
    for (size_t i = 1; i < arrivals.size(); ++i)
        gaps.push_back(
            std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
    if (!gaps.empty()) {
        const double span =
            std::chrono::duration<double>(arrivals.back() - arrivals.front()).count();
        // Gaps, not arrivals, are divided by the span: 1001 datagrams over 10 s make 1000 gaps and
        // 100.0 sends a second. A span of 0, from equal stamps, gives 0 instead of a division by
        // zero.
        f.sendsPerSecond = span > 0 ? gaps.size() / span : 0;
        std::sort(gaps.begin(), gaps.end());
        f.p50GapMs = gaps[gaps.size() / 2];
        // With 1000 sorted gaps this picks index 990. The min keeps the index inside the vector.
        f.p99GapMs = gaps[std::min(gaps.size() - 1, size_t(gaps.size() * 0.99))];
        f.maxGapMs = gaps.back();
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 10;
    int rounds = 1;
    // A value that is missing or not a number reads as 0 and is raised to 1; when an option is
    // repeated, the last one wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-s", 2) == 0)
            seconds = std::max(1, std::atoi(argv[i] + 2));
        if (std::strncmp(argv[i], "-r", 2) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 2));
    }
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir home;
    prepareHeadless(home);
    QApplication app(argc, argv);
    // Declared before the window, which gets a pointer to it, so it is destroyed after the window.
    QuietAlerts alerts("window");
    TfrmMain window(&alerts);
    window.show();
    QCoreApplication::processEvents();
    const MainControls &c = window.controls();

    Destination dest;
    // Binding to port 0 finds a free UDP port number; the probe closes again so that the window
    // can bind that number itself.
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    const quint16 udpPort = probe.localPort();
    probe.close();
    c.edtPort->setText(QStringLiteral("0"));
    c.edtUDPPort->setText(QString::number(udpPort));
    c.edtUDPRemoteIP->setText(QStringLiteral("127.0.0.1"));
    c.edtUDPRemotePort->setText(QString::number(dest.port()));
    c.btnActivate->click();
    // The TCP port was entered as 0, so the real one is known only after activation. A server that
    // is not listening reports 0, which ends the run below.
    const quint16 floodPort = window.endpoints().TCPServer->serverPort();
    if (!floodPort) {
        std::fprintf(stderr, "the window did not bind\n");
        return 1;
    }
    c.rgSendOption->setItemIndex(2); // the sends go to the UDP destination only
    c.rgInboundTCP->setItemIndex(1); // the flood is shown, not forwarded there
    c.cbAutoClear->setChecked(true); // shown, but the pane does not grow without end
    // Each filled entry, ent1 to ent3, is four bytes long, the same as "ping". The stop functions
    // below divide by 4 and depend on that; changing a text's length means changing the divisor.
    for (int k = 1; k <= MainControls::kEntries; ++k)
        c.edt[k - 1]->setText(k <= 3 ? QStringLiteral("ent%1").arg(k) : QString());
    c.mmSendData->setPlainText(QStringLiteral("ping"));
    c.edtTimer->setText(QStringLiteral("10"));
    c.edtCycleTimer->setText(QStringLiteral("10"));

    QUdpSocket own;
    QTimer reference;
    reference.setTimerType(Qt::PreciseTimer);
    long long referenceSent = 0;
    // Runs on the main thread, so whatever holds up the event loop delays the reference as well.
    // Only a datagram written whole, 4 bytes, is counted.
    QObject::connect(&reference, &QTimer::timeout, [&] {
        if (own.writeDatagram("ping", 4, QHostAddress::LocalHost, dest.port()) == 4)
            ++referenceSent;
    });

    struct Sender {
        const char *name;
        std::function<void()> start;
        std::function<long long()> stop;
    };
    // Shared by the auto and cycle senders, which works because measurements run one after
    // another. Each start stores the counter and each stop takes the difference: a rise of 4000 is
    // 1000 sends.
    long long txBefore = 0;
    const std::vector<Sender> senders = {
        {"reference: bare QTimer + QUdpSocket",
         [&] {
             referenceSent = 0;
             reference.start(10);
         },
         [&] {
             reference.stop();
             return referenceSent;
         }},
        {"auto send",
         [&] {
             txBefore = c.lbUDPTX->value();
             // The click toggles the box, so start and stop must alternate, beginning from
             // unchecked.
             c.cbAutoSend->click();
         },
         [&] {
             c.cbAutoSend->click();
             return (c.lbUDPTX->value() - txBefore) / 4;
         }},
        {"cycle send",
         [&] {
             txBefore = c.lbUDPTX->value();
             c.cbCycleSend->click();
         },
         [&] {
             c.cbCycleSend->click();
             return (c.lbUDPTX->value() - txBefore) / 4;
         }},
    };

    std::printf("%d s per measurement, %d round(s), interval 10 ms (100 sends a second "
                "expected)\n\n",
                seconds, rounds);
    const char *header = "| sender | load | sends/s | gap p50 / p99 / max, ms | sent / received | "
                         "flood into the TCP endpoint |\n|---|---|---|---|---|---|\n";
    // The string behind qPrintable lives until the printf statement ends, long enough to be
    // printed. The flush shows each row as soon as it is measured, even through a pipe.
    auto row = [](const char *name, bool flood, const Figures &f) {
        std::printf("| %s | %s | %.1f | %.1f / %.1f / %.1f | %lld / %lld | %s |\n", name,
                    flood ? "TCP flood" : "idle", f.sendsPerSecond, f.p50GapMs, f.p99GapMs,
                    f.maxGapMs, f.sent, f.received,
                    flood ? qPrintable(QStringLiteral("%1 MB/s").arg(f.floodMBs, 0, 'f', 1)) : "-");
        std::fflush(stdout);
    };
    std::printf("%s", header);
    // Idle results fill the first half and flood results the second: with three senders, cycle
    // send is at 2 when idle and at 5 under flood. The medians below undo this with % and >=.
    std::vector<std::vector<Figures>> all(2 * senders.size());
    for (int round = 0; round < rounds; ++round) {
        // Every round goes through both loads and all senders, so a slow change in the machine is
        // spread over them instead of falling on one.
        for (const bool flood : {false, true}) {
            for (size_t k = 0; k < senders.size(); ++k) {
                const Figures f =
                    measure(dest, floodPort, flood, seconds, senders[k].start, senders[k].stop);
                all[(flood ? senders.size() : 0) + k].push_back(f);
                row(senders[k].name, flood, f);
            }
        }
    }
    if (rounds > 1) {
        // Sorts its own copy. An even count takes the upper of the two middle values, the third
        // smallest of four; an empty vector is not allowed, and at least one round ensures that.
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::printf("\nmedians over %d rounds (max gap: the largest; counts: the sums)\n\n%s",
                    rounds, header);
        for (size_t i = 0; i < all.size(); ++i) {
            Figures m;
            std::vector<double> rate, p50, p99, flood;
            for (const Figures &f : all[i]) {
                rate.push_back(f.sendsPerSecond);
                p50.push_back(f.p50GapMs);
                p99.push_back(f.p99GapMs);
                flood.push_back(f.floodMBs);
                m.maxGapMs = std::max(m.maxGapMs, f.maxGapMs);
                m.sent += f.sent;
                m.received += f.received;
            }
            m.sendsPerSecond = median(rate);
            m.p50GapMs = median(p50);
            m.p99GapMs = median(p99);
            m.floodMBs = median(flood);
            row(senders[i % senders.size()].name, i >= senders.size(), m);
        }
    }
    std::printf("\nmessages shown by the window: %d; TCP bytes received: %lld\n", alerts.count,
                static_cast<long long>(c.lbRX->value()));
    return 0;
}
