/*
 * Builds the entry texts and searches the records for them up to the high-water index; texts are
 * composed afresh on each comparison, so none can go stale.
 */
#include "net/ClientTable.h"

QString ClientTable::entryText(qint32 handle, const QString &address)
{
    return QLatin1Char('(') + QString::number(handle) + QLatin1Char(')') + address;
}

QString ClientRecord::entryText() const
{
    return ClientTable::entryText(handle, address);
}

void ClientTable::Empty()
{
    m_highWater = 0;
    for (ClientRecord &r : m_records)
        r.release();
}

int ClientTable::find(const QString &text) const
{
    for (int i = 0; i <= m_highWater && i < kRecords; ++i) {
        if (m_records[i].entryText() == text)
            return i;
    }
    return -1;
}

int ClientTable::firstFree() const
{
    for (int i = 0; i <= m_highWater && i < kRecords; ++i) {
        if (!m_records[i].inUse)
            return i;
    }
    // No gap up to the mark; room may remain above it.
    return -1;
}
