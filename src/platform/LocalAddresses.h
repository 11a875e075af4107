#pragma once

#include <QStringList>

// Every IPv4 address of the host's interfaces in dotted form, loopback last.
QStringList localIPv4Addresses();
