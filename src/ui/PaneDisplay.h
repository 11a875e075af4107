#pragma once

#include "net/Traffic.h"

#include <QObject>

class Alerts;
class DisplayOptions;
class ForwardOptions;
class ReceivePane;

// Shows what arrives: TCP arrivals in mmReceive, datagrams in mmReceiveUDP, as the
// display options stand at each arrival.
class PaneDisplay : public QObject, public TrafficSink {
    Q_OBJECT
public:
    struct Controls {
        ReceivePane *mmReceive = nullptr;
        ReceivePane *mmReceiveUDP = nullptr;
    };

    // Told when a receive pane has dropped its oldest half to stay within its limit.
    static const QString kPaneTrimmed;

    PaneDisplay(const Controls &c, const DisplayOptions &display, const ForwardOptions &forward,
                QObject *parent = nullptr);

    void traffic(const TrafficEvent &event) override;
    // A pane that drops its oldest half says so through `alerts`, one box at a time.
    void warnWhenTrimmed(Alerts &alerts);

private:
    const Controls m_c;
    const DisplayOptions &m_display;
    const ForwardOptions &m_forward;
    bool m_trimBoxOpen = false;
};
