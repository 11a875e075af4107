#pragma once

#include <QtGlobal>

class QLabel;

// A counter is its label's caption: the decimal text of a 64-bit count, so a
// flood of gigabytes never turns it negative.
namespace TrafficCounters {

void add(QLabel *counter, qint64 bytes);
qint64 value(const QLabel *counter);

} // namespace TrafficCounters
