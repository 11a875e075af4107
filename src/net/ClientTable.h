#pragma once

#include "net/Traffic.h"

#include <QString>
#include <array>

class QTcpSocket;

// One connected client of the server role.
struct ClientRecord {
    qint32 handle = 0;                // socket descriptor; 0 while free
    QTcpSocket *connection = nullptr; // valid only while inUse
    Connection path;                  // its two ends, as accepted: told with every write
    QString hostName;                 // from a reverse lookup that completes later; empty when none
    QString address;                  // dotted IPv4
    bool inUse = false;
    int lookupId = -1; // the pending reverse lookup, to fill hostName of this client only

    QString entryText() const;
    // Free for the next client: handle 0, not in use.
    void release()
    {
        handle = 0;
        inUse = false;
    }
};

// The fixed table of connected clients with its high-water index.
//
// For the outlet and the relay: walk the connected clients with forEachConnected()
// and find the selected client of lbTCPClient with find(entry text). Both walk the
// records 0 .. highWater() and re-read each record as they go, so a client that a
// failed write removes on the way is skipped, not touched.
class ClientTable {
public:
    static constexpr int kRecords = 51;

    // The list text by which a client is shown and found again: "(" handle ")" address.
    static QString entryText(qint32 handle, const QString &address);

    // High-water index 0; every record free (handle 0, not in use).
    void Empty();

    int highWater() const { return m_highWater; }
    void setHighWater(int index) { m_highWater = index; }
    ClientRecord &record(int index) { return m_records[index]; }
    const ClientRecord &record(int index) const { return m_records[index]; }

    // Index of the first record up to the high-water index with this entry text, or -1.
    // Free records have handle 0, so their texts match no listed client.
    int find(const QString &entryText) const;
    // Index of the first free record up to the high-water index, or -1.
    int firstFree() const;

    // Calls visit(record) for each record in use, 0 .. highWater(), in index order,
    // until visit returns false.
    template <typename Visit> void forEachConnected(Visit &&visit)
    {
        for (int i = 0; i <= m_highWater && i < kRecords; ++i) {
            if (m_records[i].inUse && !visit(m_records[i]))
                return;
        }
    }

private:
    std::array<ClientRecord, kRecords> m_records;
    int m_highWater = 0;
};
