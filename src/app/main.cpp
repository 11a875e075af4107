#include "app/unitWelcome.h"
#include "controls/Accessibles.h"
#include "platform/Alerts.h"
#include "platform/TerminateSignals.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QThread>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Accessibles::install(); // before the splash is first asked for its interface

    installChineseTranslation();

    auto *welcome = new TfrmWelcome;
    welcome->setAttribute(Qt::WA_QuitOnClose, false);
    welcome->show();
    welcome->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(1000); // the splash stays up; nothing else runs meanwhile

    TfrmMain frmMain;
    if (welcome->isVisible())
        welcome->close();
    // A session that ends closes the window as the user would, so the copy counter
    // is lowered and the settings saved.
    closeOnTerminate(&frmMain);
    frmMain.show();
    const int result = app.exec();
    delete welcome;
    return result;
}
