#pragma once

#include <QTimer>

class Bridge;
class CounterLabel;

// The status bar's four counters show the bridge's counts: their texts read them,
// their captions follow within a frame of a change, and a text set from code (the
// reset button's "0") sets the bridge's count.
class CounterLabels {
public:
    struct Controls {
        CounterLabel *lbRX = nullptr;
        CounterLabel *lbTX = nullptr;
        CounterLabel *lbUDPRX = nullptr;
        CounterLabel *lbUDPTX = nullptr;
    };

    CounterLabels(const Controls &c, Bridge &bridge);

private:
    QTimer m_frame;
};
