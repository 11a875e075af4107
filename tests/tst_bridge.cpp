// The bridge without a window, as a process of its own: the window's relay routes
// run against both hosts, its refusals, its end on a signal, and a copy's settings.
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "support/core/BridgeProcess.h"
#include "support/core/Peers.h"
#include "support/core/Tshark.h"
#include "ui/unitMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <cstddef>
#include <cstring>
#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// One place the relay runs: the window or the bridge process. Counters in the order
// TCP in, TCP out, UDP in, UDP out.
class Host {
public:
    // makeHost() hands out hosts as Host pointers, so deleting one must run the derived
    // destructor, which ends the sockets and the process it holds.
    virtual ~Host() = default;
    // Bound on loopback with the forwarding option `option` (0 all, 1 ignore, 2 the
    // selected client) for the side the data comes from, or the client role's
    // "not forwarded" switch for it.
    virtual bool start(bool server, bool fromUdp, int option, bool ticked) = 0;
    // For the server role, after start() has succeeded. The host keeps the socket; relayRoutes()
    // checks for null before it uses one, and then prints failure().
    virtual QTcpSocket *addClient() = 0;
    // The far end of the client role's connection. It is null until start() has succeeded in that
    // role, and stays null in the server role.
    virtual QTcpSocket *server() = 0;
    virtual void sendDatagram(const QByteArray &data) = 0;
    virtual QUdpSocket &udpPeer() = 0;
    virtual std::array<qint64, 4> counters() = 0;
    virtual const char *failure() const = 0;
};

class WindowHost : public Host {
public:
    bool start(bool server, bool fromUdp, int option, bool ticked) override
    {
        // The peers come first, then the option, then the bind or connect, so the forwarding
        // choice is in place before any data can arrive.
        if (!rig.startPeers())
            return false;
        // The option doubles as the item index of the radio group, and the group is the one for
        // the side the data comes from.
        if (server) {
            (fromUdp ? rig.c.rgInboundUDP : rig.c.rgInboundTCP)->setItemIndex(option);
            return rig.bind();
        }
        // Box 0 stops data that came from UDP and box 1 data that came from TCP; ticked means not
        // forwarded.
        rig.c.cgClientIO->setChecked(fromUdp ? 0 : 1, ticked);
        m_server = rig.connectAsClient();
        return m_server != nullptr;
    }
    QTcpSocket *addClient() override { return rig.addClient(); }
    QTcpSocket *server() override { return m_server; }
    void sendDatagram(const QByteArray &data) override { rig.sendDatagram(data); }
    QUdpSocket &udpPeer() override { return rig.udpPeer; }
    std::array<qint64, 4> counters() override
    {
        // The labels are listed in the order Host promises, so the result compares directly with
        // that of the process host.
        return {counter(rig.c.lbRX), counter(rig.c.lbTX), counter(rig.c.lbUDPRX),
                counter(rig.c.lbUDPTX)};
    }
    const char *failure() const override { return rig.failure(); }

    WindowRig rig;

private:
    QTcpSocket *m_server = nullptr;
};

// Drives the bridge from outside: the role and options go in as arguments, this process plays the
// TCP clients or the remote server and both UDP ends, and the counters come back from the bridge's
// statistics.
class ProcessHost : public Host {
public:
    bool start(bool server, bool fromUdp, int option, bool ticked) override
    {
        // Port 0 lets the system choose. Both binds come before the arguments are built, because
        // --udp-to has to name the port m_udpPeer was given.
        if (!m_udpPeer.bind(QHostAddress::LocalHost, 0) ||
            !m_udpSource.bind(QHostAddress::LocalHost, 0))
            return fail("bind the UDP peers");
        // The bridge's own UDP port is picked here and not left to the bridge, since
        // sendDatagram() has to know where to send.
        m_udpPort = BridgeProcess::freeUdpPort();
        QStringList args{"--udp", QString::number(m_udpPort), "--udp-to",
                         QStringLiteral("127.0.0.1:%1").arg(m_udpPeer.localPort())};
        // Turns the table's number into the flag's word, so 2 becomes "selected". The option must
        // be 0 to 2 even in the client role, where the word is not used.
        const QString which = QStringList{"all", "ignore", "selected"}.at(option);
        if (server) {
            m_tcpPort = BridgeProcess::freeTcpPort();
            args << "--tcp-server" << QString::number(m_tcpPort)
                 << (fromUdp ? "--udp-to-tcp" : "--tcp-to-udp") << which;
        } else {
            // Listening starts before the bridge does, so its outgoing connection finds someone to
            // answer.
            if (!m_remote.listen(QHostAddress::LocalHost, 0))
                return fail("listen for the client role");
            args << "--tcp-client" << QStringLiteral("127.0.0.1:%1").arg(m_remote.serverPort());
            if (ticked)
                args << "--client-io" << (fromUdp ? "no-to-tcp" : "no-to-udp");
        }
        if (!bridge.start(args))
            return fail("start larkspan-bridge");
        // The wait repeats probe(), so a connection refused while the process is still coming up
        // costs one more try. No client has been added at this point, which lets probe() expect a
        // count of 0.
        if (server) // bound once its listener answers
            return QTest::qWaitFor([this] { return m_clients.empty() && probe(); }) ||
                   fail("see it listen");
        if (!m_remote.waitForNewConnection(5000))
            return fail("be connected to");
        // The socket is a child of m_remote, which deletes it; m_server only points to it.
        m_server = m_remote.nextPendingConnection();
        // A count of 0 is met from the outset, so this waits only until the counters can be read.
        return bridge.statsReach("udp_in", 0) || fail("read its counters");
    }
    QTcpSocket *addClient() override
    {
        // Returns only when the bridge lists the new client, with a count of 1 for the first and 2
        // for the second. That fixes the order: the first socket added is client 0, the one the
        // "selected" rows count on.
        auto peer = std::make_unique<QTcpSocket>();
        peer->connectToHost(QHostAddress::LocalHost, m_tcpPort);
        if (!peer->waitForConnected(5000) ||
            !bridge.statsReach("clients", qint64(m_clients.size() + 1))) {
            // The socket is still owned by the local pointer here, so it closes on return and
            // m_clients stays as it was.
            fail("list a client");
            return nullptr;
        }
        m_clients.push_back(std::move(peer));
        return m_clients.back().get();
    }
    QTcpSocket *server() override { return m_server; }
    void sendDatagram(const QByteArray &data) override
    {
        // Sent from a socket other than the destination in --udp-to, so whatever turns up at
        // m_udpPeer was put there by the bridge.
        m_udpSource.writeDatagram(data, QHostAddress::LocalHost, m_udpPort);
    }
    QUdpSocket &udpPeer() override { return m_udpPeer; }
    std::array<qint64, 4> counters() override
    {
        // One snapshot supplies all four numbers, so they belong to the same moment. A key that is
        // absent reads as 0.
        const QJsonObject s = bridge.stats();
        return {s["tcp_in"].toInteger(), s["tcp_out"].toInteger(), s["udp_in"].toInteger(),
                s["udp_out"].toInteger()};
    }
    const char *failure() const override { return m_failure.constData(); }

    // Declared before the sockets and so destroyed after them: the connections close first, then
    // the process object goes.
    BridgeProcess bridge;

private:
    // A trial connection is a client to the bridge like any other. If it were still listed when
    // addClient() runs, the count there would be reached too early and the probe could stand as
    // the selected client, hence the wait for exactly 0.
    bool probe()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_tcpPort);
        const bool up = socket.waitForConnected(200);
        socket.abort();
        // The probe came and went; wait until the bridge has forgotten it.
        return up && bridge.statsReach("clients", 0) &&
               QTest::qWaitFor([this] { return bridge.stats()["clients"].toInteger() == 0; });
    }
    // Returns false so that a caller can report and give up in one expression. The text lives in a
    // member because failure() hands out a pointer into it, good until the next call of fail().
    bool fail(const char *what)
    {
        m_failure = QByteArray("could not ") + what + ": " +
                    bridge.errorLines().join(QLatin1Char('|')).toUtf8();
        return false;
    }

    QUdpSocket m_udpPeer, m_udpSource;
    QTcpServer m_remote;
    QTcpSocket *m_server = nullptr;
    // Holds pointers so that the sockets themselves stay put when the vector grows; the raw
    // pointers given out by addClient() remain valid.
    std::vector<std::unique_ptr<QTcpSocket>> m_clients;
    quint16 m_udpPort = 0;
    // Set in the server role only; addClient() and probe() connect to it.
    quint16 m_tcpPort = 0;
    QByteArray m_failure;
};

// Any name but "window" gives the process host; the table uses "window" and "bridge".
std::unique_ptr<Host> makeHost(const QString &name)
{
    if (name == QLatin1String("window"))
        return std::make_unique<WindowHost>();
    return std::make_unique<ProcessHost>();
}

// Takes the common base class, so relayRoutes() can make the same check on TCP peers and on the
// UDP peer.
bool quiet(QAbstractSocket *peer)
{
    return WindowRig::quiet(peer);
}

#ifdef Q_OS_LINUX
// The service manager's end of the notify protocol: a datagram socket the bridge is
// told of in $NOTIFY_SOCKET, a path or (after '@') an abstract name.
class NotifySocket {
public:
    explicit NotifySocket(bool abstract)
    {
        // Non-blocking, so take() comes back at once when nothing is queued. Close-on-exec, so the
        // bridge started later does not inherit the descriptor.
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The process id and this object's address keep abstract names apart between test runs and
        // between objects. The path form needs no such care, as it lies in a temporary directory
        // of its own.
        m_name = abstract ? QStringLiteral("@larkspan-test-notify-%1-%2")
                                .arg(::getpid())
                                .arg(quintptr(this))
                                .toUtf8()
                          : m_dir.filePath(QStringLiteral("notify")).toUtf8();
        std::memcpy(address.sun_path, m_name.constData(), size_t(m_name.size()));
        // In the environment an abstract name starts with '@', in the address with a zero byte.
        // Each takes one byte, so the length is the same for both.
        if (abstract)
            address.sun_path[0] = '\0';
        // Counts just the bytes of the name. For an abstract socket each byte within the length
        // belongs to the name, trailing zeros included, so passing the size of the whole structure
        // would bind a different name from the one the bridge is told.
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(m_name.size()));
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
    }
    ~NotifySocket()
    {
        // An abstract name disappears with its descriptor; the file of a path socket is removed
        // with m_dir, which is destroyed after this body has run.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool bound() const { return m_bound; }
    // What $NOTIFY_SOCKET holds.
    QString name() const { return QString::fromUtf8(m_name); }
    // The next datagram that came, without waiting; empty when none did.
    QByteArray take()
    {
        char buffer[4096];
        // One call takes one whole datagram, so two messages never run together. An empty queue
        // gives -1, which becomes an empty array.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_name;
    int m_fd = -1;
    bool m_bound = false;
};

// Whether something holds the port: binding it here fails.
bool tcpPortTaken(quint16 port)
{
    // The probe closes on return, so a port that was found free is not held by the question.
    QTcpServer probe;
    return !probe.listen(QHostAddress::AnyIPv4, port);
}

bool udpPortTaken(quint16 port)
{
    // Without DontShareAddress, address reuse could let this bind succeed next to the holder's,
    // and a taken port would look free.
    QUdpSocket probe;
    return !probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}
#endif

} // namespace

// Qt Test runs each slot once per row of the slot with the same name and _data. The tests tell the
// ways the bridge ends by its exit code: 0 after a signal, 1 when a port cannot be bound, 2 when
// the arguments are refused.
class TestBridge : public QObject {
    Q_OBJECT
private slots:
    void relayRoutes_data();
    void relayRoutes();
    void refusals_data();
    void refusals();
    void bindFailureExits();
    void tellsTheServiceManager_data();
    void tellsTheServiceManager();
    void linesForTheJournal_data();
    void linesForTheJournal();
    void listensWhereTold_data();
    void listensWhereTold();
    void terminateDuringAFlood();
    void runsACopysSettings();
    void capturesWithTheFlag_data();
    void capturesWithTheFlag();
};

void TestBridge::relayRoutes_data()
{
    // One table, two hosts.
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("fromUdp");
    QTest::addColumn<int>("option"); // server role: the option; client role: ticked
    // Rows that start from UDP hold -1; relayRoutes() does not index with it, since it sends a
    // datagram there instead.
    QTest::addColumn<int>("sender"); // which client sends a TCP chunk
    // Indexes into the test's list of TCP peers: the two clients in the server role, or the single
    // remote server, index 0, in the client role.
    QTest::addColumn<QList<int>>("tcpTo");
    QTest::addColumn<bool>("udpOut");
    // Each host gets the same 11 rows, so a difference between the window and the bridge shows as
    // a row that fails for one of them only.
    for (const char *host : {"window", "bridge"}) {
        // Names the row after its host and fills the first column, so the rows below go on with
        // the second column, the role.
        const auto row = [host](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", host, name) << QString::fromLatin1(host);
        };
        // Client 1 sends, not client 0, so the row would fail if only the selected client were
        // forwarded.
        row("server, TCP, all clients to UDP") << true << false << 0 << 1 << QList<int>{} << true;
        row("server, TCP, ignored") << true << false << 1 << 0 << QList<int>{} << false;
        row("server, TCP, selected sender") << true << false << 2 << 0 << QList<int>{} << true;
        row("server, TCP, other sender") << true << false << 2 << 1 << QList<int>{} << false;
        row("server, UDP, to every client") << true << true << 0 << -1 << QList<int>{0, 1} << false;
        row("server, UDP, ignored") << true << true << 1 << -1 << QList<int>{} << false;
        row("server, UDP, to the selected client")
            << true << true << 2 << -1 << QList<int>{0} << false;
        row("client, TCP to UDP") << false << false << 0 << 0 << QList<int>{} << true;
        row("client, TCP, not to UDP") << false << false << 1 << 0 << QList<int>{} << false;
        row("client, UDP to TCP") << false << true << 0 << -1 << QList<int>{0} << false;
        row("client, UDP, not to TCP") << false << true << 1 << -1 << QList<int>{} << false;
    }
}

void TestBridge::relayRoutes()
{
    QFETCH(QString, host);
    QFETCH(bool, server);
    QFETCH(bool, fromUdp);
    QFETCH(int, option);
    QFETCH(int, sender);
    QFETCH(QList<int>, tcpTo);
    QFETCH(bool, udpOut);

    const std::unique_ptr<Host> h = makeHost(host);
    // The option column has two meanings, split here. In the server role it is passed on and
    // nothing is ticked; in the client role the option is 0 and a 1 in the table means ticked, so
    // "client, TCP, not to UDP" calls start(false, false, 0, true).
    QVERIFY2(h->start(server, fromUdp, server ? option : 0, !server && option == 1), h->failure());
    QList<QTcpSocket *> peers;
    // Elements in braces are evaluated from left to right, so the first client to connect gets
    // index 0.
    if (server)
        peers = {h->addClient(), h->addClient()};
    else
        peers = {h->server()};
    QVERIFY2(!peers.contains(nullptr), h->failure());

    const QByteArray data("relay!");
    if (fromUdp)
        h->sendDatagram(data);
    else
        peers[sender]->write(data);
    // Checks every peer, the sender too. In the rows that start from TCP tcpTo is empty, so this
    // also shows that nothing is echoed or passed to the other client.
    for (int i = 0; i < peers.size(); ++i) {
        if (tcpTo.contains(i))
            QCOMPARE(receivedFrom(peers[i], data.size()), data);
        else
            QVERIFY(quiet(peers[i]));
    }
    if (udpOut) {
        QVERIFY(QTest::qWaitFor([&] { return h->udpPeer().hasPendingDatagrams(); }));
        QCOMPARE(h->udpPeer().receiveDatagram().data(), data);
    } else {
        QVERIFY(quiet(&h->udpPeer()));
    }
    // Incoming bytes count even when they are not forwarded, and outgoing TCP bytes count once per
    // receiver. With the 6 bytes of "relay!", the ignored TCP row expects 6, 0, 0, 0 and UDP to
    // every client expects 0, 12, 6, 0.
    const std::array<qint64, 4> expected{fromUdp ? 0 : data.size(), tcpTo.size() * data.size(),
                                         fromUdp ? data.size() : 0, udpOut ? data.size() : 0};
    // Retried, because labels and statistics can lag behind the data that has already arrived.
    QTRY_COMPARE(h->counters(), expected);
}

void TestBridge::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    // A part of the line that must appear, not the whole of it; refusals() checks the common start
    // and end.
    QTest::addColumn<QString>("says");
    // A valid destination, added to most rows so that the fault under test is the only one the
    // bridge can complain about.
    const QStringList to{"--udp-to", "127.0.0.1:9"};
    QTest::newRow("unknown flag") << QStringList{"--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("no role") << to << "--tcp-server, --tcp-client or --copy is needed";
    QTest::newRow("no destination") << QStringList{"--tcp-server", "1"} << "--udp-to is needed";
    QTest::newRow("both roles") << QStringList{"--tcp-server", "1", "--tcp-client", "h:2"} + to
                                << "exclude each other";
    // One above 65535, the largest port number.
    QTest::newRow("port too large")
        << QStringList{"--tcp-server", "65536"} + to << "--tcp-server needs a port, not '65536'";
    QTest::newRow("client without a port")
        << QStringList{"--tcp-client", "host"} + to << "--tcp-client needs HOST:PORT";
    // Brings its own --udp-to, so the valid one is not appended.
    QTest::newRow("destination without a host")
        << QStringList{"--tcp-server", "1", "--udp-to", ":9"} << "--udp-to needs HOST:PORT";
    QTest::newRow("bad forwarding") << QStringList{"--tcp-server", "1", "--tcp-to-udp", "some"} + to
                                    << "--tcp-to-udp is all, selected or ignore";
    QTest::newRow("bad client I/O")
        << QStringList{"--tcp-server", "1", "--client-io", "x"} + to << "--client-io takes";
    QTest::newRow("bad interval") << QStringList{"--tcp-server", "1", "--stats", "-1"} + to
                                  << "--stats needs a number of seconds";
    QTest::newRow("copy with nothing stored")
        << QStringList{"--copy", "7"} << "copy 7 has no readable stored settings";
    QTest::newRow("capture size") << QStringList{"--tcp-server", "1", "--capture-size", "0"} + to
                                  << "--capture-size takes a number of megabytes, not '0'";
    QTest::newRow("capture files")
        << QStringList{"--tcp-server", "1", "--capture-files", "none"} + to
        << "--capture-files takes a number of files, not 'none'";
    QTest::newRow("stray argument")
        << QStringList{"--tcp-server", "1", "extra"} + to << "unknown argument 'extra'";
    // Qt's parser ends its text with a full stop; the line stays one sentence.
    QTest::newRow("missing value")
        << QStringList{"--tcp-server"}
        << "larkspan-bridge: Missing value after '--tcp-server'; try 'larkspan-bridge --help'";
    QTest::newRow("listen on a name")
        << QStringList{"--tcp-server", "1", "--listen", "localhost"} + to
        << "--listen takes an IPv4 address such as 192.168.1.5, not 'localhost'";
    QTest::newRow("listen on IPv6") << QStringList{"--tcp-server", "1", "--listen", "::1"} + to
                                    << "--listen takes an IPv4 address";
    QTest::newRow("listen on a short form")
        << QStringList{"--tcp-server", "1", "--listen", "127.1"} + to
        << "--listen takes an IPv4 address";
}

void TestBridge::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    TestEnv env; // no stored settings
    BridgeProcess bridge;
    QVERIFY(bridge.run(arguments));
    QCOMPARE(bridge.exitCode(), 2);
    const QStringList lines = bridge.errorLines();
    // Exactly one line, which also guards the uses of lines[0] below: a failed comparison leaves
    // the test here.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QLatin1String("larkspan-bridge: ")) && lines[0].contains(says),
             qPrintable(lines[0]));
    QVERIFY2(lines[0].endsWith(QLatin1String("; try 'larkspan-bridge --help'")) &&
                 !lines[0].contains(QLatin1String(".;")),
             qPrintable(lines[0]));
    QVERIFY(bridge.process().readAllStandardOutput().isEmpty());
}

void TestBridge::bindFailureExits()
{
    // A port in use: the window's message as one line, and exit 1.
    QTcpServer holder;
    // The holder stays in scope to the end of the test, so the port is still taken when the bridge
    // tries it.
    QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
    BridgeProcess bridge;
    const QString port = QString::number(holder.serverPort());
    // UDP port 0 is the system's choice, which leaves the TCP port as the only bind that should
    // fail.
    QVERIFY(bridge.run({"--tcp-server", port, "--udp", "0", "--udp-to", "127.0.0.1:9"}));
    QCOMPARE(bridge.exitCode(), 1);
    const QStringList lines = bridge.errorLines();
    QCOMPARE(lines.size(), 1);
    // Only the end is compared, because the line opens with something that varies, such as the
    // time.
    QVERIFY2(
        lines[0].endsWith(QStringLiteral(" warning: ") + port + QStringLiteral("端口已经被占用")),
        qPrintable(lines[0]));
}

void TestBridge::tellsTheServiceManager_data()
{
    QTest::addColumn<bool>("abstract");
    QTest::addColumn<bool>("portTaken");
    QTest::newRow("a socket by path") << false << false;
    QTest::newRow("a socket by abstract name") << true << false;
    QTest::newRow("a bind that fails") << false << true;
}

void TestBridge::tellsTheServiceManager()
{
    // As systemd runs a unit of Type=notify: READY=1 once the ports are bound, and
    // STOPPING=1 as it ends; nothing when binding fails.
#ifndef Q_OS_LINUX
    QSKIP("systemd's notify socket is a Linux service manager's");
#else
    QFETCH(bool, abstract);
    QFETCH(bool, portTaken);
    NotifySocket manager(abstract);
    QVERIFY(manager.bound());
    QTcpServer holder;
    const quint16 tcpPort = BridgeProcess::freeTcpPort();
    const quint16 udpPort = BridgeProcess::freeUdpPort();
    // The port is taken in one row only; in the others the holder never listens and the port stays
    // free for the bridge.
    if (portTaken)
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, tcpPort));
    BridgeProcess bridge;
    // The environment given to a process replaces its whole environment, so the variable is added
    // to a copy of this one. It has to be set before the process starts.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("NOTIFY_SOCKET"), manager.name());
    bridge.process().setProcessEnvironment(e);
    const QStringList args{"--tcp-server", QString::number(tcpPort),
                           "--udp",        QString::number(udpPort),
                           "--udp-to",     "127.0.0.1:9"};

    if (portTaken) {
        QVERIFY(bridge.run(args));
        QCOMPARE(bridge.exitCode(), 1);
        // The process has ended, so anything it had sent would already be queued; an empty answer
        // means it told nothing.
        QCOMPARE(manager.take(), QByteArray());
        return;
    }
    QVERIFY(bridge.start(args));
    QByteArray ready;
    // The assignment inside the condition keeps the message that ended the wait, for the checks
    // below.
    QVERIFY(QTest::qWaitFor([&] { return !(ready = manager.take()).isEmpty(); }));
    // Told, so bound: both ports are held at that moment.
    QVERIFY(tcpPortTaken(tcpPort));
    QVERIFY(udpPortTaken(udpPort));
    const QList<QByteArray> lines = ready.split('\n');
    QCOMPARE(lines[0], QByteArray("READY=1"));
    // The message is "READY=1", a newline and the status. A newline at the end would make a third,
    // empty element and fail here.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[1].startsWith("STATUS=") && lines[1].contains(QByteArray::number(tcpPort)),
             ready.constData());

    QVERIFY(bridge.terminate());
    QCOMPARE(bridge.exitCode(), 0);
    // The bridge has exited, so its last message is already in the queue. The empty take after it
    // shows that the message came once.
    QCOMPARE(manager.take(), QByteArray("STOPPING=1"));
    QCOMPARE(manager.take(), QByteArray());
#endif
}

void TestBridge::linesForTheJournal_data()
{
    QTest::addColumn<bool>("journal"); // $JOURNAL_STREAM names the stream it writes to
    QTest::addColumn<QString>("line"); // a pattern; %1 the port
    // "<4>" is the syslog level for a warning, which the journal reads from the start of a line
    // and which takes the place of the time.
    QTest::newRow("standard error is the journal") << true << "<4>warning: %1端口已经被占用";
    // Set by a manager, then standard error sent elsewhere: a line with its time.
    QTest::newRow("the journal is another stream")
        << false << "\\d{4}-\\d\\d-\\d\\dT[\\d:.]+ warning: %1端口已经被占用";
}

void TestBridge::linesForTheJournal()
{
#ifndef Q_OS_LINUX
    QSKIP("The journal's stream is systemd's, on Linux only");
#else
    QFETCH(bool, journal);
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString errFile = dir.filePath(QStringLiteral("stderr"));
    const QString otherFile = dir.filePath(QStringLiteral("other"));
    // Both files must exist before stat() is called, as the test needs the inode of one or the
    // other.
    for (const QString &path : {errFile, otherFile}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The word struct is needed because a function has the name stat as well.
    struct stat status = {};
    QVERIFY(::stat(QFile::encodeName(journal ? errFile : otherFile).constData(), &status) == 0);
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    // JOURNAL_STREAM is the device and inode number joined by a colon. In the first row they are
    // those of the file standard error goes to, so the bridge finds a match; in the second they
    // belong to the other file.
    e.insert(QStringLiteral("JOURNAL_STREAM"),
             QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino)));

    // A port in use: the bind fails with a warning.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
    const QString port = QString::number(holder.serverPort());
    BridgeProcess bridge;
    bridge.process().setProcessEnvironment(e);
    bridge.process().setStandardErrorFile(errFile); // the same file, so the same inode
    QVERIFY(bridge.run({"--tcp-server", port, "--udp", "0", "--udp-to", "127.0.0.1:9"}));
    QCOMPARE(bridge.exitCode(), 1);
    QFile err(errFile);
    QVERIFY(err.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(err.readAll());
    // Anchored at both ends with the newline included, so the file must hold this one line and
    // nothing else.
    const QRegularExpression expected(
        QRegularExpression::anchoredPattern(line.arg(port) + QLatin1Char('\n')));
    QVERIFY2(expected.match(written).hasMatch(), qPrintable(written));
#endif
}

void TestBridge::listensWhereTold_data()
{
    QTest::addColumn<QString>("listen");    // empty: no --listen
    QTest::addColumn<bool>("otherReached"); // 127.0.0.2 reaches it too
    QTest::newRow("every address") << QString() << true;
    QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << false;
}

void TestBridge::listensWhereTold()
{
    // On Linux every 127.x.y.z address is this machine's: a bridge that listens on
    // 127.0.0.1 only is not reached at 127.0.0.2, on either side.
    QFETCH(QString, listen);
    QFETCH(bool, otherReached);
    const QHostAddress own(QStringLiteral("127.0.0.1"));
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    const quint16 tcpPort = BridgeProcess::freeTcpPort();
    const quint16 udpPort = BridgeProcess::freeUdpPort();
    QStringList args{"--tcp-server", QString::number(tcpPort),
                     "--udp",        QString::number(udpPort),
                     "--udp-to",     "127.0.0.1:9"};
    if (!listen.isEmpty())
        args << "--listen" << listen;
    BridgeProcess bridge;
    QVERIFY(bridge.start(args));
    QTcpSocket first;
    // Tries again until the listener is up; each round opens a new connection and gives it 200 ms.
    QVERIFY2(QTest::qWaitFor([&] {
                 first.connectToHost(own, tcpPort);
                 return first.waitForConnected(200);
             }),
             qPrintable(bridge.errorLines().join(QLatin1Char('|'))));

    QTcpSocket second;
    second.connectToHost(other, tcpPort);
    QCOMPARE(second.waitForConnected(5000), otherReached);
    // Refused, not timed out: the address is this machine's, but nothing listens on it there.
    if (!otherReached)
        QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);

    // The datagram to the other address first: when the one to its own address is
    // counted, the other has had its chance.
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    QCOMPARE(sender.writeDatagram("other", other, udpPort), 5);
    QCOMPARE(sender.writeDatagram("own", own, udpPort), 3);
    // 3 bytes is the length of "own", the datagram that has to arrive in both rows.
    QVERIFY(bridge.statsReach("udp_in", 3));
    QTRY_COMPARE(bridge.stats()["udp_in"].toInteger(), otherReached ? 8 : 3);
    QVERIFY(bridge.terminate());
    QCOMPARE(bridge.exitCode(), 0);
}

void TestBridge::terminateDuringAFlood()
{
    // Every byte counted as gone out has reached the UDP peer when SIGTERM ends it.
    QUdpSocket udpPeer;
    QVERIFY(udpPeer.bind(QHostAddress::LocalHost, 0));
    // Asks for 8 MiB so that a burst can wait in the socket while this process is busy; the system
    // may grant less.
    udpPeer.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 << 20);
    const quint16 tcpPort = BridgeProcess::freeTcpPort();
    BridgeProcess bridge;
    QVERIFY(bridge.start({"--tcp-server", QString::number(tcpPort), "--udp", "0", "--udp-to",
                          QStringLiteral("127.0.0.1:%1").arg(udpPeer.localPort())}));
    QTcpSocket client;
    QVERIFY(QTest::qWaitFor([&] {
        client.connectToHost(QHostAddress::LocalHost, tcpPort);
        return client.waitForConnected(200);
    }));
    qint64 received = 0;
    QObject::connect(&udpPeer, &QUdpSocket::readyRead, [&] {
        // Drains the socket completely, since readyRead does not come again while an earlier
        // datagram is left unread.
        while (udpPeer.hasPendingDatagrams())
            received += udpPeer.receiveDatagram().data().size();
    });
    // A steady flood, paced so that the peer here keeps up and nothing is lost on the
    // way: what is counted must be what arrived.
    QTimer flood;
    const QByteArray chunk(4096, 'x');
    QObject::connect(&flood, &QTimer::timeout, [&] { client.write(chunk); });
    flood.start(1);
    // More than 1 MiB, that is more than 256 chunks of 4096 bytes, so the relay is well under way
    // when the signal comes.
    QVERIFY(QTest::qWaitFor([&] { return received > (1 << 20); }, 20000));
    QVERIFY(bridge.terminate());
    // Stopped only after the bridge has ended, so data is still being sent when the signal
    // arrives.
    flood.stop();
    // A normal exit means that the bridge handled the signal and was not killed by it.
    QCOMPARE(bridge.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(bridge.exitCode(), 0);
    const QJsonObject last = bridge.lastStats();
    QVERIFY(last["final"].toBool());
    const qint64 out = last["udp_out"].toInteger();
    // All that was read from the client also went out; nothing was left behind inside the bridge
    // at the end.
    QCOMPARE(last["tcp_in"].toInteger(), out);
    // Retried, because the last datagrams may still be waiting in this process's socket after the
    // bridge is gone.
    QTRY_COMPARE(received, out);
}

void TestBridge::runsACopysSettings()
{
    // The window stores a server-role bridge that forwards only the selected client;
    // the bridge reads copy 0 and runs it.
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    const quint16 tcpPort = rig.freeTcpPort();
    const quint16 udpPort = rig.freeUdpPort();
    rig.setRole(true);
    rig.setEdits(QString(), QString::number(tcpPort), QString::number(udpPort),
                 QStringLiteral("127.0.0.1"), QString::number(rig.udpPeer.localPort()));
    // Index 2 is the selected client, as in the relay table.
    rig.c.rgInboundTCP->setItemIndex(2);
    QVERIFY2(rig.bindAsEdited(), rig.failure());
    rig.clickActivate();
    rig.w->close(); // stores the forwarding options, gives the ports back

    BridgeProcess bridge;
    QVERIFY(bridge.start({"--copy", "0"}));
    std::array<QTcpSocket, 2> clients;
    for (int i = 0; i < 2; ++i) {
        // Each client is listed by the bridge before the next one connects, so clients[0] is the
        // first and therefore the selected one.
        QVERIFY(QTest::qWaitFor([&] {
            clients[i].connectToHost(QHostAddress::LocalHost, tcpPort);
            return clients[i].waitForConnected(200);
        }));
        QVERIFY(bridge.statsReach("clients", i + 1));
    }
    // The client that is not selected writes first, which gives its data every chance to show up
    // ahead of "first" if it were forwarded.
    clients[1].write("second");
    clients[0].write("first");
    QVERIFY(QTest::qWaitFor([&] { return rig.udpPeer.hasPendingDatagrams(); }));
    QCOMPARE(rig.udpPeer.receiveDatagram().data(), QByteArray("first"));
    // 6 bytes of "second" and 5 of "first" make 11. Once both have been read, the silence checked
    // next means that "second" was dropped and is not merely late.
    QVERIFY(bridge.statsReach("tcp_in", 11));
    QVERIFY(quiet(&rig.udpPeer));
    QVERIFY(bridge.terminate());
    QCOMPARE(bridge.exitCode(), 0);
}

void TestBridge::capturesWithTheFlag_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("written"); // the file's name, as a pattern
    QTest::newRow("one file") << QStringList{} << QStringLiteral("session\\.pcapng");
    // A ring adds a sequence number and 14 digits to the name; the digits vary from run to run, so
    // the name is matched as a pattern.
    QTest::newRow("a ring") << QStringList{"--capture-files", "2", "--capture-size", "10"}
                            << QStringLiteral("session_00001_\\d{14}\\.pcapng");
}

void TestBridge::capturesWithTheFlag()
{
    // --capture records the session; SIGTERM closes the file whole, as a reader sees.
    QFETCH(QStringList, flags);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("session.pcapng"));
    QUdpSocket udpPeer;
    QVERIFY(udpPeer.bind(QHostAddress::LocalHost, 0));
    const quint16 tcpPort = BridgeProcess::freeTcpPort();
    BridgeProcess bridge;
    QVERIFY(bridge.start(
        QStringList{"--tcp-server", QString::number(tcpPort), "--udp", "0", "--udp-to",
                    QStringLiteral("127.0.0.1:%1").arg(udpPeer.localPort()), "--capture", file} +
        flags));
    QTcpSocket client;
    QVERIFY(QTest::qWaitFor([&] {
        client.connectToHost(QHostAddress::LocalHost, tcpPort);
        return client.waitForConnected(200);
    }));
    client.write("abc");
    // Waits for the data to come through, so the session has something to record before the signal
    // ends it.
    QVERIFY(QTest::qWaitFor([&] { return udpPeer.hasPendingDatagrams(); }));
    QVERIFY(bridge.terminate());
    QCOMPARE(bridge.exitCode(), 0);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // One file in both rows: three bytes come nowhere near the 10 megabytes at which the ring
    // would start a second file.
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(written))
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));
    const QString path = dir.filePath(files.first());
    QVERIFY(QFileInfo(path).size() > 0);

    // The checks above need no tool and have run by now; only reading the file back is skipped.
    if (Tshark::program().isEmpty())
        QSKIP("tshark is not installed");
    const Tshark::Run read = Tshark::run({"-r", Tshark::file(path), "-Y", "udp", "-T", "fields",
                                          "-e", "udp.dstport", "-e", "udp.payload"});
    QVERIFY(read.finished);
    // tshark ends with an error code on a file that is cut short, so 0 shows that the capture was
    // closed properly.
    QCOMPARE(read.code, 0);
    // The fields are separated by a tab and the payload is in hexadecimal: "abc" is 61 62 63. The
    // whole output is compared, so a second UDP packet in the file would fail the test.
    QCOMPARE(QString::fromUtf8(read.out).trimmed(),
             QStringLiteral("%1\t616263").arg(udpPeer.localPort()));
}

LARKSPAN_WIDGET_TEST_MAIN(TestBridge)
#include "tst_bridge.moc"
