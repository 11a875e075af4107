#pragma once

#include <QString>
#include <array>

class QTcpSocket;

// One connected client of the server role.
struct ClientRecord {
    qint32 handle = 0; // socket descriptor; 0 while free
    QTcpSocket *connection = nullptr;
    QString hostName;
    QString address; // dotted IPv4
    bool inUse = false;

    QString entryText() const;
};

// The fixed table of connected clients with its high-water index.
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

private:
    std::array<ClientRecord, kRecords> m_records;
    int m_highWater = 0;
};
