#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>

class QUdpSocket;

// The sender of outgoing datagrams: a socket of its own, bound on first use to a
// port the system chooses, with broadcast not enabled.
class UdpSender {
public:
    explicit UdpSender(QUdpSocket *socket) : m_socket(socket) {}

    // One datagram to host:port; false when the port text is no port, the host
    // cannot be resolved, or the datagram was not sent whole.
    bool send(const QString &host, const QString &portText, const QByteArray &payload);

private:
    bool open();
    QHostAddress resolve(const QString &host);

    QUdpSocket *m_socket;
    // A host name is looked up again only after a while, not for every datagram.
    QString m_cachedName;
    QHostAddress m_cachedAddress;
    QDeadlineTimer m_cacheExpiry;
};
