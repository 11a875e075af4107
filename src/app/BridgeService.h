#pragma once

#include "app/BridgeConfig.h"
#include "net/Options.h"
#include "net/PlainOptions.h"
#include "net/TrafficCounters.h"

#include <QObject>
#include <QTimer>
#include <memory>

class Alerts;
class Bridge;

// The bridge with no window: bound once at start, reporting its counters, until a
// signal ends it or its session ends.
class BridgeService : public QObject, public BindingView {
    Q_OBJECT
public:
    BridgeService(const BridgeConfig &config, Alerts &alerts, QObject *parent = nullptr);
    ~BridgeService() override;

    // False when binding failed (its line is written).
    bool start();
    // Unbinds, closing every socket, and prints the final counters.
    void stop();
    // One line of counters on standard output.
    void report(bool last = false);
    // What it relays, in a few words: the ends it binds and the UDP destination.
    QString status() const;

    bool bound() const { return m_bound; }
    void ShowBoundState() override { m_bound = true; }
    void ShowUnboundState() override;
    void showDisconnected() override {}

signals:
    // The session ended by itself (the client role's server went away, or its
    // connection failed): the program ends with a failure.
    void ended();

private:
    const BridgeConfig m_config;
    std::unique_ptr<Bridge> m_bridge;
    QTimer m_stats;
    bool m_bound = false;
    bool m_stopping = false;
};
