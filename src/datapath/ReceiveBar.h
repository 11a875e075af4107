#pragma once

#include <QObject>

class Alerts;
class QCheckBox;
class QPushButton;
class ReceivePane;

// The bar under the receive panes: hex display, stop display, clear.
class ReceiveBar : public QObject {
    Q_OBJECT
public:
    struct Controls {
        ReceivePane *mmReceive = nullptr;
        ReceivePane *mmReceiveUDP = nullptr;
        QCheckBox *cbHexDisplay = nullptr;
        QPushButton *btnStopDisplay = nullptr;
    };

    ReceiveBar(const Controls &c, Alerts &alerts, QObject *parent = nullptr);

    void cbHexDisplayClick();
    void btnStopDisplayClick();
    void btnClearReceiveClick();
    void btnSaveDataClick();

    // The program's folder when it is writable, else the user's documents folder.
    static QString captureFolder();

private:
    const Controls m_c;
    Alerts &m_alerts;
};
