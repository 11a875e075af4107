#include "app/BridgeConfig.h"

#include "bytes/PortText.h"
#include "settings/SettingsStore.h"

#include <QCommandLineParser>
#include <QHash>

namespace {

const char kUsage[] =
    "Usage: larkspan-bridge [option ...]\n"
    "Relays between a TCP device and a UDP device with no window, as Larkspan's window\n"
    "does: TCP data leaves as datagrams of at most 8192 bytes, datagrams go to the TCP\n"
    "side. Each message the window would show is one line on standard error; counters\n"
    "go to standard output.\n"
    "\n"
    "Where to bind (flags override what --copy gives):\n"
    "  --copy N                 the settings that copy N of the window stored\n"
    "  --tcp-server PORT        the TCP server role, listening on PORT\n"
    "  --tcp-client HOST:PORT   the TCP client role, connecting to HOST:PORT\n"
    "  --udp PORT               the UDP port datagrams arrive on (default 10000)\n"
    "  --udp-to HOST:PORT       where datagrams are sent\n"
    "Forwarding in the server role:\n"
    "  --tcp-to-udp all|selected|ignore   data from the clients to UDP (default all)\n"
    "  --udp-to-tcp all|selected|ignore   datagrams to the clients (default all)\n"
    "     selected: the first client listed\n"
    "Forwarding in the client role:\n"
    "  --client-io none|no-to-tcp|no-to-udp|no-to-tcp,no-to-udp\n"
    "                           directions not forwarded (default none)\n"
    "Reports:\n"
    "  --stats SECONDS          counters every SECONDS (default 10; 0: only on SIGUSR1\n"
    "                           and at the end)\n"
    "  --json                   counters as one JSON object a line\n"
    "  --capture FILE           record the traffic into FILE (pcapng), for Wireshark\n"
    "  --capture-size MB        start the next numbered file when one reaches MB\n"
    "                           (default 1024)\n"
    "  -h, --help               show this help and exit\n"
    "  -v, --version            show the version and exit\n"
    "\n"
    "SIGUSR1 prints the counters now; SIGTERM and SIGINT close every socket, print the\n"
    "final counters and exit 0. A bind that fails exits 1, and so does a session that\n"
    "ends (the client role's server gone). A refused command line exits 2.\n";

BridgeCommand refuse(const QString &why)
{
    return {std::nullopt,
            QStringLiteral("larkspan-bridge: ") + why +
                QStringLiteral("; try 'larkspan-bridge --help'\n"),
            2};
}

// "HOST:PORT" with a host and a port.
bool splitHostPort(const QString &text, QString &host, QString &port)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || !parsePort(text.mid(colon + 1)))
        return false;
    host = text.left(colon);
    port = text.mid(colon + 1);
    return true;
}

// The window's stored values by their stored names, kept as the role and options.
class StoredValues : public SettingsValues {
public:
    explicit StoredValues(PlainOptions::Values &values) : m_values(values) {}
    SettingsValue current(const QString &name) const override { return m_shown.value(name); }
    void show(const QString &name, const SettingsValue &value) override
    {
        m_shown.insert(name, value);
        const auto text = [&] { return std::get<QString>(value); };
        const auto flag = [&] { return std::get<bool>(value); };
        const auto item = [&] { return std::get<qint32>(value); };
        if (name == QLatin1String("ClientChecked"))
            m_values.role = flag() ? Role::Client : Role::Server;
        else if (name == QLatin1String("TCPRemoteIP"))
            m_values.remoteHost = text();
        else if (name == QLatin1String("TCPPort"))
            m_values.tcpPort = text();
        else if (name == QLatin1String("UDPPort"))
            m_values.udpPort = text();
        else if (name == QLatin1String("UDPRemoteIP"))
            m_values.udpRemoteHost = text();
        else if (name == QLatin1String("UDPRemotePort"))
            m_values.udpRemotePort = text();
        else if (name == QLatin1String("ClientIO0"))
            m_values.noForwardToTcp = flag();
        else if (name == QLatin1String("ClientIO1"))
            m_values.noForwardToUdp = flag();
        else if (name == QLatin1String("InboundUDP"))
            m_values.inboundUdp = InboundUdp(item());
        else if (name == QLatin1String("InboundTCP"))
            m_values.inboundTcp = InboundTcp(item());
    }

private:
    PlainOptions::Values &m_values;
    QHash<QString, SettingsValue> m_shown;
};

} // namespace

BridgeCommand readBridgeCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    const QCommandLineOption copy("copy", QString(), "N");
    const QCommandLineOption tcpServer("tcp-server", QString(), "PORT");
    const QCommandLineOption tcpClient("tcp-client", QString(), "HOST:PORT");
    const QCommandLineOption udp("udp", QString(), "PORT");
    const QCommandLineOption udpTo("udp-to", QString(), "HOST:PORT");
    const QCommandLineOption tcpToUdp("tcp-to-udp", QString(), "WHICH");
    const QCommandLineOption udpToTcp("udp-to-tcp", QString(), "WHICH");
    const QCommandLineOption clientIO("client-io", QString(), "LIST");
    const QCommandLineOption stats("stats", QString(), "SECONDS");
    const QCommandLineOption json("json");
    const QCommandLineOption capture("capture", QString(), "FILE");
    const QCommandLineOption captureSize("capture-size", QString(), "MB");
    parser.addOptions({help, version, copy, tcpServer, tcpClient, udp, udpTo, tcpToUdp, udpToTcp,
                       clientIO, stats, json, capture, captureSize});
    if (!parser.parse(QStringList{QStringLiteral("larkspan-bridge")} + arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unknown argument '%1'").arg(parser.positionalArguments()[0]));
    if (parser.isSet(help))
        return {std::nullopt, QString::fromLatin1(kUsage), 0};
    if (parser.isSet(version))
        return {std::nullopt, QStringLiteral("larkspan-bridge %1\n").arg(LARKSPAN_VERSION), 0};

    BridgeConfig config;
    PlainOptions::Values &v = config.values;
    v.udpPort = QStringLiteral("10000");
    bool roleGiven = false;
    bool destinationGiven = false;
    if (parser.isSet(copy)) {
        bool ok = false;
        const int n = parser.value(copy).toInt(&ok);
        if (!ok || n < 0)
            return refuse(
                QStringLiteral("--copy needs a copy number, not '%1'").arg(parser.value(copy)));
        StoredValues stored(v);
        SettingsStore store(stored);
        if (!store.PeekBindingAndIO(n))
            return refuse(QStringLiteral("copy %1 has no readable stored settings").arg(n));
        roleGiven = destinationGiven = true;
    }
    if (parser.isSet(tcpServer) && parser.isSet(tcpClient))
        return refuse(QStringLiteral("--tcp-server and --tcp-client exclude each other"));
    if (parser.isSet(tcpServer)) {
        if (!parsePort(parser.value(tcpServer)))
            return refuse(
                QStringLiteral("--tcp-server needs a port, not '%1'").arg(parser.value(tcpServer)));
        v.role = Role::Server;
        v.tcpPort = parser.value(tcpServer);
        roleGiven = true;
    }
    if (parser.isSet(tcpClient)) {
        if (!splitHostPort(parser.value(tcpClient), v.remoteHost, v.tcpPort))
            return refuse(QStringLiteral("--tcp-client needs HOST:PORT, not '%1'")
                              .arg(parser.value(tcpClient)));
        v.role = Role::Client;
        roleGiven = true;
    }
    if (parser.isSet(udp)) {
        if (!parsePort(parser.value(udp)))
            return refuse(QStringLiteral("--udp needs a port, not '%1'").arg(parser.value(udp)));
        v.udpPort = parser.value(udp);
    }
    if (parser.isSet(udpTo)) {
        if (!splitHostPort(parser.value(udpTo), v.udpRemoteHost, v.udpRemotePort))
            return refuse(
                QStringLiteral("--udp-to needs HOST:PORT, not '%1'").arg(parser.value(udpTo)));
        destinationGiven = true;
    }
    const QHash<QString, int> which{
        {QStringLiteral("all"), 0}, {QStringLiteral("ignore"), 1}, {QStringLiteral("selected"), 2}};
    if (parser.isSet(tcpToUdp)) {
        if (!which.contains(parser.value(tcpToUdp)))
            return refuse(QStringLiteral("--tcp-to-udp is all, selected or ignore, not '%1'")
                              .arg(parser.value(tcpToUdp)));
        v.inboundTcp = InboundTcp(which.value(parser.value(tcpToUdp)));
    }
    if (parser.isSet(udpToTcp)) {
        if (!which.contains(parser.value(udpToTcp)))
            return refuse(QStringLiteral("--udp-to-tcp is all, selected or ignore, not '%1'")
                              .arg(parser.value(udpToTcp)));
        v.inboundUdp = InboundUdp(which.value(parser.value(udpToTcp)));
    }
    if (parser.isSet(clientIO)) {
        v.noForwardToTcp = v.noForwardToUdp = false;
        for (const QString &item : parser.value(clientIO).split(QLatin1Char(','))) {
            if (item == QLatin1String("no-to-tcp"))
                v.noForwardToTcp = true;
            else if (item == QLatin1String("no-to-udp"))
                v.noForwardToUdp = true;
            else if (item != QLatin1String("none"))
                return refuse(
                    QStringLiteral("--client-io takes none, no-to-tcp, no-to-udp, not '%1'")
                        .arg(item));
        }
    }
    if (parser.isSet(stats)) {
        bool ok = false;
        config.statsSeconds = parser.value(stats).toInt(&ok);
        if (!ok || config.statsSeconds < 0)
            return refuse(QStringLiteral("--stats needs a number of seconds, not '%1'")
                              .arg(parser.value(stats)));
    }
    config.json = parser.isSet(json);
    if (parser.isSet(capture)) {
        config.capture = parser.value(capture);
        if (config.capture.isEmpty())
            return refuse(QStringLiteral("--capture needs a file name"));
    }
    if (parser.isSet(captureSize)) {
        bool ok = false;
        const qint64 mb = parser.value(captureSize).toLongLong(&ok);
        if (!ok || mb <= 0 || mb > (qint64(1) << 30))
            return refuse(QStringLiteral("--capture-size takes a number of megabytes, not '%1'")
                              .arg(parser.value(captureSize)));
        config.captureFileLimit = mb << 20;
    }
    if (!roleGiven)
        return refuse(QStringLiteral("--tcp-server, --tcp-client or --copy is needed"));
    if (!destinationGiven)
        return refuse(QStringLiteral("--udp-to is needed (or --copy)"));
    return {config, QString(), 0};
}
