#include "net/ClientTable.h"

QString ClientTable::entryText(qint32 handle, const QString &address)
{
    return QLatin1Char('(') + QString::number(handle) + QLatin1Char(')') + address;
}

QString ClientRecord::entryText() const { return ClientTable::entryText(handle, address); }

void ClientTable::Empty()
{
    m_highWater = 0;
    for (ClientRecord &r : m_records) {
        r.handle = 0;
        r.inUse = false;
    }
}
