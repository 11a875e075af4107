#pragma once

#include <QIcon>
#include <QObject>

class QPushButton;
class QSplitter;
class QToolButton;
class QWidget;
class TitledPanel;

// The layout toggles and window modes: the left column, the rolled panels, the
// arrangement of the receive panes, the window kept on top, and the exit button.
// Each keeps its state in its control's caption or hint.
class LayoutToggles : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget *pnLeft = nullptr;
        TitledPanel *pnSetting = nullptr;
        TitledPanel *epSendList = nullptr;
        TitledPanel *pnIOSetting = nullptr;
        QWidget *pnReceive = nullptr;
        QSplitter *spReceive = nullptr;
        QPushButton *btnArray = nullptr;
        QToolButton *btnDesktop = nullptr;
        QPushButton *btnList = nullptr;
    };

    // `form` is the main window, which btnDesktop and btnClose act on.
    LayoutToggles(const Controls &c, QWidget *form, QObject *parent = nullptr);

    void btnListClick();
    void epSendListClose();
    void pnSettingDblClick();
    void pnIOSettingDblClick();
    void btnArrayClick();
    void btnDesktopClick();
    void btnCloseClick();

private:
    // Gives the UDP pane, the splitter's second pane, half of pnReceive along the
    // splitter's orientation; the TCP pane takes the rest.
    void halveReceive();

    const Controls m_c;
    QWidget *m_form;
    // imglDesktop: image 0 for a window kept on top, image 1 for a normal one.
    QIcon m_imglDesktop[2];
};
