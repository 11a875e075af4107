#pragma once

// The reference ceiling of the relay benchmark: the same bridge as the window's as a
// plain single-threaded loop (epoll, non-blocking sockets) with the window's socket
// options: what the kernel and the copies cost, without a toolkit or a screen.
//
//   TCP 127.0.0.1:tcpPort, one client, Nagle off   -> UDP to 127.0.0.1:destPort,
//       each read of at most 8192 bytes one datagram (send buffer 4 MiB)
//   UDP 127.0.0.1:udpPort (receive buffer 8 MiB)    -> the TCP client, nothing dropped:
//       what the client does not take yet waits for EPOLLOUT
//
// Batched, the datagrams of one read turn (up to 256, as the window reads them) go to
// the client in one write instead of one write each.
//
// It prints READY once listening and stops when its stdin closes; then it prints
// its counters as the window's bridge does.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace ceiling {

constexpr size_t kChunk = 8192;
constexpr int kUdpReceiveBuffer = 8 * 1024 * 1024;
constexpr int kUdpSendBuffer = 4 * 1024 * 1024;
constexpr int kFullBufferWaitMs = 50;
// Reads per readiness report, so that neither direction starves the other.
constexpr int kReadsPerTurn = 64;
// Datagrams per TCP write when batched: the window's arrivals per turn.
constexpr int kDatagramsPerBatch = 256;

inline sockaddr_in loopbackAddress(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

class Relay {
public:
    explicit Relay(bool batch) : m_batch(batch) {}

    int run(int tcpPort, int udpPort, int destPort)
    {
        if (!open(tcpPort, udpPort, destPort))
            return 1;
        std::printf("READY ceiling%s\n", m_batch ? " batch" : "");
        std::fflush(stdout);
        epoll_event events[16];
        while (!m_stopped) {
            const int n = ::epoll_wait(m_epoll, events, 16, -1);
            if (n < 0 && errno != EINTR)
                break;
            for (int i = 0; i < n; ++i)
                dispatch(events[i].data.fd, events[i].events);
        }
        std::printf("COUNT UDP RX %lld TX %lld, TCP RX %lld UDP TX %lld, pending %zu, "
                    "UDP send failures %lld\n",
                    m_udpRx, m_tcpTx, m_tcpRx, m_udpTx, m_pending.size() - m_pendingOff,
                    m_udpSendFailures);
        std::fflush(stdout);
        return 0;
    }

private:
    bool open(int tcpPort, int udpPort, int destPort)
    {
        m_epoll = ::epoll_create1(0);
        const int one = 1;
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = loopbackAddress(tcpPort);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_listen, 8) != 0) {
            std::perror("ceiling: TCP listen");
            return false;
        }
        m_udpIn = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        ::setsockopt(m_udpIn, SOL_SOCKET, SO_RCVBUF, &kUdpReceiveBuffer, sizeof kUdpReceiveBuffer);
        a = loopbackAddress(udpPort);
        if (::bind(m_udpIn, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            std::perror("ceiling: UDP bind");
            return false;
        }
        m_udpOut = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        ::setsockopt(m_udpOut, SOL_SOCKET, SO_SNDBUF, &kUdpSendBuffer, sizeof kUdpSendBuffer);
        a = loopbackAddress(destPort);
        if (::connect(m_udpOut, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            std::perror("ceiling: UDP destination");
            return false;
        }
        setNonBlocking(STDIN_FILENO);
        watch(m_listen, EPOLLIN);
        watch(m_udpIn, EPOLLIN);
        watch(STDIN_FILENO, EPOLLIN);
        return true;
    }

    void watch(int fd, uint32_t events, int op = EPOLL_CTL_ADD)
    {
        epoll_event e{};
        e.events = events;
        e.data.fd = fd;
        ::epoll_ctl(m_epoll, op, fd, &e);
    }

    void dispatch(int fd, uint32_t events)
    {
        if (fd == STDIN_FILENO) {
            char b[64];
            const ssize_t n = ::read(STDIN_FILENO, b, sizeof b);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                m_stopped = true;
        } else if (fd == m_listen) {
            accept();
        } else if (fd == m_udpIn) {
            readDatagrams();
        } else if (fd == m_client) {
            if (events & EPOLLOUT)
                flushPending();
            if (m_client >= 0 && (events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
                readClient();
        }
    }

    void accept()
    {
        const int s = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK);
        if (s < 0)
            return;
        if (m_client >= 0) { // one client at a time
            ::close(s);
            return;
        }
        const int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_client = s;
        watch(m_client, EPOLLIN);
    }

    void dropClient()
    {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_client, nullptr);
        ::close(m_client);
        m_client = -1;
        m_pending.clear();
        m_pendingOff = 0;
    }

    // TCP to UDP: each read one datagram; a full send buffer waits briefly, as the
    // window's sender does.
    void readClient()
    {
        for (int i = 0; i < kReadsPerTurn; ++i) {
            const ssize_t n = ::recv(m_client, m_buffer, kChunk, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                dropClient();
                return;
            }
            if (n < 0)
                return;
            m_tcpRx += n;
            ssize_t sent = ::send(m_udpOut, m_buffer, size_t(n), 0);
            if (sent < 0 && (errno == EAGAIN || errno == ENOBUFS)) {
                pollfd p{m_udpOut, POLLOUT, 0};
                if (::poll(&p, 1, kFullBufferWaitMs) > 0)
                    sent = ::send(m_udpOut, m_buffer, size_t(n), 0);
            }
            if (sent == n)
                m_udpTx += n;
            else
                ++m_udpSendFailures;
        }
    }

    // UDP to TCP: a datagram goes straight to the client unless older bytes still wait.
    // Batched, a turn's datagrams leave in one write, as the window forwards them.
    void readDatagrams()
    {
        m_turn.clear();
        const int reads = m_batch ? kDatagramsPerBatch : kReadsPerTurn;
        for (int i = 0; i < reads; ++i) {
            const ssize_t n = ::recv(m_udpIn, m_buffer, kChunk, 0);
            if (n < 0)
                break;
            m_udpRx += n;
            if (m_batch)
                m_turn.insert(m_turn.end(), m_buffer, m_buffer + n);
            else
                deliver(m_buffer, size_t(n));
        }
        if (!m_turn.empty())
            deliver(m_turn.data(), m_turn.size());
    }

    void deliver(const char *data, size_t size)
    {
        if (m_client < 0)
            return; // nobody to deliver to
        size_t off = 0;
        if (m_pending.size() == m_pendingOff) {
            const ssize_t w = ::send(m_client, data, size, MSG_NOSIGNAL);
            if (w > 0) {
                m_tcpTx += w;
                off = size_t(w);
            }
            if (off == size)
                return;
            if (w < 0 && errno != EAGAIN) {
                dropClient();
                return;
            }
            watch(m_client, EPOLLIN | EPOLLOUT, EPOLL_CTL_MOD);
        }
        m_pending.insert(m_pending.end(), data + off, data + size);
    }

    void flushPending()
    {
        while (m_pendingOff < m_pending.size()) {
            const ssize_t w = ::send(m_client, m_pending.data() + m_pendingOff,
                                     m_pending.size() - m_pendingOff, MSG_NOSIGNAL);
            if (w < 0) {
                if (errno != EAGAIN) {
                    dropClient();
                } else if (m_pendingOff > m_pending.size() / 2) {
                    // Arrivals keep appending: drop what was sent, or the buffer only grows.
                    m_pending.erase(m_pending.begin(), m_pending.begin() + long(m_pendingOff));
                    m_pendingOff = 0;
                }
                return;
            }
            m_tcpTx += w;
            m_pendingOff += size_t(w);
        }
        m_pending.clear();
        m_pendingOff = 0;
        watch(m_client, EPOLLIN, EPOLL_CTL_MOD);
    }

    int m_epoll = -1, m_listen = -1, m_udpIn = -1, m_udpOut = -1, m_client = -1;
    bool m_stopped = false;
    const bool m_batch;
    char m_buffer[kChunk];
    std::vector<char> m_turn; // a batch's datagrams
    // Bytes the TCP client has not taken yet, from m_pendingOff on.
    std::vector<char> m_pending;
    size_t m_pendingOff = 0;
    long long m_udpRx = 0, m_tcpTx = 0, m_tcpRx = 0, m_udpTx = 0, m_udpSendFailures = 0;
};

} // namespace ceiling
