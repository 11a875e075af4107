#include "net/UdpListener.h"

#include <QSocketNotifier>
#include <QUdpSocket>
#include <QVariant>

namespace {
// Bursts wait in the kernel instead of being dropped while the window is busy.
// Linux caps the value at net.core.rmem_max.
constexpr int kReceiveBuffer = 8 * 1024 * 1024;
} // namespace

UdpListener::UdpListener(QUdpSocket *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
}

UdpListener::~UdpListener() = default;

bool UdpListener::open(const QHostAddress &address, quint16 port)
{
    if (!m_socket->bind(address, port, QAbstractSocket::DontShareAddress)) {
        m_socket->close();
        return false;
    }
    m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                              QVariant(kReceiveBuffer));
    // Sending to a broadcast address from this socket needs SO_BROADCAST.
    SocketCalls::setBroadcast(m_socket->socketDescriptor(), true);
    m_fd = m_socket->socketDescriptor();
    // Qt's own read notifier serves QUdpSocket's readers, which this listener is not;
    // Windows takes one read notifier per socket, so it gives way to ours.
    for (QSocketNotifier *own : m_socket->findChildren<QSocketNotifier *>())
        if (own->type() == QSocketNotifier::Read && own->socket() == m_fd)
            own->setEnabled(false);
    ++m_session;
    m_local = {m_socket->localAddress().toIPv4Address(), m_socket->localPort()};
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UdpListener::readable);
    return true;
}

void UdpListener::close()
{
    if (m_notifier) {
        ++m_session;
        // Closing may happen inside the notifier's own handler.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
        m_fd = -1;
        m_local = {};
    }
    m_socket->close();
}

int UdpListener::receive(SocketCalls::InDatagram *into, int count)
{
    return m_fd < 0 ? 0 : SocketCalls::receiveDatagrams(m_fd, into, count);
}

bool UdpListener::canHoldMore() const
{
    if (m_fd < 0)
        return false;
    const int fill = SocketCalls::receiveBufferFill(m_fd);
    return fill >= 0 && fill < 250;
}

void UdpListener::setAnnouncing(bool on)
{
    if (m_notifier)
        m_notifier->setEnabled(on);
}
