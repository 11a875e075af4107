#pragma once

#include "settings/ListEntries.h"

class CheckGroup;
class CounterLabel;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QToolButton;
class QGroupBox;
class QWidget;
class QFrame;
class RadioGroup;
class ReceivePane;
class Shape;
class TitledPanel;
class FileNameEdit;

// Every control of the main window by its inventory name, as a form compiler
// would generate it. Each pointer's objectName is the member's name.
struct MainControls {
    static constexpr int kEntries = kListEntries;

    // Areas
    QWidget *pnSend, *pnLeft, *pnRight, *pnReceive, *pnReceiveSet, *pnBottom, *pnSendData,
        *pnSendOption, *pnSendFile, *pnConnectionList, *pnTitle, *pnCycle;
    QSplitter *spBottomTop, *spReceive;
    QFrame *sbMain;

    // Binding panel
    TitledPanel *pnSetting;
    QRadioButton *rbServer, *rbClient;
    QLabel *lbLocalIP, *lbRemoteIP, *lbPort, *lbUDPPort, *lbUDPRemoteIP, *lbUDPRemotePort;
    QListWidget *lbIPList;
    QLineEdit *edtRemoteIP, *edtPort, *edtUDPPort, *edtUDPRemoteIP, *edtUDPRemotePort;
    Shape *shBinding, *shBindingIn;
    QPushButton *btnActivate;

    // Send list; index 0 is entry 1
    TitledPanel *epSendList;
    QScrollArea *pnListData;
    QLabel *lbHex, *lbDataList, *lbSend;
    PerEntry<QCheckBox *> cb;
    PerEntry<QLineEdit *> edt;
    PerEntry<QToolButton *> btn;
    QCheckBox *cbCycleSend;
    QLineEdit *edtCycleTimer;

    // Data I/O panel
    TitledPanel *pnIOSetting;
    RadioGroup *rgSendOption, *rgInboundTCP, *rgInboundUDP;
    QWidget *pnServerIO, *pnClientIO;
    CheckGroup *cgClientIO;

    // Receive area
    TitledPanel *pnReceiveTCP, *pnReceiveUDP;
    ReceivePane *mmReceive, *mmReceiveUDP;
    QCheckBox *cbAutoClear, *cbHexDisplay;
    QPushButton *btnClearReceive, *btnStopDisplay, *btnArray, *btnSaveData;

    // Send area and client list
    QGroupBox *gbTCPClient, *sgSendData;
    QListWidget *lbTCPClient;
    QCheckBox *cbBroadcast, *cbAutoSend, *cbSendHex;
    QPlainTextEdit *mmSendData;
    QPushButton *btnClearSend, *btnSendData, *btnSelFile, *btnSendFile;
    QLabel *lbInteval;
    QLineEdit *edtTimer;
    FileNameEdit *feFileName;

    // Status bar
    QToolButton *btnDesktop;
    QPushButton *btnList, *btnCounterReset;
    QLabel *pnStatus;
    QLabel *lbTCPRX, *lbTCPTX, *lbUDPR, *lbUDPT;
    CounterLabel *lbRX, *lbTX, *lbUDPRX, *lbUDPTX;

    QPushButton *btnClose;

    // Popup menus and their items; pi[0] is "1"
    QMenu *pmSavetoList, *pmClearConnect, *pmCopy, *pmCopyCOM, *N1;
    QAction *miCopySend, *miCutSend, *miPasteSend, *miDisconnect, *miSelectConnect, *miCopy, *miCut,
        *miCopyCOM, *miCutCOM;
    // The receive panes' menus also start and stop the capture of the traffic.
    QAction *miStartCapture, *miStopCapture, *miStartCaptureCOM, *miStopCaptureCOM;
    PerEntry<QAction *> pi;
};
