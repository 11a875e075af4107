#pragma once

#include "net/Traffic.h"

#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>

class QUdpSocket;

// The sender of outgoing datagrams: a socket of its own, bound on first use to a
// port the system chooses, with broadcast not enabled.
class UdpSender {
public:
    explicit UdpSender(QUdpSocket *socket) : m_socket(socket) {}

    // Datagrams in order to host:port, in as few system calls as the platform allows;
    // stops at the first that is not sent whole and returns how many were. None when
    // the port text is no port or the host cannot be resolved.
    int send(const QString &host, const QString &portText, const QByteArrayView *payloads,
             int count);
    // The path of the last datagrams sent: this socket's end and the destination.
    Connection path() const;

private:
    bool open();
    void parse(const QString &host, const QString &portText);

    QUdpSocket *m_socket;
    // The destination as last parsed: the relay reads the same two texts for every
    // datagram. A host name is looked up again only after a while.
    QString m_host;
    QString m_portText;
    QHostAddress m_address;
    int m_port = -1;
    QDeadlineTimer m_expiry{QDeadlineTimer::Forever};
    bool m_parsed = false;
};
