#pragma once

#include "net/Traffic.h"

#include <array>

// The four byte counters of the status bar.
enum class Counter { TcpIn, TcpOut, UdpIn, UdpOut };

// Where the counts are kept: the window's counter labels, or plain values.
class CounterSet {
public:
    virtual ~CounterSet() = default;
    virtual void add(Counter counter, qint64 bytes) = 0;
};

// Counts every byte told, on its side and direction's counter.
class TrafficCounters : public TrafficSink {
public:
    explicit TrafficCounters(CounterSet &counters) : m_counters(counters) {}
    void traffic(const TrafficEvent &event) override
    {
        const bool in = event.direction == Direction::In;
        const Counter counter = event.side == Side::Tcp ? (in ? Counter::TcpIn : Counter::TcpOut)
                                                        : (in ? Counter::UdpIn : Counter::UdpOut);
        m_counters.add(counter, event.bytes.size());
    }

private:
    CounterSet &m_counters;
};

class PlainCounters : public CounterSet {
public:
    void add(Counter counter, qint64 bytes) override { m_values[size_t(counter)] += bytes; }
    qint64 value(Counter counter) const { return m_values[size_t(counter)]; }
    void reset() { m_values = {}; }

private:
    std::array<qint64, 4> m_values{};
};
