#pragma once

#include "ui/CounterLabel.h"

// Every count that grows goes through here: received and sent bytes per side.
namespace TrafficCounters {

inline void add(CounterLabel *counter, qint64 bytes)
{
    counter->add(bytes);
}

} // namespace TrafficCounters
