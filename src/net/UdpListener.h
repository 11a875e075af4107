#pragma once

#include "net/Traffic.h"
#include "platform/SocketCalls.h"

#include <QObject>

class QHostAddress;
class QSocketNotifier;
class QUdpSocket;

// The UDP endpoint that takes datagrams (IdUDPServer): opened and closed by binding,
// read by the relay, owned by neither.
//
// QUdpSocket stops announcing datagrams for good once a notification has gone
// unread, which a reader that yields or waits on a box must do; so the socket is read
// through a notifier of this class, in place of QUdpSocket's own.
class UdpListener : public QObject {
    Q_OBJECT
public:
    explicit UdpListener(QUdpSocket *socket, QObject *parent = nullptr);
    ~UdpListener() override;

    // Binds the port on `address`, not shared: a port that another socket holds fails.
    bool open(const QHostAddress &address, quint16 port);
    // Safe inside a reader of this listener: it finds session() changed.
    void close();
    bool isOpen() const { return m_notifier != nullptr; }
    // Changes at every open and close, so a reader that waited on a box can tell that
    // what it was reading is gone.
    quint64 session() const { return m_session; }

    // Up to `count` waiting datagrams with their senders, without waiting; 0 when none
    // waits or the listener is closed.
    int receive(SocketCalls::InDatagram *into, int count);
    // Whether datagrams may be left waiting a little longer: the system's buffer is
    // less than a quarter full. False where the system does not tell.
    bool canHoldMore() const;
    // A reader stops the announcements while it reads, and restarts them after.
    void setAnnouncing(bool on);
    // This end: the bound address and port.
    Address4 local() const { return m_local; }

signals:
    // Datagrams are waiting.
    void readable();

private:
    QUdpSocket *m_socket;
    QSocketNotifier *m_notifier = nullptr;
    qintptr m_fd = -1;
    quint64 m_session = 0;
    Address4 m_local;
};
