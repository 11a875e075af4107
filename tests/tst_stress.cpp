// Real loopback sockets under load: sockets and ports come back after many
// cycles, a full client table turns newcomers away, the bridge carries every byte,
// a flood leaves memory flat and opens no box, and a peer that stops reading costs
// the window no more than its bound of unsent bytes. Counts and times are small
// here; scripts/stress.sh runs the same cases at full size (LARKSPAN_STRESS_LONG=1).
#include "capture/CaptureWriter.h"
#include "controls/Captions.h"
#include "controls/CounterLabel.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Bridge.h"
#include "datapath/Outlet.h"
#include "net/Binding.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "support/core/Tshark.h"
#include "ui/CaptureMenu.h"
#include "ui/unitMain.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <winsock2.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <unistd.h>
#endif

class TestStress : public QObject {
    Q_OBJECT
private slots:
    void cyclesLeaveNothingOpen_data();
    void cyclesLeaveNothingOpen();
    void clientsBeyondTheTableAreClosed();
    void bridgeCarriesEveryByte_data();
    void bridgeCarriesEveryByte();
    void floodKeepsMemoryFlatAndOpensNoBox_data();
    void floodKeepsMemoryFlatAndOpensNoBox();
    void stalledClientIsClosedOthersGetEverything_data();
    void stalledClientIsClosedOthersGetEverything();
    void stalledServerEndsTheConnectionOnce();
};

namespace {

// AddressSanitizer keeps freed memory in quarantine, and ThreadSanitizer a shadow and
// a history of the memory touched, so the resident size tells nothing about what the
// window holds there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kResidentSizeTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif
#else
constexpr bool kResidentSizeTells = true;
#endif

// What the window may hold for a peer that stopped reading: its bound, and what the
// system's buffers on both ends take before the window has to hold anything.
constexpr qint64 kStalledAtMost = Outlet::kMaxUnsent + (qint64(16) << 20);

// The window's own memory grew by no more than it may hold for a stalled peer, with
// room for what the test itself allocates meanwhile.
bool residentGrowthWithinBound(qint64 grown)
{
    return !kResidentSizeTells || grown < kStalledAtMost + (16 << 20);
}

bool longRun()
{
    return qEnvironmentVariableIntValue("LARKSPAN_STRESS_LONG") != 0;
}

template <typename T> T scaled(T fast, T full)
{
    return longRun() ? full : fast;
}

// Sockets only: host lookups run on pooled threads whose own descriptors come and go.
int openSockets()
{
#ifdef Q_OS_WIN
    // Windows lists no sockets of a process: a handle that answers for its socket type
    // is one (handles are small multiples of four).
    int n = 0;
    for (quintptr handle = 4; handle < 0x10000; handle += 4) {
        int type = 0, size = sizeof type;
        n += ::getsockopt(SOCKET(handle), SOL_SOCKET, SO_TYPE, reinterpret_cast<char *>(&type),
                          &size) == 0;
    }
    return n;
#else
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int n = 0;
    for (const QString &fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        n += QFile::symLinkTarget(fds.filePath(fd)).contains(QLatin1String("socket:["));
    return n;
#endif
}

// The count once it holds still for 100 ms: a name lookup of the window's (its
// resolver opens a socket for a moment) may be under way when a count is taken.
int settledSockets()
{
    int n = openSockets();
    for (int same = 0, tries = 0; same < 10 && tries < 500; ++tries) {
        QTest::qWait(10);
        const int now = openSockets();
        same = now == n ? same + 1 : 0;
        n = now;
    }
    return n;
}

qint64 residentBytes()
{
#ifdef Q_OS_WIN
    // The working set is what Windows keeps resident for the process.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return qint64(counters.WorkingSetSize);
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
#endif
}

// The bytes of a long stream, a cycle of 251 so that a shifted or lost piece shows.
QByteArray pattern(qint64 from, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((from + i) % 251);
    return out;
}

} // namespace

void TestStress::cyclesLeaveNothingOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("clients connect and close") << "clients";
    QTest::newRow("rebinds, server role") << "server";
    QTest::newRow("rebinds, client role") << "client";
}

void TestStress::cyclesLeaveNothingOpen()
{
    QFETCH(QString, kind);
    const int cycles = scaled(200, 1000);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    const quint16 tcpPort = rig.freeTcpPort();
    const quint16 udpPort = rig.freeUdpPort();
    QVERIFY2(tcpPort && udpPort, rig.failure());
    if (kind == "client")
        rig.c.rbClient->click();
    rig.setEdits(QStringLiteral("127.0.0.1"),
                 QString::number(kind == "client" ? rig.server.serverPort() : tcpPort),
                 QString::number(udpPort), QStringLiteral("127.0.0.1"),
                 QString::number(rig.udpPeer.localPort()));
    std::vector<std::unique_ptr<QTcpSocket>> accepted;

    // One cycle of each kind before counting: first uses open what stays open.
    const auto cycle = [&]() -> bool {
        if (kind == "clients") {
            std::unique_ptr<QTcpSocket> client = rig.connectClient();
            if (!client)
                return false;
            client->close();
            return QTest::qWaitFor([&] { return rig.c.lbTCPClient->count() == 0; });
        }
        if (!rig.bindAsEdited())
            return false;
        if (kind == "client") {
            if (!QTest::qWaitFor([&] { return rig.server.hasPendingConnections(); }))
                return false;
            accepted.emplace_back(rig.server.nextPendingConnection());
            accepted.back()->setParent(nullptr);
        }
        rig.clickActivate();
        accepted.clear();
        return !rig.bound();
    };
    if (kind == "clients")
        QVERIFY2(rig.bindAsEdited(), rig.failure());
    QVERIFY2(cycle(), rig.failure());
    const int before = settledSockets();
    QVERIFY(before > 0);

    for (int i = 0; i < cycles; ++i)
        QVERIFY2(cycle(), qPrintable(QStringLiteral("cycle %1: %2").arg(i).arg(rig.failure())));
    QTRY_COMPARE(openSockets(), before);
    QVERIFY(rig.alerts.messages.isEmpty());
    if (kind != "clients") {
        QVERIFY(WindowRig::udpPortFree(udpPort));
        QTcpServer probe;
        if (kind == "server")
            QVERIFY2(probe.listen(QHostAddress::AnyIPv4, tcpPort), qPrintable(probe.errorString()));
    }
}

void TestStress::clientsBeyondTheTableAreClosed()
{
    WindowRig rig;
    QVERIFY2(rig.bind(), rig.failure());
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    // Listed by the window, or closed by it.
    const auto settled = [&](const QTcpSocket &client) {
        return client.state() == QAbstractSocket::UnconnectedState ||
               (client.state() == QAbstractSocket::ConnectedState &&
                !rig.entryOf(client).isEmpty());
    };
    // Sixty at once, connecting in waves as large as the listen backlog (5): a
    // larger burst only waits for the system's retries.
    for (int wave = 0; wave < 12; ++wave) {
        for (int i = 0; i < 5; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            clients.back()->connectToHost(QHostAddress::LocalHost, rig.tcpServer()->serverPort());
        }
        QTRY_VERIFY2(std::all_of(clients.end() - 5, clients.end(),
                                 [&](const auto &client) { return settled(*client); }),
                     qPrintable(QStringLiteral("wave %1").arg(wave)));
    }
    int listed = 0;
    for (size_t i = 0; i < clients.size(); ++i) {
        const bool connected = clients[i]->state() == QAbstractSocket::ConnectedState;
        // The first 51 keep their connection, every later one is closed.
        QCOMPARE(connected, i < 51);
        listed += connected;
    }
    QCOMPARE(listed, 51);
    QCOMPARE(rig.c.lbTCPClient->count(), 51);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestStress::bridgeCarriesEveryByte_data()
{
    QTest::addColumn<bool>("fromTcp");
    QTest::addColumn<bool>("captured"); // every packet also in the capture's files
    QTest::newRow("TCP to UDP") << true << false;
    QTest::newRow("UDP to TCP") << false << false;
    QTest::newRow("TCP to UDP, captured") << true << true;
    QTest::newRow("UDP to TCP, captured") << false << true;
}

void TestStress::bridgeCarriesEveryByte()
{
    QFETCH(bool, fromTcp);
    QFETCH(bool, captured);
    const qint64 total = scaled<qint64>(8 << 20, qint64(1) << 30);
    const qint64 chunk = 8192;
    const qint64 inFlight = 8 * chunk; // well inside a loopback socket's buffer
    WindowRig rig;
    QTemporaryDir captureDir;
    const QString captureFile = captureDir.filePath(QStringLiteral("stress.pcapng"));
    if (captured)
        rig.w->captureMenu().start(captureFile);
    QVERIFY2(rig.startPeers(), rig.failure());
    rig.udpPeer.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
    QVERIFY2(rig.bind(), rig.failure());
    std::unique_ptr<QTcpSocket> client = rig.connectClient();
    QVERIFY2(client, rig.failure());
    rig.c.btnStopDisplay->click();
    QCOMPARE(rig.c.btnStopDisplay->text(), Captions::kStopped);

    qint64 sent = 0;
    qint64 received = 0;
    QDeadlineTimer deadline(scaled(60'000, 1'800'000));
    while (received < total && !deadline.hasExpired()) {
        while (sent < total && sent - received < inFlight) {
            const QByteArray piece = pattern(sent, qMin(chunk, total - sent));
            if (fromTcp)
                client->write(piece);
            else
                rig.sendDatagram(piece);
            sent += piece.size();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QByteArray arrived;
        if (fromTcp) {
            while (rig.udpPeer.hasPendingDatagrams())
                arrived += rig.udpPeer.receiveDatagram().data();
        } else {
            arrived = client->readAll();
        }
        if (!arrived.isEmpty()) {
            QVERIFY2(arrived == pattern(received, arrived.size()),
                     qPrintable(QStringLiteral("wrong bytes after %1").arg(received)));
            received += arrived.size();
        }
    }
    QCOMPARE(received, total);
    if (fromTcp) {
        QCOMPARE(qint64(counter(rig.c.lbRX)), total);
        QCOMPARE(qint64(counter(rig.c.lbUDPTX)), total);
    } else {
        QCOMPARE(qint64(counter(rig.c.lbUDPRX)), total);
        QCOMPARE(qint64(counter(rig.c.lbTX)), total);
    }
    QVERIFY(rig.alerts.messages.isEmpty());
    if (!captured)
        return;
    rig.w->bridge().capture().stop();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.w->bridge().capture().finishing(), scaled(60'000, 600'000));
    // Every byte both ways in the files, read whole: the TCP side's payload and the
    // UDP side's datagrams, each of them a packet.
    qint64 tcpBytes = 0, udpBytes = 0, datagrams = 0;
    for (int n = 1; QFile::exists(CaptureWriter::numbered(captureFile, n)); ++n) {
        const Tshark::Run read = Tshark::run(
            {QStringLiteral("-r"), Tshark::file(CaptureWriter::numbered(captureFile, n)),
             QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
             QStringLiteral("tcp.len"), QStringLiteral("-e"), QStringLiteral("udp.length")},
            scaled(60'000, 1'800'000));
        QVERIFY(read.finished);
        QCOMPARE(read.code, 0);
        for (const QByteArray &line : read.out.split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            tcpBytes += f.value(0).toLongLong();
            if (!f.value(1).isEmpty()) {
                udpBytes += f.value(1).toLongLong() - 8;
                ++datagrams;
            }
        }
        const QByteArray said = read.err;
        QVERIFY2(said.isEmpty() || said.startsWith("Running as user \"root\""), said.constData());
    }
    QCOMPARE(tcpBytes, total);
    QCOMPARE(udpBytes, total);
    // A datagram in is one out; an arrival on TCP leaves as datagrams of 8192 bytes at most.
    if (fromTcp)
        QVERIFY(datagrams >= (total + chunk - 1) / chunk);
    else
        QCOMPARE(datagrams, (total + chunk - 1) / chunk);
}

void TestStress::floodKeepsMemoryFlatAndOpensNoBox_data()
{
    QTest::addColumn<bool>("autoClear");
    QTest::newRow("display stopped") << false;
    QTest::newRow("auto clear") << true;
}

void TestStress::floodKeepsMemoryFlatAndOpensNoBox()
{
    QFETCH(bool, autoClear);
    const qint64 duration = scaled<qint64>(2'000, 600'000);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    // The UDP destination is a closed port: each datagram the window sends there is
    // answered by ICMP port unreachable.
    const quint16 closed = rig.freeUdpPort();
    QVERIFY2(closed, rig.failure());
    rig.c.edtUDPRemotePort->setText(QString::number(closed));
    QVERIFY2(rig.bind(), rig.failure());
    std::unique_ptr<QTcpSocket> client = rig.connectClient();
    QVERIFY2(client, rig.failure());
    if (autoClear)
        rig.c.cbAutoClear->click();
    else
        rig.c.btnStopDisplay->click();

    const QByteArray line = QByteArray("flood 0123456789 ABCDEF\r\n").repeated(20);
    QDeadlineTimer deadline(duration);
    QDeadlineTimer warm(duration / 5);
    qint64 rssWarm = -1;
    qint64 tcpSent = 0;
    qint64 rssPeak = 0;
    while (!deadline.hasExpired()) {
        for (int i = 0; i < 16; ++i)
            rig.sendDatagram(line);
        if (client->bytesToWrite() < qint64(64) << 10) {
            client->write(line);
            tcpSent += line.size();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        client->readAll();
        if (warm.hasExpired()) {
            if (rssWarm < 0)
                rssWarm = residentBytes();
            rssPeak = qMax(rssPeak, residentBytes());
        }
    }
    qInfo("RSS after warm-up %lld, peak %lld, TCP bytes %lld", rssWarm, rssPeak, tcpSent);
    // The counters are 32-bit counts: a long flood wraps them.
    QTRY_COMPARE(quint32(counter(rig.c.lbRX)), quint32(tcpSent));
    QVERIFY(counter(rig.c.lbUDPRX) != 0);
    QVERIFY2(rig.alerts.messages.isEmpty(), qPrintable(rig.alerts.texts().join(" | ")));
    QVERIFY(rig.bound());
    if (autoClear)
        QVERIFY(rig.c.mmReceiveUDP->bytes().count('\n') <= 50 + 20);
    else
        QCOMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray());
    // Memory is judged only over a long run; a short one has not settled.
    if (longRun())
        QVERIFY2(rssPeak <= rssWarm + rssWarm / 20,
                 qPrintable(QStringLiteral("RSS %1 -> peak %2").arg(rssWarm).arg(rssPeak)));
}

// A peer that stops reading: once the system's buffers are full, what the window
// writes to it stays queued in the window.
void stopReading(QTcpSocket &peer)
{
    peer.setReadBufferSize(1);
}

// Reading again, the peer finds that the window ended the connection.
bool endedWhenReadAgain(QTcpSocket &peer)
{
    peer.setReadBufferSize(0);
    return QTest::qWaitFor([&] {
        peer.readAll();
        return peer.state() == QAbstractSocket::UnconnectedState;
    });
}

void TestStress::stalledClientIsClosedOthersGetEverything_data()
{
    QTest::addColumn<bool>("stalledFirst");
    QTest::newRow("stalled client first in the table") << true;
    QTest::newRow("stalled client after the reader") << false;
}

void TestStress::stalledClientIsClosedOthersGetEverything()
{
    QFETCH(bool, stalledFirst);
    // Well past the bound, so that a window without one grows by the difference.
    const qint64 total = scaled<qint64>(Outlet::kMaxUnsent * 5 / 2, 902'000'000);
    const qint64 chunk = 1024;
    const qint64 inFlight = 64 * chunk;
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    rig.c.btnStopDisplay->click();
    std::unique_ptr<QTcpSocket> stalled;
    std::unique_ptr<QTcpSocket> reader;
    for (auto *peer :
         stalledFirst ? std::array{&stalled, &reader} : std::array{&reader, &stalled}) {
        *peer = rig.connectClient();
        QVERIFY2(*peer, rig.failure());
    }
    stopReading(*stalled);
    const QString stalledEntry = rig.entryOf(*stalled);
    const QString readerEntry = rig.entryOf(*reader);
    const qint64 rssStart = residentBytes();
    qint64 rssPeak = rssStart;

    qint64 sent = 0;
    qint64 received = 0;
    QElapsedTimer clock;
    clock.start();
    QDeadlineTimer deadline(scaled(120'000, 1'800'000));
    while (received < total && !deadline.hasExpired()) {
        while (sent < total && sent - received < inFlight) {
            rig.sendDatagram(pattern(sent, qMin(chunk, total - sent)));
            sent += qMin(chunk, total - sent);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QByteArray arrived = reader->readAll();
        if (!arrived.isEmpty()) {
            QVERIFY2(arrived == pattern(received, arrived.size()),
                     qPrintable(QStringLiteral("wrong bytes after %1").arg(received)));
            received += arrived.size();
        }
        rssPeak = qMax(rssPeak, residentBytes());
    }
    qInfo("sent %lld, reader got %lld in %lld ms, RSS at start %lld, peak %lld (+%lld)", sent,
          received, clock.elapsed(), rssStart, rssPeak, rssPeak - rssStart);
    QCOMPARE(received, total);
    // The stalled client was closed and forgotten; the reader stays listed.
    QCOMPARE(rig.entries(), QStringList{readerEntry});
    QVERIFY(!rig.entries().contains(stalledEntry));
    QVERIFY(endedWhenReadAgain(*stalled));
    // Reported once, however many datagrams came after.
    QCOMPARE(rig.alerts.texts(), QStringList{QStringLiteral("转发到已连接的TCP客户端失败")});
    QVERIFY(rig.bound());
    // Everything counted beyond what the reader got was handed to the stalled client.
    QVERIFY2(qint64(counter(rig.c.lbTX)) - total <= kStalledAtMost,
             qPrintable(QStringLiteral("%1 bytes written to the stalled client")
                            .arg(qint64(counter(rig.c.lbTX)) - total)));
    QVERIFY2(residentGrowthWithinBound(rssPeak - rssStart),
             qPrintable(QStringLiteral("RSS grew by %1").arg(rssPeak - rssStart)));
}

void TestStress::stalledServerEndsTheConnectionOnce()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *server = rig.connectAsClient();
    QVERIFY2(server, rig.failure());
    stopReading(*server);
    rig.c.btnStopDisplay->click();
    const qint64 rssStart = residentBytes();
    qint64 rssPeak = rssStart;

    const QByteArray datagram(1024, 'x');
    const qint64 total = Outlet::kMaxUnsent * 2;
    QDeadlineTimer deadline(120'000);
    for (qint64 sent = 0; sent < total && !deadline.hasExpired(); sent += datagram.size()) {
        rig.sendDatagram(datagram);
        if (sent % (64 * datagram.size()) == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            rssPeak = qMax(rssPeak, residentBytes());
        }
    }
    QTRY_VERIFY(!rig.bound());
    qInfo("RSS at start %lld, peak %lld (+%lld)", rssStart, rssPeak, rssPeak - rssStart);
    // The connection's own failure report, once; the window is unbound.
    QCOMPARE(rig.alerts.texts(), QStringList{Binding::kCannotConnect});
    QVERIFY(endedWhenReadAgain(*server));
    QVERIFY(counter(rig.c.lbTX) <= kStalledAtMost);
    QVERIFY2(residentGrowthWithinBound(rssPeak - rssStart),
             qPrintable(QStringLiteral("RSS grew by %1").arg(rssPeak - rssStart)));
}

LARKSPAN_WIDGET_TEST_MAIN(TestStress)
#include "tst_stress.moc"
