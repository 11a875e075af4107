#pragma once

#include "net/Traffic.h"

#include <QAbstractSocket>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpSocket> // complete, so that clientRead's argument has a meta type

class ClientList;
class ClientTable;
class QHostInfo;
class QTcpServer;

// The server role's accepted clients: entering them into the client table and the
// client list, forgetting them when they go or fail, and the commands of the list's
// popup menu.
//
// Hook for reading: the relay connects to clientRead(), which is emitted on readyRead
// of every accepted client that is in the table. (The client role's TCPClient is a
// plain QTcpSocket: the relay connects its readyRead itself.)
//
// Accepted sockets are children of TCPServer. A client is dropped by disconnecting
// its signals from this object, aborting it and deleting it later, so no handler of
// this class runs twice for one socket.
class ServerClients : public QObject {
    Q_OBJECT
public:
    // Connections opened and ended are told to `traffic`, when given.
    ServerClients(ClientTable &table, ClientList &list, QTcpServer *server,
                  Traffic *traffic = nullptr, QObject *parent = nullptr);

    // On QTcpServer::newConnection: enters every pending connection.
    void acceptPending();

    void TCPServerClientConnect(QTcpSocket *socket);
    void TCPServerClientDisconnect(QTcpSocket *socket);
    void TCPServerClientError(QTcpSocket *socket, QAbstractSocket::SocketError error);
    void miDisconnectClick();
    void miSelectConnectClick();

    // The entry text of an accepted client, as it was when the client was entered.
    static QString entryTextOf(const QTcpSocket *socket);

    // Unbind: stops listening and closes every accepted client without a disconnect
    // event for any of them. The caller empties the list and the table.
    void closeListener();

    // The accepted connections still open, in the order they were accepted.
    QList<Connection> openConnections() const;

signals:
    void clientRead(QTcpSocket *socket);

private slots:
    // A slot by name: the lookup then holds no copy of the slot, which the Qt we build
    // on leaks when this object is gone before a slow lookup ends.
    void hostLookedUp(const QHostInfo &info);

private:
    void drop(QTcpSocket *socket, Lifecycle ending);
    // Tells the end of an accepted connection, once.
    void ended(QTcpSocket *socket, Lifecycle ending);

    ClientTable &m_table;
    ClientList &m_list;
    QTcpServer *m_server;
    Traffic *m_traffic;
    // Qt forgets a closed socket's ends; the connection is told by the ends it had.
    QHash<const QTcpSocket *, Connection> m_open;
    QList<const QTcpSocket *> m_order;
};
