/*
 * Wraps the platform's socket calls so that callers see one behaviour on Windows, Linux and other
 * POSIX systems. Datagrams go through batched calls on Linux and through a loop of single calls
 * elsewhere, with the same counts returned either way. Addresses and ports cross this interface in
 * host byte order and are swapped only here. The descriptor passed in stays the caller's and is
 * never closed; sourceAddressToward() alone opens a socket, and closes it itself. Calls
 * interrupted by a signal are repeated in the POSIX transfer functions.
 */
#include "platform/SocketCalls.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/sock_diag.h>
#endif

namespace SocketCalls {

namespace {

#ifdef Q_OS_LINUX
// Messages per sendmmsg/recvmmsg call; larger requests take more calls.
constexpr int kMessagesPerCall = 64;
#endif

#ifndef Q_OS_WIN
// Must be asked straight after the failed call, before anything else can change errno. POSIX lets
// the two codes differ, so both are tested.
bool wouldBlockError()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
#endif

sockaddr_in ipv4Address(quint32 ipv4, quint16 port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ipv4);
    return to;
}

// Our sockets are IPv4; anything else (an IPv6 socket's sender) leaves 0.
void setSender(InDatagram &d, const sockaddr_in &from)
{
    const bool ipv4 = from.sin_family == AF_INET;
    d.fromAddress = ipv4 ? ntohl(from.sin_addr.s_addr) : 0;
    d.fromPort = ipv4 ? ntohs(from.sin_port) : 0;
}

#ifndef Q_OS_LINUX
// One datagram; its size once it has left, -1 when it did not.
qint64 sendOne(qintptr fd, const sockaddr_in &to, QByteArrayView datagram, bool *wouldBlock)
{
#ifdef Q_OS_WIN
    const int sent = ::sendto(SOCKET(fd), datagram.data(), int(datagram.size()), 0,
                              reinterpret_cast<const sockaddr *>(&to), sizeof to);
    *wouldBlock = sent < 0 && ::WSAGetLastError() == WSAEWOULDBLOCK;
    return sent;
#else
    ssize_t sent;
    do {
        // A datagram cut off by a signal before it left is simply sent again; without the loop the
        // caller would take EINTR for a lasting failure.
        sent = ::sendto(int(fd), datagram.data(), size_t(datagram.size()), 0,
                        reinterpret_cast<const sockaddr *>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    *wouldBlock = sent < 0 && wouldBlockError();
    return sent;
#endif
}
#endif

} // namespace

bool setBroadcast(qintptr fd, bool on)
{
#ifdef Q_OS_WIN
    const BOOL value = on ? TRUE : FALSE;
    return ::setsockopt(SOCKET(fd), SOL_SOCKET, SO_BROADCAST,
                        reinterpret_cast<const char *>(&value), sizeof value) == 0;
#else
    const int value = on ? 1 : 0;
    return ::setsockopt(int(fd), SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
#endif
}

int receiveDatagrams(qintptr fd, InDatagram *datagrams, int count)
{
#ifdef Q_OS_LINUX
    int taken = 0;
    while (taken < count) {
        // A request for 100 is split into 64 and 36, which keeps the arrays below at a fixed size
        // on the stack.
        const int batch = std::min(count - taken, kMessagesPerCall);
        // Declared inside the loop so that every pass starts from zeroed headers; the previous
        // call has written lengths and flags into them.
        mmsghdr messages[kMessagesPerCall] = {};
        iovec parts[kMessagesPerCall];
        sockaddr_in senders[kMessagesPerCall];
        for (int i = 0; i < batch; ++i) {
            InDatagram &d = datagrams[taken + i];
            parts[i] = {d.data, size_t(d.capacity)};
            messages[i].msg_hdr.msg_name = &senders[i];
            // Room on the way in, the address's real length on the way out, so it is set for each
            // message.
            messages[i].msg_hdr.msg_namelen = sizeof senders[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        int got;
        do {
            got = ::recvmmsg(int(fd), messages, unsigned(batch), MSG_DONTWAIT, nullptr);
        } while (got < 0 && errno == EINTR);
        // An error and an empty queue both end the loop. Datagrams taken by earlier passes are
        // still counted, and nothing tells the caller which of the two it was.
        if (got <= 0)
            break;
        for (int i = 0; i < got; ++i) {
            InDatagram &d = datagrams[taken + i];
            d.size = messages[i].msg_len;
            d.cut = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
            setSender(d, senders[i]);
        }
        taken += got;
        // With 70 waiting and 100 asked for, the passes bring 64 and then 6; 6 is less than the 36
        // asked, so a third call is spared.
        if (got < batch)
            break; // nothing more waiting
    }
    return taken;
#else
    // One call per datagram; the descriptor is non-blocking, so none waiting ends it.
    int taken = 0;
    for (; taken < count; ++taken) {
        InDatagram &d = datagrams[taken];
        sockaddr_in from{};
#ifdef Q_OS_WIN
        int fromSize = sizeof from;
        const qint64 size = ::recvfrom(SOCKET(fd), d.data, int(d.capacity), 0,
                                       reinterpret_cast<sockaddr *>(&from), &fromSize);
        // Winsock reports an oversized datagram as an error although it has filled the buffer and
        // removed the datagram from the queue. Treating it as a plain failure would end the loop
        // and lose it without a trace.
        if (size < 0 && ::WSAGetLastError() == WSAEMSGSIZE) {
            d.size = d.capacity; // taken, but larger than the buffer
            d.cut = true;
            setSender(d, from);
            continue;
        }
#else
        socklen_t fromSize = sizeof from;
        qint64 size;
        do {
            size = ::recvfrom(int(fd), d.data, size_t(d.capacity), 0,
                              reinterpret_cast<sockaddr *>(&from), &fromSize);
        } while (size < 0 && errno == EINTR);
#endif
        if (size < 0)
            break;
        d.size = std::min(size, d.capacity);
        d.cut = size > d.capacity;
        setSender(d, from);
    }
    return taken;
#endif
}

int sendDatagrams(qintptr fd, quint32 ipv4, quint16 port, const QByteArrayView *datagrams,
                  int count, bool *wouldBlock)
{
    *wouldBlock = false;
    // One address serves every message, since all of them go to the same place. It must outlive
    // the calls below, which hold pointers to it.
    sockaddr_in to = ipv4Address(ipv4, port);
#ifdef Q_OS_LINUX
    int sent = 0;
    while (sent < count) {
        const int batch = std::min(count - sent, kMessagesPerCall);
        mmsghdr messages[kMessagesPerCall] = {};
        iovec parts[kMessagesPerCall];
        for (int i = 0; i < batch; ++i) {
            const QByteArrayView d = datagrams[sent + i];
            // iovec has no const form; sending only reads through the pointer, so the caller's
            // bytes stay unchanged.
            parts[i] = {const_cast<char *>(d.data()), size_t(d.size())};
            messages[i].msg_hdr.msg_name = &to;
            messages[i].msg_hdr.msg_namelen = sizeof to;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        int left;
        do {
            // No flag asks for a send without waiting, so that rests on the descriptor being
            // non-blocking already.
            left = ::sendmmsg(int(fd), messages, unsigned(batch), 0);
        } while (left < 0 && errno == EINTR);
        // A negative result means the first message of this batch failed. Those sent by earlier
        // batches are in the count returned, so the caller can go on from datagrams[sent].
        if (left < 0) {
            *wouldBlock = wouldBlockError();
            return sent;
        }
        // A datagram leaves whole or not at all; anything else is a failure here.
        for (int i = 0; i < left; ++i) {
            // The index is within the batch, so sent + i is the number that left whole before this
            // one.
            if (qint64(messages[i].msg_len) != datagrams[sent + i].size())
                return sent + i;
        }
        // Fewer than asked: the next one failed, and the system forgets why. Asking
        // again from there reports it.
        sent += left;
    }
    return sent;
#else
    for (int i = 0; i < count; ++i) {
        // A failure gives -1, which matches no size, while an empty datagram gives 0 and counts as
        // sent. wouldBlock keeps the answer for the last one tried.
        if (sendOne(fd, to, datagrams[i], wouldBlock) != datagrams[i].size())
            return i;
    }
    return count;
#endif
}

qint64 bytesWaiting(qintptr fd)
{
#ifdef Q_OS_WIN
    u_long waiting = 0;
    return ::ioctlsocket(SOCKET(fd), FIONREAD, &waiting) == 0 ? qint64(waiting) : 0;
#else
    int waiting = 0;
    return ::ioctl(int(fd), FIONREAD, &waiting) == 0 ? qint64(waiting) : 0;
#endif
}

int receiveBufferFill(qintptr fd)
{
#if defined(Q_OS_LINUX) && defined(SO_MEMINFO)
    quint32 info[SK_MEMINFO_VARS] = {};
    socklen_t size = sizeof info;
    // A kernel that fills in fewer entries than this build knows returns a smaller size, and the
    // answer is then -1. The zero check guards the division below.
    if (::getsockopt(int(fd), SOL_SOCKET, SO_MEMINFO, info, &size) != 0 || size < sizeof info ||
        info[SK_MEMINFO_RCVBUF] == 0)
        return -1;
    // Widened to 64 bits before multiplying, since 32 bits would overflow from about 4.3 million
    // bytes. 53248 bytes held in a buffer of 212992 give 250.
    return int(qint64(info[SK_MEMINFO_RMEM_ALLOC]) * 1000 / info[SK_MEMINFO_RCVBUF]);
#else
    Q_UNUSED(fd);
    return -1;
#endif
}

qint64 receive(qintptr fd, char *buffer, qint64 size)
{
#ifdef Q_OS_WIN
    // A result of 0 means the other side has closed the stream. No flag prevents waiting here, so
    // the descriptor must be non-blocking.
    return ::recv(SOCKET(fd), buffer, int(size), 0);
#else
    ssize_t got;
    do {
        // MSG_DONTWAIT applies to this one call, whatever mode the descriptor is in. As on
        // Windows, 0 means the end of the stream.
        got = ::recv(int(fd), buffer, size_t(size), MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got;
#endif
}

bool waitWritable(qintptr fd, int ms)
{
#ifdef Q_OS_WIN
    WSAPOLLFD p{SOCKET(fd), POLLOUT, 0};
    return ::WSAPoll(&p, 1, ms) > 0;
#else
    pollfd p{int(fd), POLLOUT, 0};
    // The limit is in milliseconds: 0 looks once and returns, and a negative value would wait
    // without end.
    return ::poll(&p, 1, ms) > 0;
#endif
}

quint32 sourceAddressToward(quint32 remote)
{
#ifdef Q_OS_WIN
    // As below; Qt's network module has started Winsock in this process.
    const SOCKET fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd == INVALID_SOCKET)
        return 0;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(remote);
    quint32 source = 0;
    sockaddr_in from = {};
    int length = sizeof from;
    // Connecting makes the system choose a local address, which getsockname() then reads back. If
    // either call fails, source stays 0.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&from), &length) == 0)
        source = ntohl(from.sin_addr.s_addr);
    ::closesocket(fd);
    return source;
#else
    // Connecting a datagram socket only looks up the route.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    to.sin_addr.s_addr = htonl(remote);
    quint32 source = 0;
    sockaddr_in from = {};
    socklen_t length = sizeof from;
    // Until the socket is connected its local address is unset, so getsockname() has to come
    // second. Any failure leaves source at 0, and the socket is closed on both outcomes.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&from), &length) == 0)
        source = ntohl(from.sin_addr.s_addr);
    ::close(fd);
    return source;
#endif
}

} // namespace SocketCalls
