#pragma once

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// The window's socket components. TCPServer owns the accepted client sockets;
// IdUDPClient is the sender of outgoing datagrams, distinct from the listener.
struct Endpoints {
    QTcpServer *TCPServer = nullptr;
    QTcpSocket *TCPClient = nullptr;
    QUdpSocket *IdUDPServer = nullptr;
    QUdpSocket *IdUDPClient = nullptr;
};
