#pragma once

#include <QObject>

class QAction;
class QListWidget;
class QPlainTextEdit;
class ReceivePane;

// The edit menus: copying from the receive panes; copy, cut and paste in the send
// area, with "粘贴" offered exactly while the clipboard holds text; the client list's
// menu, offered while clients are listed.
class EditMenus : public QObject {
    Q_OBJECT
public:
    struct Controls {
        ReceivePane *mmReceive = nullptr;
        ReceivePane *mmReceiveUDP = nullptr;
        QPlainTextEdit *mmSendData = nullptr;
        QAction *miPasteSend = nullptr;
        QListWidget *lbTCPClient = nullptr;
        QAction *miDisconnect = nullptr;
        QAction *miSelectConnect = nullptr;
    };

    explicit EditMenus(const Controls &c, QObject *parent = nullptr);

    void miCopyClick();
    void miCopyCOMClick();
    void miCopySendClick();
    void miCutSendClick();
    void miPasteSendClick();
    void pmSavetoListPopup();
    void pmClearConnectPopup();

private:
    const Controls m_c;
};
