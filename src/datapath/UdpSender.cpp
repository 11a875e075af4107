#include "datapath/UdpSender.h"

#include "net/PortText.h"

#include <QHostInfo>
#include <QUdpSocket>
#include <QVariant>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {
constexpr int kSendBufferBytes = 4 * 1024 * 1024;
constexpr int kNameCacheMs = 10000;
constexpr int kFullBufferWaitMs = 50;
} // namespace

bool UdpSender::open()
{
    if (m_socket->state() == QAbstractSocket::BoundState)
        return true;
    if (!m_socket->bind(QHostAddress::AnyIPv4, 0))
        return false;
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, QVariant(kSendBufferBytes));
    // Qt allows broadcast on every UDP socket; this sender must not.
    const int off = 0;
    ::setsockopt(m_socket->socketDescriptor(), SOL_SOCKET, SO_BROADCAST,
                 reinterpret_cast<const char *>(&off), sizeof off);
    return true;
}

QHostAddress UdpSender::resolve(const QString &host)
{
    QHostAddress literal;
    if (literal.setAddress(host))
        return literal.protocol() == QAbstractSocket::IPv4Protocol ? literal : QHostAddress();
    if (host.isEmpty())
        return {};
    if (host == m_cachedName && !m_cacheExpiry.hasExpired())
        return m_cachedAddress;
    QHostAddress found;
    for (const QHostAddress &a : QHostInfo::fromName(host).addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            found = a;
            break;
        }
    }
    m_cachedName = host;
    m_cachedAddress = found;
    m_cacheExpiry.setRemainingTime(kNameCacheMs);
    return found;
}

bool UdpSender::send(const QString &host, const QString &portText, const QByteArray &payload)
{
    const auto port = parsePort(portText);
    if (!port)
        return false;
    const QHostAddress address = resolve(host);
    if (address.isNull() || !open())
        return false;
    qint64 sent = m_socket->writeDatagram(payload, address, *port);
#ifndef Q_OS_WIN
    // A full send buffer during a flood is not a failure: wait briefly for room.
    if (sent < 0 && m_socket->error() == QAbstractSocket::TemporaryError) {
        pollfd fd{int(m_socket->socketDescriptor()), POLLOUT, 0};
        if (::poll(&fd, 1, kFullBufferWaitMs) > 0)
            sent = m_socket->writeDatagram(payload, address, *port);
    }
#endif
    return sent == payload.size();
}
