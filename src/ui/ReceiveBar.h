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

    // Where captures go for a program in `programFolder`: beside it only when it runs
    // from a folder of the user's own (a build folder, an unpacked archive); an
    // installed program writes into the user's documents folder, whatever its rights.
    static QString captureFolderFor(const QString &programFolder);
    static QString captureFolder(); // for this program

private:
    const Controls m_c;
    Alerts &m_alerts;
};
