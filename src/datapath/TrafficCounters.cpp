/*
 * Keeps a running total in the label's own text; text that isn't a number counts as 0.
 */
#include "datapath/TrafficCounters.h"

#include <QLabel>

namespace TrafficCounters {

qint64 value(const QLabel *counter) { return counter->text().toLongLong(); }

void add(QLabel *counter, qint64 bytes) { counter->setText(QString::number(value(counter) + bytes)); }

} // namespace TrafficCounters
