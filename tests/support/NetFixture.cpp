/*
 * Starts a main window for network tests and drives it through its own controls. Edits, role and
 * the bind click go in through the widgets, and the state is read back from the button's caption
 * and the window's endpoints.
 */
#include "support/NetFixture.h"

#include "controls/Assign.h"
#include "controls/Captions.h"
#include "ui/unitMain.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

namespace Net {
quint16 freeTcpPort()
{
    QTcpServer s;
    s.listen(QHostAddress::AnyIPv4, 0);
    return s.serverPort();
}

quint16 freeUdpPort()
{
    // The socket closes on return, which frees the port for the window to bind; nothing reserves
    // it in between.
    QUdpSocket s;
    s.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return s.localPort();
}

bool udpPortFree(quint16 port)
{
    QUdpSocket probe;
    return probe.bind(QHostAddress::AnyIPv4, port, QAbstractSocket::DontShareAddress);
}
} // namespace Net

// Member order matters: env is declared before w, so the private folders are in place when the
// window starts.
NetWindow::NetWindow() : w(startWindow(alerts)), c(w->controls())
{
}

NetWindow::~NetWindow() = default;

void NetWindow::setEdits(const QString &remoteIP, const QString &port, const QString &udpPort,
                         const QString &udpRemoteIP, const QString &udpRemotePort)
{
    c.edtRemoteIP->setText(remoteIP);
    c.edtPort->setText(port);
    c.edtUDPPort->setText(udpPort);
    c.edtUDPRemoteIP->setText(udpRemoteIP);
    c.edtUDPRemotePort->setText(udpRemotePort);
}

void NetWindow::setRole(bool server)
{
    Assign::radio(server ? c.rbServer : c.rbClient, true);
}

void NetWindow::clickActivate()
{
    c.btnActivate->click();
}

bool NetWindow::bound() const
{
    return c.btnActivate->text() == Captions::kBound;
}

QUdpSocket *NetWindow::udp() const
{
    return w->endpoints().IdUDPServer;
}

QTcpSocket *NetWindow::tcpClient() const
{
    return w->endpoints().TCPClient;
}
