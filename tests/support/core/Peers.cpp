/*
 * Adds up a peer's partial reads; the result can be shorter or longer than asked.
 */
#include "support/core/Peers.h"

#include <QTcpSocket>
#include <QTest>

QByteArray receivedFrom(QTcpSocket *peer, int bytes)
{
    QByteArray data;
    (void)QTest::qWaitFor([&] {
        data += peer->readAll();
        return data.size() >= bytes;
    });
    return data;
}
