/*
 * Turns the bridge's command line into either a configuration to run or a text with an exit code.
 * One flag table feeds both the parser and the help text, so the two list the same flags. The
 * settings are built up in layers on a single BridgeSettings: the built-in UDP port, then the
 * stored values of a copy if one is asked for, then the individual flags, and this order is what
 * lets a flag override a stored value. The first thing found wrong ends the reading with a
 * refusal, and whether a role and a destination were given is checked only once every flag has
 * been read.
 */
#include "app/BridgeConfig.h"

#include "app/CommandLine.h"
#include "bytes/PortText.h"
#include "settings/SettingsStore.h"

#include <QCommandLineParser>
#include <QHash>
#include <QHostAddress>

namespace {

const char kIntro[] =
    "Usage: larkspan-bridge [option ...]\n"
    "Relays between a TCP device and a UDP device with no window, as Larkspan's window\n"
    "does: TCP data leaves as datagrams of at most 8192 bytes, datagrams go to the TCP\n"
    "side. Each message the window would show is one line on standard error; counters\n"
    "go to standard output.\n"
    "\n";

#ifdef Q_OS_WIN
const char kEnd[] =
    "\n"
    "Ctrl+C and Ctrl+Break close every socket, print the final counters and exit 0.\n"
    "A bind that fails exits 1, and so does a session that ends (the client role's\n"
    "server gone). A refused command line exits 2.\n";
#else
const char kEnd[] =
    "\n"
    "SIGUSR1 prints the counters now; SIGTERM and SIGINT close every socket, print the\n"
    "final counters and exit 0. A bind that fails exits 1, and so does a session that\n"
    "ends (the client role's server gone). A refused command line exits 2.\n";
#endif

// Every flag the bridge takes; readBridgeCommand() reads them by name. A new flag is
// a row here, its reading below, and its entry in larkspan-bridge.1.
const QList<CommandFlag> &flags()
{
    // Built on the first call and kept. Rows without names are headings or notes for the help text
    // and are skipped when the parser is filled. The capture flags are spliced in here so that
    // they are parsed and listed like the others, though their values are read by
    // readCaptureFlag().
    static const QList<CommandFlag> table =
        QList<CommandFlag>{
            {{}, {}, "Where to bind (flags override what --copy gives):"},
            {{"copy"}, "N", "the settings that copy N of the window stored"},
            {{"tcp-server"}, "PORT", "the TCP server role, listening on PORT"},
            {{"tcp-client"}, "HOST:PORT", "the TCP client role, connecting to HOST:PORT"},
            {{"udp"}, "PORT", "the UDP port datagrams arrive on (default 10000)"},
            {{"udp-to"}, "HOST:PORT", "where datagrams are sent"},
            {{"listen"},
             "ADDRESS",
             "the IPv4 address the TCP server and the UDP port\n"
             "listen on (default: every address)"},
            {{}, {}, "Forwarding in the server role:"},
            {{"tcp-to-udp"}, "all|selected|ignore", "data from the clients to UDP (default all)"},
            {{"udp-to-tcp"}, "all|selected|ignore", "datagrams to the clients (default all)"},
            {{}, {}, "     selected: the first client listed"},
            {{}, {}, "Forwarding in the client role:"},
            {{"client-io"},
             "none|no-to-tcp|no-to-udp|no-to-tcp,no-to-udp",
             "directions not forwarded (default none)"},
            {{}, {}, "Reports:"},
            {{"stats"},
             "SECONDS",
             "counters every SECONDS (default 10; 0: only on SIGUSR1\nand at the end)"},
            {{"json"}, {}, "counters as one JSON object a line"},
        } +
        captureFlags() +
        QList<CommandFlag>{
            {{"h", "help"}, {}, "show this help and exit"},
            {{"v", "version"}, {}, "show the version and exit"},
        };
    return table;
}

BridgeCommand refuse(const QString &why)
{
    return {std::nullopt, refusalLine(QStringLiteral("larkspan-bridge"), why), 2};
}

// "HOST:PORT" with a host and a port.
bool splitHostPort(const QString &text, QString &host, QString &port)
{
    // The last colon separates the port, so a host that holds colons itself stays whole:
    // "::1:9000" gives "::1" and "9000". The test below refuses a missing colon (-1) and an empty
    // host (0) alike.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || !parsePort(text.mid(colon + 1)))
        return false;
    // Written only after the port has passed, so a refused text leaves the caller's host and port
    // as they were.
    host = text.left(colon);
    port = text.mid(colon + 1);
    return true;
}

// The window's stored values by their stored names, kept as the role and options.
class StoredValues : public SettingsValues {
public:
    // Keeps a reference, not a copy: values shown later go straight into the caller's settings,
    // which must outlive this object.
    explicit StoredValues(BridgeSettings &values) : m_values(values) {}
    SettingsValue current(const QString &name) const override { return m_shown.value(name); }
    void show(const QString &name, const SettingsValue &value) override
    {
        // Recorded whatever the name, so current() also answers for values that none of the
        // branches below use.
        m_shown.insert(name, value);
        // The three readers are lambdas so that the type is asked for only once the name has
        // matched: std::get throws when the value holds another type, and calling all three up
        // front would fail for every value.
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
    BridgeSettings &m_values;
    QHash<QString, SettingsValue> m_shown;
};

} // namespace

BridgeCommand readBridgeCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    // A row whose value name is empty becomes a plain switch; the others need a value after them.
    for (const CommandFlag &flag : flags())
        if (!flag.names.isEmpty())
            parser.addOption(QCommandLineOption(flag.names, flag.help, flag.value));
    // parse() takes the first entry for the program name and skips it, so one is put in front;
    // without it the first real argument would be lost. Unlike process(), it returns an error
    // instead of printing it and exiting, which lets the refusal take the common form.
    if (!parser.parse(QStringList{QStringLiteral("larkspan-bridge")} + arguments))
        return refuse(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unknown argument '%1'").arg(parser.positionalArguments()[0]));
    const auto isSet = [&parser](const QString &name) { return parser.isSet(name); };
    // For a flag given more than once Qt returns the last value, so "--udp 9000 --udp 9001" means
    // 9001.
    const auto value = [&parser](const QString &name) { return parser.value(name); };
    // Help and version are answered before any value is looked at, so they work beside a wrong
    // port or a missing role, but not beside an unknown flag, which has already been refused.
    if (isSet("help"))
        return {std::nullopt,
                QString::fromUtf8(kIntro) + flagHelp(flags()) + QString::fromUtf8(kEnd), 0};
    if (isSet("version"))
        return {std::nullopt, QStringLiteral("larkspan-bridge %1\n").arg(LARKSPAN_VERSION), 0};

    BridgeConfig config;
    // An alias into config, so everything written through v is part of what is returned.
    BridgeSettings &v = config.values;
    // Set before the copy is read, so that both a stored port and --udp can replace it.
    v.udpPort = QStringLiteral("10000");
    bool roleGiven = false;
    bool destinationGiven = false;
    // Has to come before the other flags are read, or the stored values would overwrite them. Copy
    // 0 is accepted; a negative number, or one that does not fit an int, is refused.
    if (isSet("copy")) {
        bool ok = false;
        const int n = value("copy").toInt(&ok);
        if (!ok || n < 0)
            return refuse(
                QStringLiteral("--copy needs a copy number, not '%1'").arg(value("copy")));
        StoredValues stored(v);
        SettingsStore store(stored);
        if (!store.PeekBindingAndIO(n))
            return refuse(QStringLiteral("copy %1 has no readable stored settings").arg(n));
        // A copy that was read counts as giving both, so --copy alone passes the two checks at the
        // end.
        roleGiven = destinationGiven = true;
    }
    // Tested before either is read, as otherwise the client flag would silently win.
    if (isSet("tcp-server") && isSet("tcp-client"))
        return refuse(QStringLiteral("--tcp-server and --tcp-client exclude each other"));
    if (isSet("tcp-server")) {
        if (!parsePort(value("tcp-server")))
            return refuse(
                QStringLiteral("--tcp-server needs a port, not '%1'").arg(value("tcp-server")));
        v.role = Role::Server;
        v.tcpPort = value("tcp-server");
        roleGiven = true;
    }
    if (isSet("tcp-client")) {
        if (!splitHostPort(value("tcp-client"), v.remoteHost, v.tcpPort))
            return refuse(
                QStringLiteral("--tcp-client needs HOST:PORT, not '%1'").arg(value("tcp-client")));
        v.role = Role::Client;
        roleGiven = true;
    }
    if (isSet("udp")) {
        if (!parsePort(value("udp")))
            return refuse(QStringLiteral("--udp needs a port, not '%1'").arg(value("udp")));
        v.udpPort = value("udp");
    }
    if (isSet("udp-to")) {
        if (!splitHostPort(value("udp-to"), v.udpRemoteHost, v.udpRemotePort))
            return refuse(
                QStringLiteral("--udp-to needs HOST:PORT, not '%1'").arg(value("udp-to")));
        destinationGiven = true;
    }
    // The numbers are cast straight to InboundTcp and InboundUdp below, so they must stay in step
    // with those enums; "selected" becomes 2 although the help lists it second. Words are looked
    // up with contains() first because value() gives 0 for an unknown word, which would pass for
    // "all".
    const QHash<QString, int> which{
        {QStringLiteral("all"), 0}, {QStringLiteral("ignore"), 1}, {QStringLiteral("selected"), 2}};
    if (isSet("tcp-to-udp")) {
        if (!which.contains(value("tcp-to-udp")))
            return refuse(QStringLiteral("--tcp-to-udp is all, selected or ignore, not '%1'")
                              .arg(value("tcp-to-udp")));
        v.inboundTcp = InboundTcp(which.value(value("tcp-to-udp")));
    }
    if (isSet("udp-to-tcp")) {
        if (!which.contains(value("udp-to-tcp")))
            return refuse(QStringLiteral("--udp-to-tcp is all, selected or ignore, not '%1'")
                              .arg(value("udp-to-tcp")));
        v.inboundUdp = InboundUdp(which.value(value("udp-to-tcp")));
    }
    if (isSet("client-io")) {
        // The flag replaces both stored directions instead of adding to them: with a copy that
        // blocks the way to TCP, "--client-io no-to-udp" leaves only the way to UDP blocked.
        // "none" sets nothing, so it is harmless beside another word, while an empty item, as
        // after a trailing comma, is refused.
        v.noForwardToTcp = v.noForwardToUdp = false;
        for (const QString &item : value("client-io").split(QLatin1Char(','))) {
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
    if (isSet("stats")) {
        bool ok = false;
        config.statsSeconds = value("stats").toInt(&ok);
        if (!ok || config.statsSeconds < 0)
            return refuse(
                QStringLiteral("--stats needs a number of seconds, not '%1'").arg(value("stats")));
    }
    config.json = isSet("json");
    // Read in table order, not in the order typed. Each row must have a name, as the first one is
    // taken without a check.
    for (const CommandFlag &flag : captureFlags()) {
        const QString word = flag.names.first();
        if (!isSet(word))
            continue;
        // Each call gets the same capture name and file options, so the flags build up one result
        // between them.
        const CaptureFlagRead read =
            readCaptureFlag(word, value(word), config.capture, config.captureFiles);
        if (!read.wrong.isEmpty())
            return refuse(read.wrong);
    }
    if (isSet("listen")) {
        // The core's traffic and captures hold IPv4 ends only.
        const QHostAddress address(value("listen"));
        // A host name or an empty text gives a null address, which fails the protocol test.
        // Comparing with the address written back refuses spellings that Qt can read but would
        // write differently.
        if (address.protocol() != QAbstractSocket::IPv4Protocol ||
            address.toString() != value("listen"))
            return refuse(QStringLiteral("--listen takes an IPv4 address such as 192.168.1.5, "
                                         "not '%1'")
                              .arg(value("listen")));
        v.listenAddress = address;
    }
    // Left until last, so a wrong value is reported before a missing flag. With neither role nor
    // destination given, the role is the one named.
    if (!roleGiven)
        return refuse(QStringLiteral("--tcp-server, --tcp-client or --copy is needed"));
    if (!destinationGiven)
        return refuse(QStringLiteral("--udp-to is needed (or --copy)"));
    return {config, QString(), 0};
}
