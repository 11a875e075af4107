// The layout toggles and window modes, each driven by a click and by an assistive
// tool's press action, and the edit menus of the send area and the panes.
#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/TitledPanel.h"
#include "controls/pane/ReceivePane.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/WindowGeometry.h"
#include "ui/unitMain.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

// How the user works a button: a mouse click, or the press action that an
// assistive tool finds on it (queued: the tool gets its answer first).
void work(QAbstractButton *button, bool accessible)
{
    if (!accessible) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return;
    }
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface && iface->actionInterface());
    QVERIFY(iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

void addWays()
{
    QTest::addColumn<bool>("accessible");
    QTest::newRow("click") << false;
    QTest::newRow("press action") << true;
}

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// The left column as the user sees it.
QString column(const WindowRig &rig)
{
    return QStringLiteral("%1: column %2, send list %3, binding %4, data I/O %5")
        .arg(rig.c.btnList->text(), onOff(!rig.c.pnLeft->isHidden()),
             onOff(!rig.c.epSendList->isHidden()), rig.c.pnSetting->isRolled() ? "rolled" : "open",
             rig.c.pnIOSetting->isRolled() ? "rolled" : "open");
}

QAbstractButton *barButton(TitledPanel *panel)
{
    return panel->findChild<QToolButton *>();
}

// A right click in a scroll area's viewport, as the window system delivers it.
void rightClick(QAbstractScrollArea *area)
{
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
    QApplication::sendEvent(area->viewport(), &event);
}

} // namespace

class TestLayoutToggles : public QObject {
    Q_OBJECT
private slots:
    void listCyclesThroughThreeCaptions_data() { addWays(); }
    void listCyclesThroughThreeCaptions();
    void closedSendListComesBackWithTheColumn_data() { addWays(); }
    void closedSendListComesBackWithTheColumn();
    void doubleClickAndRollButtonsRollThePanels();
    void arrayTwiceGivesTheUdpPaneHalfTheHeight_data() { addWays(); }
    void arrayTwiceGivesTheUdpPaneHalfTheHeight();
    void sideBySideStoresAStackedTop();
    void desktopKeepsTheWindowInPlace_data() { addWays(); }
    void desktopKeepsTheWindowInPlace();
    void pasteOfferedExactlyWithText();
    void paneMenusOfferCopyOnly();
    void editItems_data();
    void editItems();
};

void TestLayoutToggles::listCyclesThroughThreeCaptions()
{
    QFETCH(bool, accessible);
    WindowRig rig;
    QCOMPARE(column(rig),
             QStringLiteral("隐藏: column on, send list on, binding open, data I/O rolled"));
    const QStringList after = {
        QStringLiteral("扩展: column off, send list on, binding open, data I/O rolled"),
        QStringLiteral("列表: column on, send list on, binding open, data I/O rolled"),
        QStringLiteral("隐藏: column on, send list on, binding rolled, data I/O rolled"),
    };
    for (const QString &expected : after) {
        rig.c.pnIOSetting->setRolled(false); // every click rolls it up again
        const QString caption = rig.c.btnList->text();
        work(rig.c.btnList, accessible);
        QTRY_VERIFY(rig.c.btnList->text() != caption);
        QCOMPARE(column(rig), expected);
        if (rig.c.pnLeft->isHidden()) // the right column takes the whole width
            QTRY_COMPARE(rig.c.pnRight->width(), rig.c.pnSend->width());
        else
            QTRY_COMPARE(rig.c.pnRight->width(), rig.c.pnSend->width() - rig.c.pnLeft->width());
    }
}

void TestLayoutToggles::closedSendListComesBackWithTheColumn()
{
    QFETCH(bool, accessible);
    WindowRig rig;
    rig.c.pnSetting->setRolled(true);
    rig.c.pnIOSetting->setRolled(false);

    work(barButton(rig.c.epSendList), accessible);
    QTRY_COMPARE(
        column(rig),
        QStringLiteral("扩展: column off, send list off, binding rolled, data I/O rolled"));

    work(rig.c.btnList, accessible);
    QTRY_COMPARE(column(rig),
                 QStringLiteral("列表: column on, send list on, binding open, data I/O rolled"));
    QVERIFY(rig.c.epSendList->isVisible());
    QVERIFY(rig.c.epSendList->height() > rig.c.pnSetting->height() / 2);
}

void TestLayoutToggles::doubleClickAndRollButtonsRollThePanels()
{
    WindowRig rig;
    // The data I/O panel opened by a double click on its title, showing the
    // server role's options, then rolled up again by btnList.
    QTest::mouseDClick(rig.c.pnIOSetting->titleLabel(), Qt::LeftButton);
    QVERIFY(!rig.c.pnIOSetting->isRolled());
    QTRY_VERIFY(rig.c.pnServerIO->isVisible());
    rig.c.btnList->click();
    QVERIFY(rig.c.pnIOSetting->isRolled());

    QTest::mouseDClick(rig.c.pnSetting->titleLabel(), Qt::LeftButton);
    QVERIFY(rig.c.pnSetting->isRolled());
    QTest::mouseDClick(rig.c.pnSetting->titleLabel(), Qt::LeftButton);
    QVERIFY(!rig.c.pnSetting->isRolled());

    // The roll buttons in the title bars toggle the same state, by mouse or tool.
    for (TitledPanel *panel : {rig.c.pnSetting, rig.c.pnIOSetting}) {
        const bool rolled = panel->isRolled();
        work(barButton(panel), true);
        QTRY_COMPARE(panel->isRolled(), !rolled);
        work(barButton(panel), false);
        QCOMPARE(panel->isRolled(), rolled);
    }
}

void TestLayoutToggles::arrayTwiceGivesTheUdpPaneHalfTheHeight()
{
    QFETCH(bool, accessible);
    WindowRig rig;
    rig.c.mmReceive->setBytes("from TCP");
    rig.c.mmReceiveUDP->setBytes("from UDP");
    // A splitter dragged before: the UDP pane is tall.
    const int room = rig.c.spReceive->height() - rig.c.spReceive->handleWidth();
    rig.c.spReceive->setSizes({room / 4, room - room / 4});
    QVERIFY(rig.c.pnReceiveUDP->height() > rig.c.pnReceive->height() / 2 + 10);

    work(rig.c.btnArray, accessible);
    QTRY_COMPARE(rig.c.btnArray->text(), Captions::kTwoRows);
    QCOMPARE(rig.c.spReceive->orientation(), Qt::Horizontal);
    QCOMPARE(rig.c.pnReceiveUDP->width(), rig.c.pnReceive->width() / 2);
    QVERIFY(rig.c.pnReceiveUDP->x() > rig.c.pnReceiveTCP->x()); // at the right
    QCOMPARE(rig.c.pnReceiveUDP->height(), rig.c.pnReceive->height());

    work(rig.c.btnArray, accessible);
    QTRY_COMPARE(rig.c.btnArray->text(), Captions::kTwoColumns);
    QCOMPARE(rig.c.spReceive->orientation(), Qt::Vertical);
    QCOMPARE(rig.c.pnReceiveUDP->height(), rig.c.pnReceive->height() / 2);
    QVERIFY(rig.c.pnReceiveUDP->y() > rig.c.pnReceiveTCP->y()); // at the bottom
    QCOMPARE(rig.c.pnReceiveUDP->width(), rig.c.pnReceive->width());
    QCOMPARE(rig.c.mmReceive->bytes(), QByteArray("from TCP"));
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray("from UDP"));

    // The half is taken once: a taller window gives the TCP pane the room.
    const int udp = rig.c.pnReceiveUDP->height();
    const int receive = rig.c.pnReceive->height();
    rig.w->resize(rig.w->width(), rig.w->height() + 81);
    QTRY_VERIFY(rig.c.pnReceive->height() > receive);
    QCOMPARE(rig.c.pnReceiveUDP->height(), udp);
}

void TestLayoutToggles::sideBySideStoresAStackedTop()
{
    WindowRig rig;
    rig.c.btnArray->click();
    const int height = rig.c.pnReceive->height();
    // Side by side the UDP pane's own top is 0; stacked at 0 the TCP pane would
    // have no room at the next start.
    QCOMPARE(rig.w->geometryStore().receiveUDPTop(), height - height / 2);
    rig.w->close();
    StoredSettings file;
    QCOMPARE(file.value("0/Win/ReceiveUDPTop").toInt(), height - height / 2);
}

void TestLayoutToggles::desktopKeepsTheWindowInPlace()
{
    QFETCH(bool, accessible);
    WindowRig rig;
    QWindow *frame = rig.w->windowHandle();
    const QRect geometry = rig.w->geometry();
    const qint64 normalIcon = rig.c.btnDesktop->icon().cacheKey();
    QCOMPARE(Assign::hintOf(rig.c.btnDesktop), Captions::kNormalWindow);
    QVERIFY(!frame->flags().testFlag(Qt::WindowStaysOnTopHint));

    work(rig.c.btnDesktop, accessible);
    QTRY_COMPARE(Assign::hintOf(rig.c.btnDesktop), Captions::kTopmostWindow);
    QCOMPARE(rig.c.btnDesktop->toolTip(), Captions::kTopmostWindow);
    // A tool finds the button by the same name in either mode and reads the mode.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(rig.c.btnDesktop);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("窗体置顶"));
    QCOMPARE(iface->text(QAccessible::Description), Captions::kTopmostWindow);
    QVERIFY(frame->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(rig.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(rig.c.btnDesktop->icon().cacheKey() != normalIcon);
    // The same platform window, still shown, where it was and as large.
    QCOMPARE(rig.w->windowHandle(), frame);
    QVERIFY(rig.w->isVisible());
    QCOMPARE(rig.w->geometry(), geometry);

    work(rig.c.btnDesktop, accessible);
    QTRY_COMPARE(Assign::hintOf(rig.c.btnDesktop), Captions::kNormalWindow);
    QVERIFY(!frame->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!rig.w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("窗体置顶"));
    QCOMPARE(iface->text(QAccessible::Description), Captions::kNormalWindow);
    QCOMPARE(rig.w->windowHandle(), frame);
    QVERIFY(rig.w->isVisible());
    QCOMPARE(rig.w->geometry(), geometry);
    QTest::qWait(50);
    QCOMPARE(rig.w->geometry(), geometry);
}

void TestLayoutToggles::pasteOfferedExactlyWithText()
{
    WindowRig rig;
    QClipboard *clipboard = QGuiApplication::clipboard();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // What the menu offers as it opens: "复制 剪切 粘贴", a greyed item in brackets.
    const auto menuOffers = [&] {
        rightClick(rig.c.mmSendData);
        if (!QTest::qWaitFor([&] { return rig.c.pmSavetoList->isVisible(); }))
            return QStringLiteral("<no menu>");
        QStringList items;
        for (QAction *a : {rig.c.miCopySend, rig.c.miCutSend, rig.c.miPasteSend})
            items << (a->isEnabled() ? a->text() : '[' + a->text() + ']');
        rig.c.pmSavetoList->close();
        return items.join(' ');
    };

    clipboard->setImage(picture);
    QVERIFY(!clipboard->mimeData()->hasText());
    QCOMPARE(menuOffers(), QStringLiteral("复制 剪切 [粘贴]"));

    clipboard->setText(QStringLiteral("粘贴 text"));
    QCOMPARE(menuOffers(), QStringLiteral("复制 剪切 粘贴"));

    clipboard->setImage(picture); // greyed out again at the next opening
    QCOMPARE(menuOffers(), QStringLiteral("复制 剪切 [粘贴]"));
}

void TestLayoutToggles::paneMenusOfferCopyOnly()
{
    WindowRig rig;
    const QList<std::pair<ReceivePane *, QMenu *>> panes = {{rig.c.mmReceive, rig.c.pmCopy},
                                                            {rig.c.mmReceiveUDP, rig.c.pmCopyCOM}};
    for (const auto &[pane, menu] : panes) {
        rightClick(pane);
        QTRY_VERIFY(menu->isVisible());
        // The edit items, before the capture's group behind the separator.
        QStringList shown;
        for (QAction *a : menu->actions()) {
            if (a->isSeparator())
                break;
            if (a->isVisible())
                shown << a->text();
        }
        menu->close();
        QCOMPARE(shown, QStringList{QStringLiteral("复制")});
    }
}

void TestLayoutToggles::editItems_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("clipboard"); // after the item
    QTest::addColumn<QString>("sendArea");  // after the item

    // The send area holds "hello world" with "world" selected; the panes hold
    // "TCP arrival" and "UDP arrival" with their first three bytes selected.
    QTest::newRow("复制 of the TCP pane") << "miCopy"
                                          << "TCP"
                                          << "hello world";
    QTest::newRow("复制 of the UDP pane") << "miCopyCOM"
                                          << "UDP"
                                          << "hello world";
    QTest::newRow("复制 of the send area") << "miCopySend"
                                           << "world"
                                           << "hello world";
    QTest::newRow("剪切 of the send area") << "miCutSend"
                                           << "world"
                                           << "hello ";
    QTest::newRow("粘贴 over the selection") << "miPasteSend"
                                             << "在前"
                                             << "hello 在前";
}

void TestLayoutToggles::editItems()
{
    QFETCH(QString, item);
    QFETCH(QString, clipboard);
    QFETCH(QString, sendArea);
    WindowRig rig;
    QGuiApplication::clipboard()->setText(QStringLiteral("在前"));
    rig.c.mmSendData->setPlainText(QStringLiteral("hello world"));
    QTextCursor cursor = rig.c.mmSendData->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    rig.c.mmSendData->setTextCursor(cursor);
    rig.c.mmReceive->setBytes("TCP arrival");
    rig.c.mmReceive->setSelection(0, 3);
    rig.c.mmReceiveUDP->setBytes("UDP arrival");
    rig.c.mmReceiveUDP->setSelection(0, 3);

    auto *action = rig.w->findChild<QAction *>(item);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(rig.c.mmSendData->toPlainText(), sendArea);
    QCOMPARE(rig.c.mmReceive->bytes(), QByteArray("TCP arrival"));
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray("UDP arrival"));
}

LARKSPAN_WIDGET_TEST_MAIN(TestLayoutToggles)
#include "tst_layouttoggles.moc"
