#pragma once

#include "net/TrafficCounters.h"

class CounterLabel;

// The status bar's four counters: their captions are the counts.
class CounterLabels : public CounterSet {
public:
    struct Controls {
        CounterLabel *lbRX = nullptr;
        CounterLabel *lbTX = nullptr;
        CounterLabel *lbUDPRX = nullptr;
        CounterLabel *lbUDPTX = nullptr;
    };

    explicit CounterLabels(const Controls &c) : m_c(c) {}
    void add(Counter counter, qint64 bytes) override;

private:
    const Controls m_c;
};
