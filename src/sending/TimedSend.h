#pragma once

#include <QObject>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTimer;

// Cycle send of the list and auto send of the send area exclude each other;
// switching either off re-enables what it had disabled.
class TimedSend : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QCheckBox *cbCycleSend = nullptr;
        QLineEdit *edtCycleTimer = nullptr;
        QCheckBox *cbAutoSend = nullptr;
        QLineEdit *edtTimer = nullptr;
        QPushButton *btnSendData = nullptr;
        QPushButton *btnSendFile = nullptr;
    };

    TimedSend(const Controls &c, QTimer &tmCycleSend, QTimer &tmAutoSend,
              QObject *parent = nullptr);

    void cbCycleSendClick();
    void cbAutoSendClick();

private:
    const Controls m_c;
    QTimer &m_tmCycleSend;
    QTimer &m_tmAutoSend;
};
