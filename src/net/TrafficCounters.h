#pragma once

#include "net/Traffic.h"

#include <array>
#include <atomic>
#include <functional>
#include <utility>

// The four byte counters of the status bar.
enum class Counter { TcpIn, TcpOut, UdpIn, UdpOut };

// The bridge's byte counts. Written on the bridge's thread only; read from any thread,
// each count whole and at most a moment late.
class Counters {
public:
    qint64 value(Counter counter) const { return at(counter).load(std::memory_order_relaxed); }
    // On the bridge's thread, as every write is.
    void add(Counter counter, qint64 bytes)
    {
        std::atomic<qint64> &v = at(counter);
        v.store(v.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
    }
    void set(Counter counter, qint64 value) { at(counter).store(value, std::memory_order_relaxed); }

private:
    std::atomic<qint64> &at(Counter c) { return m_values[size_t(c)]; }
    const std::atomic<qint64> &at(Counter c) const { return m_values[size_t(c)]; }
    std::array<std::atomic<qint64>, 4> m_values{};
};

// Counts every byte told, on its side and direction's counter, and says that the
// counts changed once until someone has looked at them.
class TrafficCounters : public TrafficSink {
public:
    TrafficCounters(Counters &counters, std::function<void()> changed)
        : m_counters(counters), m_changed(std::move(changed))
    {
    }
    void traffic(const TrafficEvent &event) override
    {
        const bool in = event.direction == Direction::In;
        const Counter counter = event.side == Side::Tcp ? (in ? Counter::TcpIn : Counter::TcpOut)
                                                        : (in ? Counter::UdpIn : Counter::UdpOut);
        m_counters.add(counter, event.bytes.size());
        if (!m_unseen.exchange(true, std::memory_order_acq_rel))
            m_changed();
    }
    // Cleared before the counts are read, so that a change meanwhile is told again.
    void seen() { m_unseen.store(false, std::memory_order_release); }

private:
    Counters &m_counters;
    std::function<void()> m_changed;
    std::atomic<bool> m_unseen{false};
};
