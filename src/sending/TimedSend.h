#pragma once

#include <QObject>
#include <optional>

class Alerts;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class SendEngine;
class SendList;

// Cycle send of the list and auto send of the send area. They exclude each other;
// switching either off re-enables what it had disabled.
class TimedSend : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QCheckBox *cbCycleSend = nullptr;
        QLineEdit *edtCycleTimer = nullptr;
        QCheckBox *cbAutoSend = nullptr;
        QLineEdit *edtTimer = nullptr;
        QCheckBox *cbSendHex = nullptr;
        QPushButton *btnSendData = nullptr;
        QPushButton *btnSendFile = nullptr;
    };

    TimedSend(const Controls &c, QTimer &tmCycleSend, QTimer &tmAutoSend, SendList &list,
              SendEngine &engine, Alerts &alerts, QObject *parent = nullptr);

    void cbCycleSendClick();
    void tmCycleSendTimer();
    void edtCycleTimerChange();
    void edtCycleTimerKeyPress(char &key);

    void cbAutoSendClick();
    void tmAutoSendTimer();
    void edtTimerKeyPress(char &key);

    // The entry the cycle sent last; 0 right after switching on.
    int CycleIndex() const { return m_cycleIndex; }

    // A period in milliseconds: digits only, within the signed 32-bit range.
    static std::optional<int> ParseInterval(const QString &text);

private:
    void switchAutoSendOff();

    const Controls m_c;
    QTimer &m_tmCycleSend;
    QTimer &m_tmAutoSend;
    SendList &m_list;
    SendEngine &m_engine;
    Alerts &m_alerts;
    int m_cycleIndex = 0;
    // Set while a tick of that timer is sending: a tick due meanwhile (inside a
    // message box's loop) is skipped, never nested.
    bool m_inCycleTick = false;
    bool m_inAutoTick = false;
};
