#pragma once

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// Which TCP endpoint is in use: the listener with its accepted clients, or the one
// connection to a remote server.
enum class Role { Server, Client };

// The window's socket components. TCPServer owns the accepted client sockets;
// IdUDPClient is the sender of outgoing datagrams, distinct from the listener.
struct Endpoints {
    QTcpServer *TCPServer = nullptr;
    QTcpSocket *TCPClient = nullptr;
    QUdpSocket *IdUDPServer = nullptr;
    QUdpSocket *IdUDPClient = nullptr;
};
