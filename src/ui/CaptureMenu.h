#pragma once

#include "capture/Capture.h"

#include <QObject>
#include <QString>
#include <functional>

class Bridge;
class QAction;
class QWidget;

// Starting and stopping the capture of the traffic from the receive panes' menus: the
// start item asks for a file, the stop item is offered while a capture runs, with the
// file's name as its hint.
class CaptureMenu : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget *form = nullptr;
        QAction *miStartCapture = nullptr;
        QAction *miStopCapture = nullptr;
        QAction *miStartCaptureCOM = nullptr;
        QAction *miStopCaptureCOM = nullptr;
    };
    // Asks for the file to write, starting from `start`; an empty answer is a cancel.
    using Chooser = std::function<QString(QWidget *parent, const QString &start)>;

    CaptureMenu(const Controls &c, Bridge &bridge, QObject *parent = nullptr);

    // Replaces the save dialog, e.g. in tests; an empty chooser brings it back.
    void setChooser(Chooser chooser);
    // Bytes a file holds before the next numbered one starts, and how many files are
    // kept (the command line's).
    void setFiles(const Capture::Files &files) { m_files = files; }
    // Starts a capture into `path`, as the start item does once a file is chosen.
    void start(const QString &path);

    void miStartCaptureClick();
    void miStopCaptureClick();

private:
    void showState();

    const Controls m_c;
    Bridge &m_bridge;
    Chooser m_chooser;
    Capture::Files m_files;
};
