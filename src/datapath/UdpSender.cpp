/*
 * Sends runs of datagrams to one IPv4 destination given as text. A send reuses the destination
 * parsed last unless the texts differ or a looked-up name has expired, binds the socket if needed,
 * then hands over the remaining datagrams until all are out or progress stops. The reported path
 * reads that same parsed state, so it follows the latest send.
 */
#include "datapath/UdpSender.h"

#include "bytes/PortText.h"
#include "platform/SocketCalls.h"

#include <QHostInfo>
#include <QUdpSocket>
#include <QVariant>

namespace {
constexpr int kSendBufferBytes = 4 * 1024 * 1024;
constexpr int kNameLookupMs = 10000;
constexpr int kFullBufferWaitMs = 50;
} // namespace

bool UdpSender::open()
{
    if (m_socket->state() == QAbstractSocket::BoundState)
        return true;
    if (!m_socket->bind(QHostAddress::AnyIPv4, 0))
        return false;
    // Both options need the native socket, which exists only once bind has succeeded.
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                              QVariant(kSendBufferBytes));
    // Qt allows broadcast on every UDP socket; this sender must not.
    SocketCalls::setBroadcast(m_socket->socketDescriptor(), false);
    return true;
}

void UdpSender::parse(const QString &host, const QString &portText)
{
    m_host = host;
    m_portText = portText;
    m_parsed = true;
    m_expiry = QDeadlineTimer(QDeadlineTimer::Forever);
    const auto port = parsePort(portText);
    // -1 marks an unusable port and makes send() return 0 before the socket is touched.
    m_port = port ? *port : -1;
    m_address.clear();
    if (!port || host.isEmpty())
        return;
    if (m_address.setAddress(host)) {
        if (m_address.protocol() != QAbstractSocket::IPv4Protocol)
            m_address.clear(); // the sender speaks IPv4
        return;
    }
    // Blocks the calling thread until the lookup ends; the first IPv4 result wins.
    for (const QHostAddress &a : QHostInfo::fromName(host).addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            m_address = a;
            break;
        }
    }
    // Only looked-up names expire, and a failed lookup is kept just as long; a literal address
    // stays until the texts change.
    m_expiry.setRemainingTime(kNameLookupMs);
}

Connection UdpSender::path() const
{
    return {{m_socket->localAddress().toIPv4Address(), m_socket->localPort()},
            {m_address.toIPv4Address(), quint16(m_port)}};
}

int UdpSender::send(const QString &host, const QString &portText, const QByteArrayView *payloads,
                    int count)
{
    if (!m_parsed || host != m_host || portText != m_portText || m_expiry.hasExpired())
        parse(host, portText);
    if (m_port < 0 || m_address.isNull() || !open())
        return 0;
    const qintptr fd = m_socket->socketDescriptor();
    const quint32 address = m_address.toIPv4Address();
    int sent = 0;
    bool waited = false;
    while (sent < count) {
        // With 5 datagrams, if 2 go out and the buffer fills, one wait follows and sending resumes
        // at the third. If that round sends 0 and is full again, the loop ends and returns 2.
        bool full = false;
        const int left = SocketCalls::sendDatagrams(fd, address, quint16(m_port), payloads + sent,
                                                    count - sent, &full);
        if (left > 0)
            waited = false;
        sent += left;
        // A full send buffer during a flood is not a failure: wait briefly for room,
        // once for each datagram.
        if (sent == count || !full || waited || !SocketCalls::waitWritable(fd, kFullBufferWaitMs))
            break;
        waited = true;
    }
    return sent;
}
