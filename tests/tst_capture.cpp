// The capture of the bridge's traffic, read back by the packet analyser's own reader
// (tshark), with real loopback peers and no widget.
#include "capture/CaptureWriter.h"
#include "datapath/Outlet.h"
#include "net/Binding.h"
#include "net/ClientTable.h"
#include "net/ServerClients.h"
#include "platform/SocketCalls.h"
#include "support/core/BridgeRig.h"
#include "support/core/Tshark.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Text in GBK with zero bytes among it: "你好" NUL "世界" NUL NUL.
const QByteArray kGbk = QByteArray::fromHex("c4e3bac300cac0bde70000");
const QByteArray kZeros = QByteArray("\0\0udp\0", 6);

// tshark says once that it runs as root, whatever it reads; that line is about the
// machine, not the file.
QByteArray warningsOf(const QByteArray &err)
{
    QByteArray kept;
    for (const QByteArray &line : err.split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith("Running as user \"root\""))
            kept += line + '\n';
    return kept;
}

Tshark::Run tshark(const QStringList &args)
{
    Tshark::Run run = Tshark::run(args);
    run.err = warningsOf(run.err);
    return run;
}

// Rows of tab-separated fields of every packet that passes `filter`.
QList<QList<QByteArray>> fields(const QString &file, const QString &filter,
                                const QStringList &names, QByteArray *warnings)
{
    QStringList args{QStringLiteral("-r"), Tshark::file(file), QStringLiteral("-T"),
                     QStringLiteral("fields")};
    if (!filter.isEmpty())
        args << QStringLiteral("-Y") << filter;
    for (const QString &n : names)
        args << QStringLiteral("-e") << n;
    const Tshark::Run run = tshark(args);
    *warnings += run.err;
    if (run.code != 0)
        *warnings += "tshark exited with " + QByteArray::number(run.code) + '\n';
    QList<QList<QByteArray>> rows;
    for (const QByteArray &line : run.out.split('\n'))
        if (!line.isEmpty())
            rows << line.split('\t');
    return rows;
}

// One TCP conversation as "Follow TCP Stream" shows it: its two ends and the bytes
// each sent.
struct Followed {
    QByteArray node0, node1; // "address:port"; node 0 opened the connection
    QByteArray from0, from1;
};

Followed follow(const QString &file, int stream, QByteArray *warnings)
{
    const Tshark::Run run =
        tshark({QStringLiteral("-r"), Tshark::file(file), QStringLiteral("-q"),
                QStringLiteral("-z"), QStringLiteral("follow,tcp,raw,%1").arg(stream)});
    *warnings += run.err;
    Followed f;
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith("Node 0: "))
            f.node0 = line.mid(8).trimmed();
        else if (line.startsWith("Node 1: "))
            f.node1 = line.mid(8).trimmed();
        else if (line.startsWith('\t'))
            f.from1 += QByteArray::fromHex(line.trimmed());
        else if (!line.isEmpty() && !line.startsWith('=') && !line.contains(':'))
            f.from0 += QByteArray::fromHex(line.trimmed());
    }
    return f;
}

QByteArray endOf(const QTcpSocket *s, bool local)
{
    return QByteArray("127.0.0.1:") + QByteArray::number(local ? s->localPort() : s->peerPort());
}

// Stops the capture and waits until its writer has finished the file on its own thread.
bool stopped(Capture &capture)
{
    capture.stop();
    return QTest::qWaitFor([&] { return !capture.finishing(); }, 60000);
}

bool tsharkThere()
{
    return !Tshark::program().isEmpty();
}

// Every packet's time, in order: none before the one before it, all within the run.
bool timesInOrder(const QString &file, qint64 fromMs, qint64 toMs, QByteArray *warnings)
{
    double last = 0;
    const auto rows = fields(file, QString(), {QStringLiteral("frame.time_epoch")}, warnings);
    for (const auto &row : rows) {
        const double t = row.value(0).toDouble();
        if (t < last || t * 1000 < fromMs - 1 || t * 1000 > toMs + 1)
            return false;
        last = t;
    }
    return !rows.isEmpty();
}

// Packets the analyser finds fault with: a bad checksum or an expert note of warning
// or worse. `allowed` names the ones a session may have on purpose (a reset).
QByteArray faults(const QString &file, const QString &allowed = QString())
{
    QString filter = QStringLiteral("ip.checksum.status == 0 || tcp.checksum.status == 0 || "
                                    "udp.checksum.status == 0 || _ws.expert.severity >= 0x600000");
    if (!allowed.isEmpty())
        filter = QStringLiteral("(%1) && !(%2)").arg(filter, allowed);
    const Tshark::Run run =
        tshark({QStringLiteral("-r"), Tshark::file(file), QStringLiteral("-o"),
                QStringLiteral("ip.check_checksum:TRUE"), QStringLiteral("-o"),
                QStringLiteral("tcp.check_checksum:TRUE"), QStringLiteral("-o"),
                QStringLiteral("udp.check_checksum:TRUE"), QStringLiteral("-Y"), filter});
    return run.out + run.err;
}

// Numbered pieces of `size` bytes, told apart and in order at a glance.
QByteArray piece(int i, int size)
{
    return QByteArray::number(i).rightJustified(size, '.');
}

// Datagrams of `size` bytes, the pieces `sent` onwards, `count` of them, each told by
// the bridge before the next goes; `sent` counts them.
bool sendPieces(BridgeRig &rig, int &sent, int count, int size)
{
    for (const int end = sent + count; sent < end; ++sent)
        if (!rig.sendDatagram(piece(sent, size)) || !rig.arrivals(Side::Udp, sent + 1))
            return false;
    return true;
}

#ifdef Q_OS_UNIX
// Copies what a named pipe carries into a file, from start() until the pipe's writer
// closes it. Started at the latest when it goes, so a writer stuck on the pipe is freed.
class PipeReader {
public:
    PipeReader(const QString &pipe, const QString &file)
        : m_pipe(pipe), m_thread([this, pipe, file] {
              m_go.acquire();
              QFile in(pipe), out(file);
              if (in.open(QIODevice::ReadOnly | QIODevice::Unbuffered) &&
                  out.open(QIODevice::WriteOnly)) {
                  QByteArray buffer(1 << 16, Qt::Uninitialized);
                  for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
                      out.write(buffer.constData(), n);
              }
              m_done = true;
          })
    {
    }
    ~PipeReader()
    {
        start();
        // A reader of a pipe that no writer opened would wait for one for good.
        while (!m_done.load()) {
            const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        wait();
    }
    void start()
    {
        if (!m_started.exchange(true))
            m_go.release();
    }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    const QString m_pipe;
    QSemaphore m_go;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// A bridge whose capture runs into a named pipe that nobody reads until reader.start(),
// so its writer cannot get on; read into `file` from then on. However a test ends, the
// pipe is read before the rig goes, freeing the writer.
struct StuckCapture {
    StuckCapture()
        : pipe(dir.filePath(QStringLiteral("pipe.pcapng"))),
          file(dir.filePath(QStringLiteral("read.pcapng"))),
          made(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0), reader(pipe, file)
    {
        rig.bridge->startCapture(pipe);
    }
    ~StuckCapture() { reader.start(); }
    QTemporaryDir dir;
    const QString pipe;
    const QString file;
    const bool made;
    PipeReader reader;
    BridgeRig rig;
};

// How many datagrams from `port` the file holds, when they are pieces 0, 1, 2 ... in order;
// -1 at the first that is not.
int datagramsIn(const QString &file, quint16 port, int size, QByteArray *warnings)
{
    const auto rows = fields(file, QStringLiteral("udp.srcport == %1").arg(port),
                             {QStringLiteral("udp.payload")}, warnings);
    for (int i = 0; i < rows.size(); ++i)
        if (QByteArray::fromHex(rows[i].value(0)) != piece(i, size))
            return -1;
    return int(rows.size());
}

#endif

// A bridge on loopback whose capture runs into a file of a folder of its own.
struct CapturedRig {
    explicit CapturedRig(const char *name, qint64 fileLimit = Capture::kDefaultFileLimit)
        : file(dir.filePath(QLatin1String(name)))
    {
        rig.bridge->startCapture(file, {fileLimit, 0});
    }
    // Bound in the server role with one client; null with rig.failure() set if not.
    QTcpSocket *serveOne() { return rig.bind(Role::Server) ? rig.addClient() : nullptr; }
    QTemporaryDir dir;
    const QString file;
    BridgeRig rig;
};

} // namespace

class TestCapture : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void serverSession();
    void clientSession();
    void errorResets();
    void startWhileConnected();
    void bigWritesAndRotation();
    void onDiskWhileRunning();
    void rebindStartsTheNextFile();
    void fullDisk();
    void removedFolder();
    void floodWaitsForAFileBehind_data();
    void floodWaitsForAFileBehind();
    void datagramFloodIsReadOnWhileTheFileIsBehind();
    void filesForTheOwnerOnly_data();
    void filesForTheOwnerOnly();
    void ringKeepsTheNewestFiles();
    void stopLeavesTheFileToTheWriter();
};

// What fullDisk runs in its child, under the file size limit.
class FullDiskChild : public QObject {
    Q_OBJECT
private slots:
    void relayGoesOnWhenTheFileCannotGrow();
};

void TestCapture::initTestCase()
{
    QVERIFY2(tsharkThere(), "tshark is not installed; scripts/deps.sh installs it");
}

void TestCapture::serverSession()
{
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
    CapturedRig captured("server.pcapng");
    BridgeRig &rig = captured.rig;
    const QString &file = captured.file;
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    const QByteArray server = QByteArray::number(rig.tcpPort());
    const QByteArray listener = QByteArray::number(rig.udpPort());

    // Client a: GBK text to the UDP side, a datagram with zero bytes back to it.
    QTcpSocket *a = rig.addClient();
    QVERIFY2(a, rig.failure());
    a->write(kGbk);
    QVERIFY2(rig.arrivals(Side::Tcp, 1), rig.failure());
    QCOMPARE(rig.datagram(), kGbk);
    QVERIFY2(rig.sendDatagram(kZeros), rig.failure());
    QCOMPARE(receivedFrom(a, kZeros.size()), kZeros);

    // Client b comes, sends, gets a datagram with a, and goes.
    QTcpSocket *b = rig.addClient();
    QVERIFY2(b, rig.failure());
    b->write("from b\r\n");
    QVERIFY2(rig.arrivals(Side::Tcp, 2), rig.failure());
    QCOMPARE(rig.datagram(), QByteArray("from b\r\n"));
    QVERIFY2(rig.sendDatagram(kGbk), rig.failure());
    QCOMPARE(receivedFrom(a, kGbk.size()), kGbk);
    QCOMPARE(receivedFrom(b, kGbk.size()), kGbk);
    const QByteArray bLocal = endOf(b, true), bRemote = endOf(b, false);
    b->disconnectFromHost();
    QTRY_COMPARE(rig.list.count(), 1);

    const QByteArray aLocal = endOf(a, true), aRemote = endOf(a, false);
    rig.bridge->binding().unbind();
    QVERIFY(stopped(rig.bridge->capture()));
    const qint64 endMs = QDateTime::currentMSecsSinceEpoch();

    QByteArray warnings;
    // Each client's stream both ways, byte for byte; the client opened it.
    const Followed fa = follow(file, 0, &warnings);
    QCOMPARE(fa.node0, aLocal);
    QCOMPARE(fa.node1, aRemote);
    QCOMPARE(fa.from0, kGbk);
    QCOMPARE(fa.from1, kZeros + kGbk);
    const Followed fb = follow(file, 1, &warnings);
    QCOMPARE(fb.node0, bLocal);
    QCOMPARE(fb.from0, QByteArray("from b\r\n"));
    QCOMPARE(fb.from1, kGbk);

    // The datagrams in order, with their real ends and what caused them.
    const auto udp = fields(file, QStringLiteral("udp"),
                            {QStringLiteral("ip.src"), QStringLiteral("udp.srcport"),
                             QStringLiteral("ip.dst"), QStringLiteral("udp.dstport"),
                             QStringLiteral("udp.payload"), QStringLiteral("frame.comment")},
                            &warnings);
    const QByteArray source = QByteArray::number(rig.udpSource.localPort());
    const QByteArray peer = QByteArray::number(rig.udpPeer.localPort());
    QCOMPARE(udp.size(), 4);
    const QList<QList<QByteArray>> expected = {
        {"127.0.0.1", "*", "127.0.0.1", peer, kGbk.toHex(), "发出 UDP 转发"},
        {"127.0.0.1", source, "127.0.0.1", "*", kZeros.toHex(), "接收 UDP 到达"},
        {"127.0.0.1", "*", "127.0.0.1", peer, QByteArray("from b\r\n").toHex(), "发出 UDP 转发"},
        {"127.0.0.1", source, "127.0.0.1", "*", kGbk.toHex(), "接收 UDP 到达"}};
    for (int i = 0; i < udp.size(); ++i)
        for (int f = 0; f < expected[i].size(); ++f)
            if (expected[i][f] != "*")
                QCOMPARE(udp[i].value(f), expected[i][f]);
    // The listener's port as bound, and the sender's own port, both real.
    QVERIFY(udp[1].value(3).toInt() > 0 && udp[0].value(1).toInt() > 0);

    // The TCP side's causes: a's bytes arrived, the datagrams were relayed to it.
    const auto comments = fields(file, QStringLiteral("tcp.len > 0 && tcp.stream == 0"),
                                 {QStringLiteral("frame.comment")}, &warnings);
    QCOMPARE(comments.size(), 3);
    QCOMPARE(comments[0].value(0), QByteArray("接收 TCP 到达"));
    QCOMPARE(comments[1].value(0), QByteArray("发出 TCP 转发"));

    // Each side is an interface of its own, and each packet says which way it went: a
    // reader filters by both, as a user does with a capture tool's own files.
    const auto sides = fields(file, QString(),
                              {QStringLiteral("frame.interface_name"), QStringLiteral("ip.proto"),
                               QStringLiteral("frame.packet_flags_direction"),
                               QStringLiteral("ip.dst"), QStringLiteral("tcp.dstport"),
                               QStringLiteral("udp.dstport"), QStringLiteral("frame.comment")},
                              &warnings);
    QVERIFY(sides.size() > 10);
    for (const auto &row : sides) {
        const bool tcp = row.value(1) == "6";
        QCOMPARE(row.value(0), QByteArray(tcp ? "TCP" : "UDP"));
        // Toward the bridge: to its server's port, or to its listener's.
        const bool toBridge = tcp ? row.value(4) == server : row.value(5) == listener;
        // 1 inbound, 2 outbound (tshark shows the flags' field in hex).
        QVERIFY2(row.value(2).toUInt(nullptr, 16) == (toBridge ? 1u : 2u),
                 row.join(' ').constData());
        if (row.value(6).startsWith("接收") || row.value(6).startsWith("发出"))
            QCOMPARE(toBridge, row.value(6).startsWith("接收"));
    }
    const auto inbound = fields(
        file,
        QStringLiteral("frame.interface_name == \"UDP\" && frame.packet_flags_direction == 1"),
        {QStringLiteral("udp.payload")}, &warnings);
    QCOMPARE(inbound, (QList<QList<QByteArray>>{{kZeros.toHex()}, {kGbk.toHex()}}));

    // b's end is a FIN each way; nothing was reset.
    const auto fins = fields(file, QStringLiteral("tcp.flags.fin == 1"),
                             {QStringLiteral("tcp.stream")}, &warnings);
    QCOMPARE(fins.size(), 4); // b's by the peer, a's at the unbind
    QVERIFY(timesInOrder(file, startMs, endMs, &warnings));
    QCOMPARE(faults(file), QByteArray());
    QCOMPARE(warnings, QByteArray());
}

void TestCapture::clientSession()
{
    CapturedRig captured("client.pcapng");
    BridgeRig &rig = captured.rig;
    const QString &file = captured.file;
    QVERIFY2(rig.bind(Role::Client), rig.failure());
    QTcpSocket *server = rig.serverSide();
    QVERIFY2(server, rig.failure());

    server->write(kGbk);
    QVERIFY2(rig.arrivals(Side::Tcp, 1), rig.failure());
    QCOMPARE(rig.datagram(), kGbk);
    QVERIFY2(rig.sendDatagram(kZeros), rig.failure());
    QCOMPARE(receivedFrom(server, kZeros.size()), kZeros);
    const QByteArray serverEnd = endOf(server, true), clientEnd = endOf(server, false);
    const QByteArray serverPort = QByteArray::number(server->localPort());

    // The server ends the connection; the bridge unbinds by itself.
    server->disconnectFromHost();
    QTRY_VERIFY(!rig.view.bound());
    QVERIFY(stopped(rig.bridge->capture()));

    QByteArray warnings;
    const Followed f = follow(file, 0, &warnings);
    QCOMPARE(f.node0, clientEnd); // the bridge opened it
    QCOMPARE(f.node1, serverEnd);
    QCOMPARE(f.from1, kGbk);
    QCOMPARE(f.from0, kZeros);
    const auto ends = fields(file, QStringLiteral("tcp.flags.fin == 1"),
                             {QStringLiteral("tcp.srcport")}, &warnings);
    QCOMPARE(ends.size(), 2);
    QCOMPARE(ends[0].value(0), serverPort); // the server's first
    QCOMPARE(faults(file), QByteArray());
    QCOMPARE(warnings, QByteArray());
}

void TestCapture::errorResets()
{
    // A client dropped on an error ends with a reset, after all it sent.
    CapturedRig captured("reset.pcapng");
    BridgeRig &rig = captured.rig;
    const QString &file = captured.file;
    QTcpSocket *a = captured.serveOne();
    QVERIFY2(a, rig.failure());
    a->write(kGbk);
    QCOMPARE(rig.datagram(), kGbk);
    QTcpSocket *accepted = rig.bridge->table().record(0).connection;
    QVERIFY(accepted);
    const QByteArray bridgeEnd = QByteArray::number(a->peerPort());
    rig.bridge->clients().TCPServerClientError(accepted, QAbstractSocket::NetworkError);
    QCOMPARE(rig.list.count(), 0);
    QVERIFY(stopped(rig.bridge->capture()));

    QByteArray warnings;
    const auto ends =
        fields(file, QStringLiteral("tcp.flags.fin == 1 || tcp.flags.reset == 1"),
               {QStringLiteral("tcp.flags.reset"), QStringLiteral("tcp.srcport")}, &warnings);
    QCOMPARE(ends, (QList<QList<QByteArray>>{{"1", bridgeEnd}}));
    QCOMPARE(follow(file, 0, &warnings).from0, kGbk);
    QCOMPARE(faults(file, QStringLiteral("tcp.flags.reset == 1")), QByteArray());
    QCOMPARE(warnings, QByteArray());
}

void TestCapture::startWhileConnected()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("late.pcapng"));
    BridgeRig rig;
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QTcpSocket *a = rig.addClient();
    QVERIFY2(a, rig.failure());
    a->write("before");
    QVERIFY2(rig.arrivals(Side::Tcp, 1), rig.failure());
    QCOMPARE(rig.datagram(), QByteArray("before"));

    // Started while bound with a client: the file opens at once, its connection whole.
    rig.bridge->startCapture(file);
    a->write(kGbk);
    QVERIFY2(rig.arrivals(Side::Tcp, 2), rig.failure());
    QCOMPARE(rig.datagram(), kGbk);
    QVERIFY(stopped(rig.bridge->capture()));

    QByteArray warnings;
    const auto syns = fields(file, QStringLiteral("tcp.flags.syn == 1"),
                             {QStringLiteral("tcp.srcport")}, &warnings);
    QCOMPARE(syns.size(), 2);
    QCOMPARE(syns[0].value(0), QByteArray::number(a->localPort()));
    const Followed f = follow(file, 0, &warnings);
    QCOMPARE(f.node0, endOf(a, true));
    QCOMPARE(f.from0, kGbk);
    QCOMPARE(faults(file), QByteArray());
    QCOMPARE(warnings, QByteArray());
}

void TestCapture::bigWritesAndRotation()
{
    // A write larger than one IPv4 packet and than a piece of the writer's queue,
    // through files of 256 KiB each: every file reads alone, and the streams of all of
    // them together are what went through.
    CapturedRig captured("ring.pcapng", 256 * 1024);
    BridgeRig &rig = captured.rig;
    const QString &file = captured.file;
    QTcpSocket *a = captured.serveOne();
    QVERIFY2(a, rig.failure());

    QByteArray sent;
    for (int i = 0; i < 1000; ++i)
        sent += QByteArray::number(i).rightJustified(8, '0') + '\0';
    sent = sent.repeated(20); // 180 000 bytes in one write
    QByteArray big;
    for (int i = 0; i < 7; ++i)
        big += sent; // 1.26 MB
    QVERIFY(rig.bridge->outlet().writeToAllClients(big, Cause::SendButton));
    QCOMPARE(receivedFrom(a, int(big.size())), big);
    QVERIFY(stopped(rig.bridge->capture()));

    QByteArray warnings, together;
    int files = 0;
    for (int n = 1; QFileInfo::exists(CaptureWriter::numbered(file, n)); ++n, ++files) {
        const QString part = CaptureWriter::numbered(file, n);
        // Past the limit by one packet at most.
        QVERIFY2(QFileInfo(part).size() <= 256 * 1024 + 66000, qPrintable(part));
        const Followed f = follow(part, 0, &warnings);
        QCOMPARE(f.node0, endOf(a, true));
        together += f.from1;
        const auto sizes =
            fields(part, QStringLiteral("tcp.len > 0"), {QStringLiteral("ip.len")}, &warnings);
        for (const auto &row : sizes)
            QVERIFY(row.value(0).toInt() <= 65535);
        QCOMPARE(faults(part), QByteArray());
    }
    QVERIFY2(files >= 3, QByteArray::number(files).constData());
    QCOMPARE(together.size(), big.size());
    QVERIFY(together == big);
    QCOMPARE(warnings, QByteArray());
}

void TestCapture::onDiskWhileRunning()
{
    // A quiet capture is in its file soon, and what comes after it lands behind it,
    // whether a little or more than fills a unit of the disk.
    CapturedRig captured("live.pcapng");
    BridgeRig &rig = captured.rig;
    const QString &file = captured.file;
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QList<QByteArray> sent;
    const auto inFile = [&] {
        QByteArray ignored; // a file being written may end in a part of a block
        QList<QByteArray> got;
        for (const auto &row :
             fields(file, QStringLiteral("udp"), {QStringLiteral("udp.payload")}, &ignored))
            got << QByteArray::fromHex(row.value(0));
        return got;
    };
    const QList<int> bursts{1, 30, 1, 7, 1};
    for (const int burst : bursts) {
        for (int i = 0; i < burst; ++i) {
            const QByteArray d = piece(int(sent.size()), burst > 1 ? 1000 : 3);
            QVERIFY2(rig.sendDatagram(d), rig.failure());
            sent << d;
            QVERIFY2(rig.arrivals(Side::Udp, int(sent.size())), rig.failure());
        }
        QTRY_COMPARE_WITH_TIMEOUT(inFile(), sent, 5000);
    }
    QVERIFY(stopped(rig.bridge->capture()));
    QCOMPARE(inFile(), sent);
    QCOMPARE(faults(file), QByteArray());
}

void TestCapture::rebindStartsTheNextFile()
{
    CapturedRig captured("again.pcapng");
    BridgeRig &rig = captured.rig;
    const QString &file = captured.file;
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QVERIFY2(rig.sendDatagram("first"), rig.failure());
    QVERIFY2(rig.arrivals(Side::Udp, 1), rig.failure());
    rig.bridge->binding().unbind();
    QTRY_VERIFY(QFileInfo(file).size() > 0);
    QVERIFY(rig.bridge->capture().running());
    rig.bridge->binding().bind();
    QVERIFY(rig.view.bound());
    QVERIFY2(rig.sendDatagram("second"), rig.failure());
    QVERIFY2(rig.arrivals(Side::Udp, 2), rig.failure());
    const QString second = CaptureWriter::numbered(file, 2);
    QTRY_COMPARE(rig.bridge->capture().fileName(), second);
    QVERIFY(stopped(rig.bridge->capture()));

    QByteArray warnings;
    const auto one =
        fields(file, QStringLiteral("udp"), {QStringLiteral("udp.payload")}, &warnings);
    const auto two =
        fields(second, QStringLiteral("udp"), {QStringLiteral("udp.payload")}, &warnings);
    QCOMPARE(one, (QList<QList<QByteArray>>{{QByteArray("first").toHex()}}));
    QCOMPARE(two, (QList<QList<QByteArray>>{{QByteArray("second").toHex()}}));
    QCOMPARE(warnings, QByteArray());
}

namespace {
constexpr qint64 kFileSizeLimit = 150000;
const char kChildFile[] = "LARKSPAN_CAPTURE_CHILD_FILE";
} // namespace

void TestCapture::fullDisk()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    // The capture runs in a child whose files may not grow past a limit, as on a full
    // disk: one box, the relay going on, and a file that reads whole up to there.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("full.pcapng"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildFile), file);
    child.setProcessEnvironment(env);
    child.setChildProcessModifier([] {
        const rlimit limit{rlim_t(kFileSizeLimit), rlim_t(kFileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray out = child.readAllStandardOutput();
    QVERIFY2(child.exitCode() == 0, out.constData());
    QVERIFY2(out.contains("PASS   : FullDiskChild::relayGoesOnWhenTheFileCannotGrow"),
             out.constData());

    const qint64 size = QFileInfo(file).size();
    QVERIFY2(size > 1000 && size <= kFileSizeLimit, QByteArray::number(size).constData());
    QByteArray warnings;
    const auto payloads =
        fields(file, QStringLiteral("udp"), {QStringLiteral("udp.payload")}, &warnings);
    QVERIFY(payloads.size() > 10);
    // What is there is what was sent, in order, from the first datagram on.
    for (int i = 0; i < payloads.size(); ++i) {
        const QByteArray expected = piece(i, 1000);
        QCOMPARE(QByteArray::fromHex(payloads[i].value(0)), expected);
    }
    QCOMPARE(warnings, QByteArray());
#endif
}

void FullDiskChild::relayGoesOnWhenTheFileCannotGrow()
{
    const QString file = qEnvironmentVariable(kChildFile);
    BridgeRig rig;
    rig.bridge->startCapture(file);
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QTcpSocket *a = rig.addClient();
    QVERIFY2(a, rig.failure());
    // A client's bytes, each write relayed as a datagram; far more than the limit allows.
    for (int i = 0; i < 400; ++i) {
        const QByteArray d = piece(i, 1000);
        a->write(d);
        QVERIFY2(rig.arrivals(Side::Tcp, i + 1), rig.failure());
        QCOMPARE(rig.datagram(), d);
        if (i % 50 == 49)
            QTest::qWait(150); // the writer meets the limit while traffic goes on
    }
    QTRY_COMPARE(rig.alerts.texts.size(), 1);
    QVERIFY2(rig.alerts.texts[0].startsWith(QStringLiteral("写入流量记录文件")),
             qPrintable(rig.alerts.texts[0]));
    QVERIFY(!rig.bridge->capture().running());
    QVERIFY(rig.view.bound());
    a->write("after");
    QCOMPARE(rig.datagram(), QByteArray("after"));
    QTest::qWait(300);
    QCOMPARE(rig.alerts.texts.size(), 1);
}

void TestCapture::removedFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows keeps the folder of an open file from being removed");
#endif
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/capture.pcapng");
    BridgeRig rig;
    rig.bridge->startCapture(file);
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QTcpSocket *a = rig.addClient();
    QVERIFY2(a, rig.failure());
    a->write("kept");
    QCOMPARE(rig.datagram(), QByteArray("kept"));
    QTRY_VERIFY(QFileInfo(file).size() > 0);
    QVERIFY(QDir(folder).removeRecursively());

    // The relay goes on; the capture stops with one box naming the file.
    for (int i = 0; i < 30 && rig.alerts.texts.isEmpty(); ++i) {
        a->write("more");
        QCOMPARE(rig.datagram(), QByteArray("more"));
        QTest::qWait(100);
    }
    QCOMPARE(rig.alerts.texts.size(), 1);
    QVERIFY2(rig.alerts.texts[0].contains(file), qPrintable(rig.alerts.texts[0]));
    QVERIFY(!rig.bridge->capture().running());
    QVERIFY(rig.view.bound());
    QTest::qWait(300);
    QCOMPARE(rig.alerts.texts.size(), 1);
}

void TestCapture::floodWaitsForAFileBehind_data()
{
    QTest::addColumn<bool>("fromTcp");
    QTest::newRow("TCP arrivals") << true;
    QTest::newRow("datagrams relayed to a client") << false;
}

void TestCapture::floodWaitsForAFileBehind()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a named pipe");
#else
    // More than the writer's queue holds (a relayed datagram is in it twice), sent as a
    // device that waits for answers sends, a few pieces ahead: it waits where it is
    // while the loop turns on, and once the pipe is read, all of it goes through and
    // every byte is in the file.
    QFETCH(bool, fromTcp);
    StuckCapture stuck;
    QVERIFY(stuck.made);
    BridgeRig &rig = stuck.rig;
    // Datagrams are held back only where the system tells how full the buffer is.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    if (!fromTcp && SocketCalls::receiveBufferFill(probe.socketDescriptor()) < 0)
        QSKIP("the system does not tell how full a socket's receive buffer is");
    rig.settings.inboundTcp = InboundTcp::Ignore; // TCP arrivals told, not relayed
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QTcpSocket *a = rig.addClient();
    QVERIFY2(a, rig.failure());

    const int size = 8192;
    const int count = int(CaptureWriter::kQueueLimit / size);
    const auto told = [&] {
        return rig.bridge->counters().value(fromTcp ? Counter::TcpIn : Counter::UdpIn);
    };
    QByteArray atClient;
    int sent = 0;
    qint64 longestTurn = 0;
    // `held` ends the run once nothing was taken for half a second (the writer holds
    // arrivals back for two seconds at most).
    const auto run = [&](bool held) {
        QElapsedTimer turn, quiet;
        turn.start();
        quiet.start();
        const QDeadlineTimer deadline(120000);
        for (qint64 last = told(); told() < qint64(count) * size && !deadline.hasExpired();) {
            for (; sent < count && qint64(sent) * size - told() < 4 * size; ++sent) {
                if (fromTcp)
                    a->write(piece(sent, size));
                else if (!rig.sendDatagram(piece(sent, size)))
                    return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            atClient += a->readAll();
            longestTurn = std::max(longestTurn, turn.restart());
            if (told() != last) {
                last = told();
                quiet.restart();
            } else if (held && quiet.elapsed() > 500) {
                return;
            }
        }
    };
    run(true);
    QVERIFY2(told() >= CaptureWriter::kBehindAt / (fromTcp ? 1 : 2) - 8 * size &&
                 told() < qint64(count) * size,
             QByteArray::number(told()).constData());
    // A wait for room would have lasted two seconds.
    QVERIFY2(longestTurn < 1000, QByteArray::number(longestTurn).constData());

    // The writer says when it has caught up, and the relay reads on from there.
    QSignalSpy caughtUp(&rig.bridge->capture(), &Capture::caughtUp);
    stuck.reader.start();
    QVERIFY(caughtUp.wait(10000));
    run(false);
    QCOMPARE(told(), qint64(count) * size);
    QByteArray all;
    for (int i = 0; i < count; ++i)
        all += piece(i, size);
    if (!fromTcp) {
        atClient += receivedFrom(a, int(all.size() - atClient.size()));
        QVERIFY(atClient == all);
    }
    const quint16 port = a->localPort();
    const quint16 source = rig.udpSource.localPort();
    rig.bridge->binding().unbind();
    QVERIFY(stopped(rig.bridge->capture()));
    stuck.reader.wait();
    QCOMPARE(rig.alerts.texts, QStringList());

    QByteArray warnings;
    qint64 tcpInFile = 0;
    const QString tcpFilter = fromTcp ? QStringLiteral("tcp.len > 0 && tcp.srcport == %1")
                                      : QStringLiteral("tcp.len > 0 && tcp.dstport == %1");
    for (const auto &row :
         fields(stuck.file, tcpFilter.arg(port), {QStringLiteral("tcp.len")}, &warnings))
        tcpInFile += row.value(0).toLongLong();
    QCOMPARE(tcpInFile, all.size());
    if (!fromTcp)
        QCOMPARE(datagramsIn(stuck.file, source, size, &warnings), count);
    QCOMPARE(faults(stuck.file), QByteArray());
    QCOMPARE(warnings, QByteArray());
#endif
}

void TestCapture::datagramFloodIsReadOnWhileTheFileIsBehind()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a named pipe");
#else
    // Datagrams sent in bursts that do not wait for the relay, to a bridge whose writer
    // is stuck: the listener reads on before the system's buffer overflows, so the client
    // gets every one and the loop never waits; the file has the first of them, those
    // that found room, and leaves the rest out.
    StuckCapture stuck;
    QVERIFY(stuck.made);
    BridgeRig &rig = stuck.rig;
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QTcpSocket *a = rig.addClient();
    QVERIFY2(a, rig.failure());

    const int size = 8192;
    const int count = int(CaptureWriter::kQueueLimit / size / 2) + 1000;
    QByteArray atClient, all;
    qint64 longestTurn = 0;
    QElapsedTimer turn;
    turn.start();
    const QDeadlineTimer deadline(120000);
    for (int sent = 0; atClient.size() < qint64(count) * size && !deadline.hasExpired();) {
        for (int burst = 0; burst < 8 && sent < count; ++burst, ++sent) {
            QVERIFY2(rig.sendDatagram(piece(sent, size)), rig.failure());
            all += piece(sent, size);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        atClient += a->readAll();
        longestTurn = std::max(longestTurn, turn.restart());
    }
    QCOMPARE(atClient.size(), all.size());
    QVERIFY(atClient == all);
    QVERIFY2(longestTurn < 1000, QByteArray::number(longestTurn).constData());
    QCOMPARE(rig.alerts.texts, QStringList());

    stuck.reader.start();
    const quint16 source = rig.udpSource.localPort();
    rig.bridge->binding().unbind();
    QVERIFY(stopped(rig.bridge->capture()));
    stuck.reader.wait();
    QByteArray warnings;
    const int inFile = datagramsIn(stuck.file, source, size, &warnings);
    QVERIFY2(inFile > count / 2 && inFile < count, QByteArray::number(inFile).constData());
    QCOMPARE(warnings, QByteArray());
#endif
}

void TestCapture::filesForTheOwnerOnly_data()
{
    QTest::addColumn<bool>("there"); // a file readable by all is there before
    QTest::newRow("a new file") << false;
    QTest::newRow("a file there before") << true;
}

void TestCapture::filesForTheOwnerOnly()
{
#ifndef Q_OS_UNIX
    QSKIP("file rights of the owner, the group and others");
#else
    // Captures hold whatever the devices said: whatever the umask lets through, and
    // whatever rights a file they replace had, they are the owner's alone.
    QFETCH(bool, there);
    const mode_t umaskBefore = ::umask(022);
    const auto restore = qScopeGuard([&] { ::umask(umaskBefore); });
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("mine.pcapng"));
    if (there) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
        old.close();
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
    }
    BridgeRig rig;
    rig.bridge->startCapture(file);
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QVERIFY2(rig.sendDatagram("private"), rig.failure());
    QVERIFY2(rig.arrivals(Side::Udp, 1), rig.failure());
    QVERIFY(stopped(rig.bridge->capture()));
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QByteArray warnings;
    QCOMPARE(fields(file, QStringLiteral("udp"), {QStringLiteral("udp.payload")}, &warnings),
             (QList<QList<QByteArray>>{{QByteArray("private").toHex()}}));
    QCOMPARE(warnings, QByteArray());
#endif
}

void TestCapture::ringKeepsTheNewestFiles()
{
    // Files of 128 KiB, three kept: the oldest go as new ones start, the names carry
    // the number and the start time, and each file that stays reads alone. Binding
    // again goes on with the next number.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ring.pcapng"));
    const QDateTime begun = QDateTime::currentDateTime().addSecs(-1);
    BridgeRig rig;
    rig.bridge->startCapture(file, {128 * 1024, 3});
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    QTcpSocket *a = rig.addClient();
    QVERIFY2(a, rig.failure());
    const int size = 8000;
    int sent = 0;
    const auto send = [&](int count) {
        return sendPieces(rig, sent, count, size) &&
               receivedFrom(a, count * size).size() == count * size;
    };
    QVERIFY2(send(60), rig.failure()); // about a megabyte in and out: eight files
    rig.bridge->binding().unbind();
    rig.bridge->binding().bind();
    QVERIFY(rig.view.bound());
    a = rig.addClient();
    QVERIFY2(a, rig.failure());
    QVERIFY2(send(2), rig.failure());
    QVERIFY(stopped(rig.bridge->capture()));
    const QDateTime ended = QDateTime::currentDateTime().addSecs(1);

    const QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 3);
    const QRegularExpression pattern(QStringLiteral("^ring_(\\d{5})_(\\d{14})\\.pcapng$"));
    QList<int> numbers;
    QByteArray warnings;
    QList<QByteArray> datagrams;
    for (const QString &name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        numbers << m.captured(1).toInt();
        const QDateTime start =
            QDateTime::fromString(m.captured(2), QStringLiteral("yyyyMMddHHmmss"));
        QVERIFY2(start >= begun && start <= ended, qPrintable(name));
        const QString path = dir.filePath(name);
        QCOMPARE(faults(path), QByteArray());
        for (const auto &row : fields(path, QStringLiteral("udp.dstport == %1").arg(rig.udpPort()),
                                      {QStringLiteral("udp.payload")}, &warnings))
            datagrams << QByteArray::fromHex(row.value(0));
    }
    QVERIFY2(numbers[0] >= 6, qPrintable(names.join(' ')));
    QCOMPARE(numbers[1], numbers[0] + 1);
    QCOMPARE(numbers[2], numbers[0] + 2);
    // The newest arrivals, in order up to the last one sent.
    QVERIFY(!datagrams.isEmpty());
    for (int i = 0; i < datagrams.size(); ++i)
        QCOMPARE(datagrams[i], piece(sent - int(datagrams.size()) + i, size));
    QCOMPARE(warnings, QByteArray());
}

void TestCapture::stopLeavesTheFileToTheWriter()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a named pipe");
#else
    // A writer that cannot get on (a pipe nobody reads yet): stopping returns at once
    // and leaves the file to it, a capture started meanwhile goes to its own file after
    // it, and once the pipe is read both files hold every datagram of their time.
    StuckCapture stuck;
    QVERIFY(stuck.made);
    BridgeRig &rig = stuck.rig;
    Capture &capture = rig.bridge->capture();
    QVERIFY2(rig.bind(Role::Server), rig.failure());
    int sent = 0;
    const auto send = [&](int count) { return sendPieces(rig, sent, count, 100); };
    QVERIFY2(send(5), rig.failure());
    capture.stop();
    QVERIFY(!capture.running());
    QVERIFY(capture.finishing());

    const QString next = stuck.dir.filePath(QStringLiteral("next.pcapng"));
    rig.bridge->startCapture(next);
    QVERIFY(capture.running());
    QVERIFY2(send(5), rig.failure());
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(next)); // not before the one before it is whole

    stuck.reader.start();
    stuck.reader.wait();
    QTRY_VERIFY(!capture.finishing());
    QTRY_VERIFY(QFileInfo(next).size() > 0);
    QVERIFY(stopped(capture));
    QByteArray warnings;
    const quint16 source = rig.udpSource.localPort();
    const auto payloads = [&](const QString &f) {
        QList<QByteArray> got;
        for (const auto &row : fields(f, QStringLiteral("udp.srcport == %1").arg(source),
                                      {QStringLiteral("udp.payload")}, &warnings))
            got << QByteArray::fromHex(row.value(0));
        return got;
    };
    QCOMPARE(payloads(stuck.file), (QList<QByteArray>{piece(0, 100), piece(1, 100), piece(2, 100),
                                                      piece(3, 100), piece(4, 100)}));
    QCOMPARE(payloads(next), (QList<QByteArray>{piece(5, 100), piece(6, 100), piece(7, 100),
                                                piece(8, 100), piece(9, 100)}));
    QCOMPARE(faults(next), QByteArray());
    QCOMPARE(warnings, QByteArray());
    QCOMPARE(rig.alerts.texts, QStringList());
#endif
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsEmpty(kChildFile)) {
        FullDiskChild child;
        return QTest::qExec(&child, argc, argv);
    }
    TestCapture tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_capture.moc"
