#pragma once

#include "ui/MainControls.h"

#include <QObject>

class QTimer;

// Cycle send of the list and auto send of the send area exclude each other;
// switching either off re-enables what it had disabled.
class TimedSend : public QObject {
    Q_OBJECT
public:
    TimedSend(const MainControls &c, QTimer &tmCycleSend, QTimer &tmAutoSend,
              QObject *parent = nullptr);

    void cbCycleSendClick();
    void cbAutoSendClick();

private:
    const MainControls &m_c;
    QTimer &m_tmCycleSend;
    QTimer &m_tmAutoSend;
};
