/*
 * Connects four status bar labels to the bridge's counters in both directions and limits how often
 * they repaint. Each label gets a reader and a writer for its counter. A change signal starts a
 * single-shot timer, and its timeout refreshes the four labels together.
 */
#include "ui/CounterLabels.h"

#include "controls/CounterLabel.h"
#include "datapath/Bridge.h"

#include <utility>

namespace {
constexpr int kFrameMs = 16;
}

CounterLabels::CounterLabels(const Controls &c, Bridge &bridge)
{
    const std::pair<CounterLabel *, Counter> shown[] = {{c.lbRX, Counter::TcpIn},
                                                        {c.lbTX, Counter::TcpOut},
                                                        {c.lbUDPRX, Counter::UdpIn},
                                                        {c.lbUDPTX, Counter::UdpOut}};
    Counters &counts = bridge.counters();
    // The lambdas keep a reference to the bridge's counters, so the bridge must outlive the
    // labels' use of them.
    for (const auto &[label, counter] : shown)
        label->setSource([&counts, counter = counter] { return counts.value(counter); },
                         [&counts, counter = counter](qint64 v) { counts.set(counter, v); });
    // Told once until seen, and seen once a frame: a flood costs no more than that.
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMs);
    // A running timer is not restarted, or steady traffic would put the refresh off for ever:
    // changes at 0 and 10 ms both show at about 16 ms.
    QObject::connect(&bridge, &Bridge::countersChanged, &m_frame, [this] {
        if (!m_frame.isActive())
            m_frame.start();
    });
    const Controls labels = c;
    QObject::connect(&m_frame, &QTimer::timeout, labels.lbRX, [&bridge, labels] {
        // Marked as seen before the labels read, so a change that comes later is announced again.
        bridge.countersSeen();
        for (CounterLabel *label : {labels.lbRX, labels.lbTX, labels.lbUDPRX, labels.lbUDPTX})
            label->refresh();
    });
}
