/*
 * Starts and stops a traffic capture from the menu and keeps the stop items in step with it. A
 * click on start asks the chooser for a path, completes it and hands it to the bridge with the
 * file limits. The stop items are not touched by the click handlers: the capture's changed signal
 * leads to showState, so a capture that starts or ends by another route shows as well.
 */
#include "ui/CaptureMenu.h"

#include "datapath/Bridge.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const QString kSuffix = QStringLiteral("pcapng");

QString askForFile(QWidget *parent, const QString &start)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("开始记录流量"), start,
                                        QStringLiteral("流量记录 (*.pcapng)"));
}
} // namespace

CaptureMenu::CaptureMenu(const Controls &c, Bridge &bridge, QObject *parent)
    : QObject(parent), m_c(c), m_bridge(bridge), m_chooser(askForFile)
{
    connect(&m_bridge.capture(), &Capture::changed, this, &CaptureMenu::showState);
    // The signal reports later changes, so the first state has to be shown by hand.
    showState();
}

void CaptureMenu::setChooser(Chooser chooser)
{
    // Calling an empty std::function throws, so an empty chooser is replaced by the save dialog.
    m_chooser = chooser ? std::move(chooser) : Chooser(askForFile);
}

void CaptureMenu::miStartCaptureClick()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The time is written without colons, which Windows does not allow in file names.
    const QString name =
        QStringLiteral("流量%1.%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd HHmmss")), kSuffix);
    QString path = m_chooser(m_c.form, QDir(folder).filePath(name));
    if (path.isEmpty())
        return;
    // A name typed without an extension gets one: "run1" becomes "run1.pcapng", while "run1.log"
    // is kept.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + kSuffix;
    start(path);
}

void CaptureMenu::miStopCaptureClick()
{
    m_bridge.capture().stop();
}

void CaptureMenu::start(const QString &path)
{
    m_bridge.startCapture(path, m_files);
}

void CaptureMenu::showState()
{
    const Capture &capture = m_bridge.capture();
    const QString hint =
        capture.running() ? QDir::toNativeSeparators(capture.fileName()) : QString();
    for (QAction *stop : {m_c.miStopCapture, m_c.miStopCaptureCOM}) {
        stop->setEnabled(capture.running());
        // Without a capture the tool tip falls back to the item's own text, while the status tip
        // is emptied.
        stop->setToolTip(hint.isEmpty() ? stop->text() : hint);
        stop->setStatusTip(hint);
    }
}
