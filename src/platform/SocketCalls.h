#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// The few socket calls Qt does not offer, on a descriptor Qt owns or one of ours.
namespace SocketCalls {

// Whether datagrams to a broadcast address may leave the socket.
bool setBroadcast(qintptr fd, bool on);

// A datagram taken by receiveDatagrams(): `size` bytes of it are in `data`; `cut`
// when it was larger than `capacity` and the rest is lost. The sender's IPv4 address
// and port in host byte order, as sendDatagrams() takes them (0 for another family).
struct InDatagram {
    char *data = nullptr;
    qint64 capacity = 0;
    qint64 size = 0;
    bool cut = false;
    quint32 fromAddress = 0;
    quint16 fromPort = 0;
};

// Up to `count` waiting datagrams without waiting, in arrival order, in one call where
// the system has one (recvmmsg); how many were taken, 0 when none waits.
int receiveDatagrams(qintptr fd, InDatagram *datagrams, int count);

// Datagrams in order to an IPv4 address and port, without waiting, in as few calls
// as the system allows (sendmmsg). Stops at the first that does not leave whole and
// returns how many left before it; `wouldBlock` is set when that one met a full send
// buffer (it may be sent again), cleared when it failed for good.
int sendDatagrams(qintptr fd, quint32 ipv4, quint16 port, const QByteArrayView *datagrams,
                  int count, bool *wouldBlock);

// Bytes of a stream waiting to be read (0 at its end, after an error, or on failure).
qint64 bytesWaiting(qintptr fd);
// How full the socket's receive buffer is, in thousandths of its size (the system's
// own accounting, overhead included); -1 where the system does not say.
int receiveBufferFill(qintptr fd);
// Up to `size` bytes of a stream without waiting; -1 when none could be read.
qint64 receive(qintptr fd, char *buffer, qint64 size);

// Waits up to `ms` for room in the send buffer; false when there is none (or the
// system cannot wait).
bool waitWritable(qintptr fd, int ms);

// The IPv4 address (host order) this machine would send from to reach `remote`, as the
// routing table says; no packet is sent. 0 when there is no route.
quint32 sourceAddressToward(quint32 remote);

} // namespace SocketCalls
