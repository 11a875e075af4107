/*
 * Runs one Bridge without a window and prints its counters as lines on standard output. The
 * service hands itself to the bridge as its view, so the outcome of a bind and the end of a
 * session arrive through the Show...State() callbacks, which keep m_bound current. start() and
 * stop() bracket the session, and a timer calls report() between them.
 */
#include "app/BridgeService.h"

#include "datapath/Bridge.h"
#include "net/Binding.h"
#include "net/ListedClients.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

BridgeService::BridgeService(const BridgeConfig &config, Alerts &alerts, QObject *parent)
    : QObject(parent), m_config(config)
{
    Bridge::Host host;
    host.view = this;
    host.alerts = &alerts;
    m_bridge = std::make_unique<Bridge>(host);
    m_bridge->setSettings(config.values);
    connect(&m_stats, &QTimer::timeout, this, [this] { report(); });
}

BridgeService::~BridgeService()
{
    // Destroyed here, not with the members: those go in reverse order, so the timer and the flags
    // would be gone while the bridge still held a pointer to this view.
    m_bridge.reset();
}

bool BridgeService::start()
{
    // Its first file opens with the bind, its last closes whole with the unbind.
    if (!m_config.capture.isEmpty())
        m_bridge->startCapture(m_config.capture, m_config.captureFiles);
    m_bridge->binding().bind();
    // Set by ShowBoundState() during bind(), which is how success is told.
    if (!m_bound)
        return false;
    if (m_config.statsSeconds > 0)
        m_stats.start(m_config.statsSeconds * 1000);
    return true;
}

void BridgeService::stop()
{
    // Must precede unbind(), or ShowUnboundState() would take the requested end for a lost session
    // and emit ended().
    m_stopping = true;
    m_stats.stop();
    if (m_bound)
        m_bridge->binding().unbind();
    report(true);
}

void BridgeService::ShowUnboundState()
{
    // Remembered first, so a bind that never succeeded does not emit ended().
    const bool wasBound = m_bound;
    m_bound = false;
    if (wasBound && !m_stopping)
        emit ended();
}

QString BridgeService::status() const
{
    const BridgeSettings &v = m_bridge->settings();
    const QString listen = v.listenAddress.toString();
    const QString tcp = v.role == Role::Server
                            ? QStringLiteral("TCP server on %1:%2").arg(listen, v.tcpPort)
                            : QStringLiteral("TCP client of %1:%2").arg(v.remoteHost, v.tcpPort);
    // One arg() call fills all places in a single pass, so a percent sign in a host name is not
    // taken for a placeholder.
    return QStringLiteral("%1, UDP on %2:%3 to %4:%5")
        .arg(tcp, listen, v.udpPort, v.udpRemoteHost, v.udpRemotePort);
}

void BridgeService::report(bool last)
{
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    const Counters &counts = m_bridge->counters();
    const qint64 tcpIn = counts.value(Counter::TcpIn);
    const qint64 tcpOut = counts.value(Counter::TcpOut);
    const qint64 udpIn = counts.value(Counter::UdpIn);
    const qint64 udpOut = counts.value(Counter::UdpOut);
    QByteArray line;
    if (m_config.json) {
        const QJsonObject o{{"time", time},      {"tcp_in", tcpIn},
                            {"tcp_out", tcpOut}, {"udp_in", udpIn},
                            {"udp_out", udpOut}, {"clients", m_bridge->clientList().count()},
                            {"final", last}};
        line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    } else {
        line = QStringLiteral("%1 tcp-in %2 tcp-out %3 udp-in %4 udp-out %5 clients %6%7")
                   .arg(time)
                   .arg(tcpIn)
                   .arg(tcpOut)
                   .arg(udpIn)
                   .arg(udpOut)
                   .arg(m_bridge->clientList().count())
                   .arg(last ? QStringLiteral(" final") : QString())
                   .toUtf8();
    }
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Output to a pipe or file is buffered in blocks; flushing lets a reader see each line at
    // once.
    std::fflush(stdout);
}
