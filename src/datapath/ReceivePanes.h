#pragma once

#include "ui/MainControls.h"

#include <QObject>

class Alerts;

// The bar under the receive panes: hex display, stop display, clear.
class ReceivePanes : public QObject {
    Q_OBJECT
public:
    ReceivePanes(const MainControls &c, Alerts &alerts, QObject *parent = nullptr);

    void cbHexDisplayClick();
    void btnStopDisplayClick();
    void btnClearReceiveClick();
    void btnSaveDataClick();

    // The program's folder when it is writable, else the user's documents folder.
    static QString captureFolder();

private:
    const MainControls &m_c;
    Alerts &m_alerts;
};
