#pragma once

#include <QByteArray>

class QTcpSocket;

// Waits until `bytes` bytes have come from `peer` (or the wait gives up); what came.
QByteArray receivedFrom(QTcpSocket *peer, int bytes);
