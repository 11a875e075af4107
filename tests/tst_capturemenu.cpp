// Starting and stopping the capture of the traffic from the receive panes' menus.
#include "capture/Capture.h"
#include "datapath/Bridge.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "support/core/Tshark.h"
#include "ui/CaptureMenu.h"
#include "ui/unitMain.h"

#include "controls/pane/ReceivePane.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Opens the popup menus of the two receive panes in a test window and checks that a traffic
// capture starts, writes its file and stops. Each data row picks one popup and one way of pressing
// its items, yet both popups are compared after each change, because they must show the same
// state. A lambda takes the place of the file dialog, so nothing waits for a user. The order
// matters: the capture is started before the bind, the file fills only after it, and tshark reads
// it once writing has finished.
void rightClick(QAbstractScrollArea *area)
{
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
    QApplication::sendEvent(area->viewport(), &event);
}

// The item of an open menu by its accessible name, as an assistive tool finds it.
QAccessibleInterface *itemNamed(QMenu *menu, const QString &name)
{
    // A menu without an accessible interface skips the loop and gives nullptr, which the caller
    // reports as a failure with the item's name.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; iface && i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (child && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

// The texts of a menu's items after its first separator, as shown ("[text]" when
// greyed out).
QStringList captureItems(QMenu *menu)
{
    QStringList shown;
    // Items before the first separator are left out, and later separators add no text. A menu of
    // Copy, separator, Start and a greyed out Stop gives {"Start", "[Stop]"}.
    bool after = false;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            after = true;
            continue;
        }
        if (after && a->isVisible())
            shown << (a->isEnabled() ? a->text() : QLatin1Char('[') + a->text() + QLatin1Char(']'));
    }
    return shown;
}

} // namespace

class TestCaptureMenu : public QObject {
    Q_OBJECT
private slots:
    void startAndStop_data();
    void startAndStop();
    void cancelledDialogStartsNothing();
};

void TestCaptureMenu::startAndStop_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("accessible");
    QTest::newRow("TCP pane, triggered") << "pmCopy" << false;
    QTest::newRow("UDP pane, triggered") << "pmCopyCOM" << false;
    QTest::newRow("TCP pane, press action") << "pmCopy" << true;
    QTest::newRow("UDP pane, press action") << "pmCopyCOM" << true;
}

void TestCaptureMenu::startAndStop()
{
    QFETCH(QString, menu);
    QFETCH(bool, accessible);
    WindowRig rig;
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("窗口"));
    QString offered;
    // Records the suggested path and answers with a name that has no suffix and is not ASCII, so
    // both the added suffix and the handling of such paths are tested.
    rig.w->captureMenu().setChooser([&](QWidget *, const QString &start) {
        offered = start;
        return chosen;
    });
    QMenu *popup = rig.w->findChild<QMenu *>(menu);
    // The pane has to be the one whose right click opens this popup, or the wait for the popup in
    // choose times out.
    ReceivePane *pane = menu == QLatin1String("pmCopy") ? rig.c.mmReceive : rig.c.mmReceiveUDP;
    QVERIFY(popup);

    // Offered apart from the edit items, stop greyed out while nothing runs.
    const QStringList idle{QStringLiteral("开始记录流量…"), QStringLiteral("[停止记录流量]")};
    QCOMPARE(captureItems(rig.c.pmCopy), idle);
    QCOMPARE(captureItems(rig.c.pmCopyCOM), idle);

    const auto choose = [&](const QString &name) {
        rightClick(pane);
        QTRY_VERIFY(popup->isVisible());
        if (accessible) {
            QAccessibleInterface *item = itemNamed(popup, name);
            QVERIFY2(item && item->actionInterface(), qPrintable(name));
            item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            for (QAction *a : popup->actions())
                if (a->text() == name)
                    a->trigger();
        }
        // Triggering an action directly does not close its menu, so the popup is closed here for
        // the next call to open it again.
        popup->close();
    };

    choose(QStringLiteral("开始记录流量…"));
    QTRY_VERIFY(rig.w->bridge().capture().running());
    QVERIFY2(offered.endsWith(QLatin1String(".pcapng")), qPrintable(offered));
    // The chosen name gets the suffix; the file opens at the bind.
    const QString file = chosen + QStringLiteral(".pcapng");
    const QStringList running{QStringLiteral("开始记录流量…"), QStringLiteral("停止记录流量")};
    QCOMPARE(captureItems(rig.c.pmCopy), running);
    QCOMPARE(captureItems(rig.c.pmCopyCOM), running);
    for (QAction *stop : {rig.c.miStopCapture, rig.c.miStopCaptureCOM})
        QCOMPARE(stop->toolTip(), QDir::toNativeSeparators(file));

    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTRY_VERIFY(QFileInfo(file).size() > 0);

    choose(QStringLiteral("停止记录流量"));
    QTRY_VERIFY(!rig.w->bridge().capture().running());
    // A capture that no longer runs may still be finishing its file, so reading waits for both
    // flags.
    QTRY_VERIFY(!rig.w->bridge().capture().finishing());
    QCOMPARE(captureItems(rig.c.pmCopy), idle);
    QCOMPARE(captureItems(rig.c.pmCopyCOM), idle);
    const Tshark::Run read = Tshark::run({QStringLiteral("-r"), Tshark::file(file)});
    QVERIFY(read.finished);
    QCOMPARE(read.code, 0);
}

void TestCaptureMenu::cancelledDialogStartsNothing()
{
    WindowRig rig;
    // The count proves that the chooser was asked. Without it the test would also pass if the menu
    // item did nothing.
    int asked = 0;
    rig.w->captureMenu().setChooser([&](QWidget *, const QString &) {
        ++asked;
        return QString();
    });
    rig.c.miStartCaptureCOM->trigger();
    QCOMPARE(asked, 1);
    QVERIFY(!rig.w->bridge().capture().running());
    QVERIFY(!rig.c.miStopCaptureCOM->isEnabled());
}

LARKSPAN_WIDGET_TEST_MAIN(TestCaptureMenu)
#include "tst_capturemenu.moc"
