#include "support/Rig.h"

#include "datapath/RelayEngine.h"
#include "net/ClientTable.h"
#include "ui/RadioGroup.h"
#include "ui/StartTexts.h"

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
    udpPeer.bind(QHostAddress::LocalHost, 0);
    udpSource.bind(QHostAddress::LocalHost, 0);
    c.edtUDPRemoteIP->setText("127.0.0.1");
    c.edtUDPRemotePort->setText(QString::number(udpPeer.localPort()));
    server.listen(QHostAddress::LocalHost, 0);
}

void Rig::bind()
{
    window->endpoints().IdUDPServer->bind(QHostAddress::AnyIPv4, 0);
    c.btnActivate->setText(StartTexts::kBound);
}

QTcpSocket *Rig::addClient()
{
    auto *peer = new QTcpSocket(window.get());
    peer->connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!server.waitForNewConnection(5000) || !peer->waitForConnected(5000))
        qWarning("loopback connection failed");
    QTcpSocket *accepted = server.nextPendingConnection();
    accepted->setParent(window.get());
    ClientTable &table = window->clients();
    int index = 0;
    while (index <= table.highWater() && table.record(index).inUse)
        ++index;
    table.setHighWater(qMax(table.highWater(), index));
    ClientRecord &r = table.record(index);
    r.handle = qint32(accepted->socketDescriptor());
    r.connection = accepted;
    r.address = QHostAddress(accepted->peerAddress().toIPv4Address()).toString();
    r.inUse = true;
    c.lbTCPClient->addItem(r.entryText());
    QObject::connect(accepted, &QTcpSocket::readyRead, window.get(), [this, accepted] {
        window->relayEngine().TCPServerClientRead(accepted);
    });
    return peer;
}

QTcpSocket *Rig::connectAsClient()
{
    c.rbClient->click();
    window->endpoints().TCPClient->connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (!server.waitForNewConnection(5000))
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

int counter(const QLabel *label) { return label->text().toInt(); }
