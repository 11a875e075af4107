/*
 * Sorts the addresses into two lists and joins them, so each group keeps the order in which Qt
 * reported it.
 */
#include "platform/LocalAddresses.h"

#include <QNetworkInterface>

QStringList localIPv4Addresses()
{
    QStringList addresses;
    QStringList loopback;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        (address.isLoopback() ? loopback : addresses).append(address.toString());
    }
    return addresses + loopback;
}
