/*
 * Runs a started window against real loopback sockets. The constructor opens the peers and aims
 * the window's UDP destination at one of them; bind() then fills in the remaining edits and clicks
 * the button, after which clients can join and data can flow both ways. A bind or connection that
 * fails only logs a warning, and the test goes on.
 */
#include "support/Rig.h"

#include "controls/Captions.h"
#include "controls/RadioGroup.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

Rig::Rig() : window(startWindow(alerts)), c(window->controls())
{
    // Port 0 lets the system choose, so the number for the edit is known only after this bind.
    udpPeer.bind(QHostAddress::LocalHost, 0);
    udpSource.bind(QHostAddress::LocalHost, 0);
    c.edtUDPRemoteIP->setText("127.0.0.1");
    c.edtUDPRemotePort->setText(QString::number(udpPeer.localPort()));
    server.listen(QHostAddress::LocalHost, 0);
}

void Rig::bind(const QString &remoteHost, int remotePort)
{
    // Ports the system picks: TCP 0 listens on a free port; UDP takes a free one.
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    const quint16 udpPort = probe.localPort();
    // The probe must let go of the port before the window binds it.
    probe.close();
    // The default -1 means the port of our own server; an explicit 5000 stays 5000. The server
    // role ignores both and uses "0".
    const int port = remotePort >= 0 ? remotePort : server.serverPort();
    c.edtPort->setText(c.rbServer->isChecked() ? "0" : QString::number(port));
    c.edtRemoteIP->setText(remoteHost);
    c.edtUDPPort->setText(QString::number(udpPort));
    c.btnActivate->click();
    if (c.btnActivate->text() != Captions::kBound)
        qWarning("bind failed: %s", qPrintable(alerts.texts().join('|')));
}

QTcpSocket *Rig::addClient()
{
    auto *peer = new QTcpSocket(window.get());
    // Taken before connecting, so the wait below can tell the new entry from those already listed.
    const int before = c.lbTCPClient->count();
    peer->connectToHost(QHostAddress::LocalHost, window->endpoints().TCPServer->serverPort());
    if (!QTest::qWaitFor([&] { return c.lbTCPClient->count() == before + 1; }))
        qWarning("the window never listed its client");
    return peer;
}

QTcpSocket *Rig::connectAsClient()
{
    if (c.btnActivate->text() == Captions::kBound)
        c.btnActivate->click(); // the role changes only while unbound
    c.rbClient->click();
    bind();
    if (!QTest::qWaitFor([this] { return server.hasPendingConnections(); }))
        qWarning("no connection from the window");
    QTcpSocket *accepted = server.nextPendingConnection();
    if (!QTest::qWaitFor([this] {
            return window->endpoints().TCPClient->state() == QAbstractSocket::ConnectedState;
        }))
        qWarning("the window never saw its connection");
    return accepted;
}

QByteArray Rig::datagram()
{
    if (!QTest::qWaitFor([this] { return udpPeer.hasPendingDatagrams(); }))
        return "<none>";
    return udpPeer.receiveDatagram().data();
}

void Rig::sendDatagram(const QByteArray &data)
{
    udpSource.writeDatagram(data, QHostAddress::LocalHost,
                            window->endpoints().IdUDPServer->localPort());
}

void Rig::send(const QString &text, int option, bool hex)
{
    c.mmSendData->setPlainText(text);
    c.cbSendHex->setChecked(hex);
    c.rgSendOption->setItemIndex(option);
    c.btnSendData->click();
}

QByteArray Rig::received(QTcpSocket *peer, int bytes)
{
    QByteArray data;
    (void)QTest::qWaitFor([&] {
        // Bytes may come in pieces: waiting for 5, a first read of 3 keeps waiting and a further 2
        // ends it. On a timeout the shorter data is returned.
        data += peer->readAll();
        return data.size() >= bytes;
    });
    return data;
}

bool Rig::quiet(QAbstractSocket *peer)
{
    QTest::qWait(50);
    auto *udp = qobject_cast<QUdpSocket *>(peer);
    return peer->bytesAvailable() == 0 && !(udp && udp->hasPendingDatagrams());
}

int counter(const CounterLabel *label)
{
    return int(label->value());
}
