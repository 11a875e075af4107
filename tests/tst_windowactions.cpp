// The window driven from outside, as a user, a screen reader or a test robot does:
// accessibility actions, Enter on buttons, the frame's title, placement, the
// window's accessible role.
#include "bytes/HexCodec.h"
#include "controls/Assign.h"
#include "controls/Captions.h"
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/MessageBoxAlerts.h"
#include "controls/RadioGroup.h"
#include "controls/TitledPanel.h"
#include "controls/pane/ReceivePane.h"
#include "datapath/Bridge.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <initializer_list>

namespace {

// One control with a handler: how to prepare the window, and what the window shows
// afterwards, as a text to compare.
struct HandlerCase {
    // Becomes the first half of the row's name, and everyWayRunsTheHandlerOnce also looks at it to
    // find the one row that may show a message.
    const char *name;
    // Looked up in the rig it is given, since every row has a window of its own.
    std::function<QAbstractButton *(WindowRig &)> control;
    // Runs before clicks are counted. It must leave a state that one run of the handler visibly
    // changes.
    std::function<void(WindowRig &)> prepare;
    // Polled until it gives the expected text and then read once more, so it may only look at the
    // window, never change it.
    std::function<QString(WindowRig &)> shows;
    QString expected;
};

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

// isHidden() tells only whether the widget itself was hidden. isVisible() would also be false
// while a panel around it is closed, and would say nothing about the role.
QString roleLayout(WindowRig &r)
{
    return QStringLiteral("remote IP %1, client options %2, client list %3")
        .arg(onOff(r.c.edtRemoteIP->isEnabled()), onOff(!r.c.pnClientIO->isHidden()),
             onOff(!r.c.pnConnectionList->isHidden()));
}

// findChild() gives the first tool button it meets below the panel, so the roll button has to come
// before any other one there.
QAbstractButton *rollButtonOf(TitledPanel *panel)
{
    return panel->findChild<QToolButton *>();
}

const QList<HandlerCase> &handlerCases()
{
    // Built once, at the first call, so the index that a data slot stores still means the same
    // case when the test runs. The lambdas capture nothing and get the rig as an argument, which
    // lets one list serve every window.
    static const QList<HandlerCase> cases = {
        {"cbHexDisplay", [](WindowRig &r) { return r.c.cbHexDisplay; },
         [](WindowRig &r) {
             // Both panes get bytes, because the one box has to convert both: the expected text is
             // made from "AB" and "C" by the codec itself, joined by the same bar as the panes'
             // contents.
             r.c.mmReceive->setBytes("AB");
             r.c.mmReceiveUDP->setBytes("C");
         },
         [](WindowRig &r) {
             return QString::fromLatin1(r.c.mmReceive->bytes() + '|' + r.c.mmReceiveUDP->bytes());
         },
         QString::fromLatin1(HexCodec::FormatHexDisplay("AB") + '|' +
                             HexCodec::FormatHexDisplay("C"))},
        {"rbClient", [](WindowRig &r) { return r.c.rbClient; }, [](WindowRig &) {}, roleLayout,
         "remote IP on, client options on, client list off"},
        {"rbServer", [](WindowRig &r) { return r.c.rbServer; },
         [](WindowRig &r) { r.setRole(false); }, roleLayout,
         "remote IP off, client options off, client list on"},
        {"btnActivate", [](WindowRig &r) { return r.c.btnActivate; },
         [](WindowRig &r) {
             // The UDP port is one found free, so that binding does not fail on a port that is
             // already taken.
             r.setEdits(QStringLiteral("127.0.0.1"), QStringLiteral("0"),
                        QString::number(r.freeUdpPort()));
         },
         [](WindowRig &r) { return r.c.btnActivate->text(); }, Captions::kBound},
        {"cb7", [](WindowRig &r) { return r.c.cb[6]; }, [](WindowRig &) {},
         [](WindowRig &) {
             // Its handler stores the entry.
             StoredSettings file;
             // The array counts from 0 and the stored keys from 1, so cb[6] is read back as cb7.
             // The file is opened anew at each poll and so shows what the handler has stored so
             // far.
             return onOff(file.value("0/Datalist/cb7").toBool());
         },
         "on"},
        {"cbCycleSend", [](WindowRig &r) { return r.c.cbCycleSend; },
         [](WindowRig &r) {
             // As while the list is being sent.
             r.c.cbCycleSend->setChecked(true);
             // The running state is put together by hand. setChecked() does not emit clicked, so
             // the handler has not run yet, and the single click of the test is the one that
             // unticks the box and has to put all three things back.
             r.w->tmCycleSend().start();
             r.c.btnSendData->setEnabled(false);
             r.c.cbAutoSend->setEnabled(false);
         },
         [](WindowRig &r) {
             return QStringLiteral("timer %1, send %2, auto send %3")
                 .arg(onOff(r.w->tmCycleSend().isActive()), onOff(r.c.btnSendData->isEnabled()),
                      onOff(r.c.cbAutoSend->isEnabled()));
         },
         "timer off, send on, auto send on"},
        {"cbAutoSend", [](WindowRig &r) { return r.c.cbAutoSend; },
         [](WindowRig &r) {
             r.c.cbAutoSend->setChecked(true);
             // Built by hand in the same manner as for cycle send. The click unticks the box, and
             // the handler must stop the timer and enable the interval edit and the other box.
             r.w->tmAutoSend().start();
             r.c.edtTimer->setEnabled(false);
             r.c.cbCycleSend->setEnabled(false);
         },
         [](WindowRig &r) {
             return QStringLiteral("timer %1, interval %2, cycle send %3")
                 .arg(onOff(r.w->tmAutoSend().isActive()), onOff(r.c.edtTimer->isEnabled()),
                      onOff(r.c.cbCycleSend->isEnabled()));
         },
         "timer off, interval on, cycle send on"},
        {"btnStopDisplay", [](WindowRig &r) { return r.c.btnStopDisplay; }, [](WindowRig &) {},
         [](WindowRig &r) { return r.c.btnStopDisplay->text(); }, Captions::kStopped},
        {"btnClearReceive", [](WindowRig &r) { return r.c.btnClearReceive; },
         [](WindowRig &r) {
             r.c.mmReceive->setBytes("AB");
             r.c.mmReceiveUDP->setBytes("C");
         },
         [](WindowRig &r) {
             // Sizes are compared, so 2 and 1 bytes beforehand must both become 0.
             return QStringLiteral("%1|%2")
                 .arg(r.c.mmReceive->bytes().size())
                 .arg(r.c.mmReceiveUDP->bytes().size());
         },
         "0|0"},
        {"btnCounterReset", [](WindowRig &r) { return r.c.btnCounterReset; },
         [](WindowRig &r) {
             // One TCP and one UDP counter are made to differ from 0, so a reset that covered only
             // one kind would leave its 12 or 7 in the text.
             r.c.lbRX->setText(QStringLiteral("12"));
             r.c.lbUDPTX->setText(QStringLiteral("7"));
         },
         [](WindowRig &r) {
             return QStringList{r.c.lbRX->text(), r.c.lbTX->text(), r.c.lbUDPRX->text(),
                                r.c.lbUDPTX->text()}
                 .join(QLatin1Char(' '));
         },
         "0 0 0 0"},
        {"btnClearSend", [](WindowRig &r) { return r.c.btnClearSend; },
         [](WindowRig &r) { r.c.mmSendData->setPlainText(QStringLiteral("AT")); },
         [](WindowRig &r) { return r.c.mmSendData->toPlainText(); }, ""},
        {"btnSendData", [](WindowRig &r) { return r.c.btnSendData; }, [](WindowRig &) {},
         [](WindowRig &r) { return r.alerts.texts().join(QLatin1Char('|')); }, "请先绑定接口"},
        {"pnIOSetting roll button", [](WindowRig &r) { return rollButtonOf(r.c.pnIOSetting); },
         [](WindowRig &) {}, [](WindowRig &r) { return onOff(r.c.pnIOSetting->isRolled()); },
         "off"},
        {"btnClose", [](WindowRig &r) { return r.c.btnClose; }, [](WindowRig &) {},
         [](WindowRig &r) { return onOff(r.w->isVisible()); }, "off"},
    };
    return cases;
}

// The frames of the three kinds of message box, each opened over `parent` as the
// program opens them, in the order warning, information, error.
QStringList boxFrames(QWidget *parent)
{
    MessageBoxAlerts alerts(parent);
    QStringList frames;
    // Each alert call blocks in the box's own event loop until the box is closed. The zero timer
    // is therefore set before the call and fires inside that loop, when the box is already open.
    const auto readAndClose = [&] {
        QTimer::singleShot(0, parent, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    // The title is taken before the click, since the click closes the box. Hidden
                    // boxes are passed over, as the list of top-level widgets holds those too.
                    frames << frameText(box->windowHandle()->title());
                    box->button(QMessageBox::Ok)->click();
                }
        });
    };
    // The timer serves a single box, so it must be set again before each call. Without it the call
    // would wait for a user who never comes.
    readAndClose();
    alerts.warning(QStringLiteral("数据发往TCP网络失败"));
    readAndClose();
    alerts.information(QStringLiteral("请先绑定接口"));
    readAndClose();
    alerts.error(QStringLiteral("Access violation"));
    return frames;
}

// Names an object for a report: its class and name, then its nearest named owners.
QString describe(const QObject *object)
{
    // An accessible element need not have a QObject behind it, as with the items of a list.
    if (!object)
        return QStringLiteral("(no object)");
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (!object->objectName().isEmpty())
        text += QLatin1Char(' ') + object->objectName();
    int named = 0;
    // Climbs until two named owners are found and passes over unnamed ones and Qt's own "qt_"
    // names. An unnamed line edit in a panel named pnSetting would read "QLineEdit in pnSetting",
    // followed by the next named owner.
    for (const QObject *o = object->parent(); o && named < 2; o = o->parent())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) {
            text += QStringLiteral(" in ") + o->objectName();
            ++named;
        }
    return text;
}

// Walks the accessibility tree from `iface` as an assistive tool does and lists every
// element that takes the focus or offers an action but has no name to be found by.
void findNameless(QAccessibleInterface *iface, QStringList &found, int depth = 0)
{
    // child() may give null or an element whose object is gone; both end here. The depth limit
    // ends the walk even if a tree leads back into itself.
    if (!iface || !iface->isValid() || depth > 50)
        return;
    // Null for an element that offers no actions, so it is tested before the names are asked for.
    QAccessibleActionInterface *actions = iface->actionInterface();
    const bool workable =
        iface->state().focusable || (actions && !actions->actionNames().isEmpty());
    // A name made of blanks counts as missing, since a user could not search for it or hear it.
    if (workable && iface->text(QAccessible::Name).trimmed().isEmpty())
        found << describe(iface->object());
    // The walk goes on below every element, whether it was reported or not, so one run lists all
    // offenders in this part of the tree.
    for (int i = 0; i < iface->childCount(); ++i)
        findNameless(iface->child(i), found, depth + 1);
}

} // namespace

// Most state is judged from outside, by what the window shows or the platform window reports. Two
// tests build the window themselves instead of using WindowRig, because they need something in
// place before it exists: a display name left behind, and a stored size.
class TestWindowActions : public QObject {
    Q_OBJECT
private slots:
    void everyWayRunsTheHandlerOnce_data();
    void everyWayRunsTheHandlerOnce();
    void bridgeSeesTheControlsEveryWay_data();
    void bridgeSeesTheControlsEveryWay();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void frameReadsTheCaptionInEveryState();
    void startCaptionIgnoresAnEarlierDisplayName();
    void centredOnTheScreen_data();
    void centredOnTheScreen();
    void windowHasTheWindowRole();
    void everyWorkableElementHasAName_data();
    void everyWorkableElementHasAName();
};

// A row per case and way, "<case> by <way>": the case's index and the way.
template <class Case>
void addRowsByWay(const QList<Case> &cases, std::initializer_list<const char *> ways)
{
    // A row carries the position in the list, not the case: QFETCH needs a type known to Qt's
    // meta-type system, and int already is. All that a case type must offer here is a `name`.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("way");
    for (int i = 0; i < cases.size(); ++i)
        for (const char *way : ways)
            QTest::addRow("%s by %s", cases[i].name, way) << i << QString::fromLatin1(way);
}

void TestWindowActions::everyWayRunsTheHandlerOnce_data()
{
    // Fourteen cases in three ways give 42 rows, the first named "cbHexDisplay by accessibility
    // action". The test compares these words, and its last branch takes whatever is neither of the
    // first two, so a new way needs a branch of its own.
    addRowsByWay(handlerCases(), {"accessibility action", "mouse", "space key"});
}

void TestWindowActions::everyWayRunsTheHandlerOnce()
{
    QFETCH(int, index);
    QFETCH(QString, way);
    const HandlerCase &row = handlerCases()[index];
    WindowRig rig;
    QAbstractButton *control = row.control(rig);
    QVERIFY(control);
    row.prepare(rig);
    // The spy is created after prepare, so clicks made while setting up are not counted.
    QSignalSpy clicked(control, &QAbstractButton::clicked);

    if (way == "accessibility action") {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY(actions);
        // The action an assistive tool finds offered for this kind of control.
        const QString action = control->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                                      : QAccessibleActionInterface::pressAction();
        // doAction() is given a name, so the test first makes sure that the control really offers
        // this action and would not be asked for something it does not know.
        QVERIFY2(actions->actionNames().contains(action), qPrintable(action));
        actions->doAction(action);
    } else if (way == "mouse") {
        // A check box or radio button is hit on its indicator at the left.
        const QPoint at =
            control->isCheckable() ? QPoint(6, control->height() / 2) : control->rect().center();
        QTest::mouseClick(control, Qt::LeftButton, {}, at);
    } else {
        QTest::keyClick(control, Qt::Key_Space);
    }

    // Polling is needed because an accessibility action shows the button pressed first and clicks
    // only afterwards. Mouse and key have already clicked by the time they return.
    QTRY_COMPARE(row.shows(rig), row.expected);
    QCOMPARE(clicked.count(), 1);
    if (way == "accessibility action") {
        // The tool still sees the kind of control and its new state.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        // Being checkable is asked first, so push buttons and tool buttons both have to report
        // Button, and only then are radio buttons told from check boxes.
        const QAccessible::Role role = !control->isCheckable() ? QAccessible::Button
                                       : qobject_cast<QRadioButton *>(control)
                                           ? QAccessible::RadioButton
                                           : QAccessible::CheckBox;
        QCOMPARE(iface->role(), role);
        QCOMPARE(bool(iface->state().checked), control->isChecked());
    }
    // Nothing more follows: a second run would undo or repeat the first.
    QTest::qWait(50);
    QCOMPARE(row.shows(rig), row.expected);
    // The text alone would not show every repeat: clearing empty panes again still reads "0|0".
    // The count catches that case.
    QCOMPARE(clicked.count(), 1);
    // The send button is pressed while nothing is bound, so a message is its expected result. In
    // every other row a message means that the handler ran into trouble.
    if (QByteArray(row.name) != "btnSendData")
        QVERIFY2(rig.alerts.messages.isEmpty(), qPrintable(rig.alerts.texts().join(" | ")));
}

// A control that holds one of the bridge's settings, and that setting as text.
struct SettingCase {
    const char *name;
    // The button whose change should reach the bridge, looked up anew in each row's window.
    std::function<QAbstractButton *(WindowRig &)> control;
    // Reads the bridge and not the control, as the question is whether the change has arrived
    // there. Enumerations are turned into numbers, so choosing item(2) of rgInboundTCP must give
    // "2".
    std::function<QString(const BridgeSettings &)> setting;
    // `before` has to be the value of a newly started window and to differ from `after`; otherwise
    // the test could not tell a change from none.
    QString before, after;
};

const QList<SettingCase> &settingCases()
{
    static const QList<SettingCase> cases = {
        {"rbClient", [](WindowRig &r) { return r.c.rbClient; },
         [](const BridgeSettings &s) { return onOff(s.role == Role::Client); }, "off", "on"},
        {"rgInboundTCP selected client", [](WindowRig &r) { return r.c.rgInboundTCP->item(2); },
         [](const BridgeSettings &s) { return QString::number(int(s.inboundTcp)); }, "0", "2"},
        {"rgInboundUDP ignore", [](WindowRig &r) { return r.c.rgInboundUDP->item(1); },
         [](const BridgeSettings &s) { return QString::number(int(s.inboundUdp)); }, "0", "1"},
        {"cgClientIO no forward to UDP", [](WindowRig &r) { return r.c.cgClientIO->item(1); },
         [](const BridgeSettings &s) { return onOff(s.noForwardToUdp); }, "off", "on"},
    };
    return cases;
}

void TestWindowActions::bridgeSeesTheControlsEveryWay_data()
{
    // Four settings in three ways give 12 rows. "assignment" stands for a change made by the
    // program's own code and is the last branch of the test.
    addRowsByWay(settingCases(), {"accessibility action", "mouse", "assignment"});
}

// The bridge holds its settings; what a control shows reaches it however the control
// changed, before any handler of that control runs.
void TestWindowActions::bridgeSeesTheControlsEveryWay()
{
    QFETCH(int, index);
    QFETCH(QString, way);
    const SettingCase &row = settingCases()[index];
    WindowRig rig;
    const Bridge &bridge = rig.w->bridge();
    QAbstractButton *control = row.control(rig);
    QVERIFY(control);
    // Checks the starting value first, so the later comparison proves a change and not a value
    // that was there already.
    QCOMPARE(row.setting(bridge.settings()), row.before);
    QStringList seenByHandler;
    // Notes the bridge's value at the moment of each click. A bridge that was told only after the
    // click would leave `before` in this list.
    QObject::connect(control, &QAbstractButton::clicked, control,
                     [&] { seenByHandler << row.setting(bridge.settings()); });

    if (way == "accessibility action") {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    } else if (way == "mouse") {
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(6, control->height() / 2));
    } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
        // Radio buttons and check boxes are assigned through different helpers. Either one must
        // also raise clicked, as the list compared at the end wants one entry for this way too.
        Assign::radio(radio, true);
    } else {
        Assign::checked(control, true);
    }
    // An action clicks as a key does, once the button has shown itself pressed.
    QTRY_COMPARE(control->isChecked(), true);
    QCOMPARE(row.setting(bridge.settings()), row.after);
    // A list with one entry demands two things: the click came exactly once, and the bridge
    // already held the new value then.
    QCOMPARE(seenByHandler, QStringList{row.after});
}

void TestWindowActions::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed"); // the button that Enter presses

    // The first name gets the focus, the second is the button expected to react. Buttons react
    // themselves; for the other widgets Enter falls to the send button.
    const QList<std::pair<const char *, const char *>> rows = {
        {"btnStopDisplay", "btnStopDisplay"},   // a push button
        {"btnCounterReset", "btnCounterReset"}, // another
        {"btn3", "btn3"},                       // a list entry's tool button
        {"btnClose", "btnClose"},
        {"btnSendData", "btnSendData"},
        {"edtUDPRemotePort", "btnSendData"}, // a one-line edit takes no Enter
        {"cbBroadcast", "btnSendData"},      // nor does a check box
        {"rbServer", "btnSendData"},         // or a radio button
        {"lbTCPClient", "btnSendData"},      // or the client list
    };
    for (const auto &[focus, pressed] : rows) {
        // Return and the keypad's Enter are different keys in Qt, so the nine pairs give 18 rows.
        QTest::addRow("Enter on %s", focus) << focus << int(Qt::Key_Return) << pressed;
        QTest::addRow("keypad Enter on %s", focus) << focus << int(Qt::Key_Enter) << pressed;
    }
}

void TestWindowActions::enterPressesTheFocusedButton()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    WindowRig rig;
    // A widget gets the keyboard focus only in the active window, so without this wait the focus
    // check below could fail for reasons outside the program.
    QVERIFY(QTest::qWaitForWindowActive(rig.w.get()));
    auto *target = rig.w->findChild<QAbstractButton *>(pressed);
    auto *focused = rig.w->findChild<QWidget *>(focus);
    QVERIFY(target && focused);
    // In the rows that expect the send button both spies watch the same object and count the same
    // clicks.
    QSignalSpy targetClicked(target, &QAbstractButton::clicked);
    QSignalSpy sendClicked(rig.c.btnSendData, &QAbstractButton::clicked);

    focused->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), focused);
    // Qt marks keypad keys with this modifier, so the event looks like one from a real keyboard.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(focused, Qt::Key(key), modifiers);

    QCOMPARE(targetClicked.count(), 1);
    // A button that has the focus must keep Enter to itself and not set off a send as well.
    if (target != rig.c.btnSendData)
        QCOMPARE(sendClicked.count(), 0);

    // Alt+Enter keeps pressing the send button, wherever the focus is.
    if (focused->isVisible()) {
        QTest::keyClick(focused, Qt::Key_Return, Qt::AltModifier);
        // With the send button as target the count is 2, one for Enter and one for Alt+Enter;
        // otherwise Alt+Enter brings the only click. The row for btnClose does not get here, as
        // its window is no longer visible.
        QCOMPARE(sendClicked.count(), target == rig.c.btnSendData ? 2 : 1);
    }
}

void TestWindowActions::frameReadsTheCaptionInEveryState()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QWindow *frame = rig.w->windowHandle();
    QVERIFY(frame);
    // Recorded as each title reaches the platform window.
    QStringList shown;
    connect(frame, &QWindow::windowTitleChanged, this,
            [&](const QString &title) { shown << frameText(title); });

    // Compares the caption at each stage it passes: the widget, its platform window and the last
    // text recorded for the frame. QCOMPARE leaves only this lambda when it fails, so the test has
    // to ask currentTestFailed() after each call.
    const auto check = [&](const QString &caption) {
        QCOMPARE(rig.w->windowTitle(), caption);
        QCOMPARE(frame->title(), caption);
        // last() on an empty list is not allowed, so a missing title has to fail here first.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last(), caption);
        QCOMPARE(frameText(frame->title()), caption);
        // A box's frame reads its kind's title alone, whatever the caption.
        QCOMPARE(
            boxFrames(rig.w.get()),
            (QStringList{QStringLiteral("警告"), QStringLiteral("信息"), QStringLiteral("错误")}));
    };

    // The signal tells of changes only, and none has come since the connection was made, so the
    // first entry is added by hand.
    shown << frameText(frame->title()); // the start state, before any change
    check(Captions::kCaption);
    if (QTest::currentTestFailed())
        return;

    // The window starts as a server, so the first round binds in that role. Unbinding must bring
    // back the plain caption, and the client role then goes through the same two steps.
    QVERIFY2(rig.bind(), rig.failure());
    check(QStringLiteral("Larkspan V3.1——TCP服务器模式"));
    if (QTest::currentTestFailed())
        return;
    rig.clickActivate();
    check(Captions::kCaption);
    if (QTest::currentTestFailed())
        return;

    rig.setRole(false);
    QVERIFY2(rig.bind(), rig.failure());
    check(QStringLiteral("Larkspan V3.1——TCP客户端模式"));
    if (QTest::currentTestFailed())
        return;
    rig.clickActivate();
    check(Captions::kCaption);
}

// The display name belongs to the whole process, and Qt can add it to the title on a window's
// frame. A name left by an earlier window must therefore be gone before this window shows its
// first title.
void TestWindowActions::startCaptionIgnoresAnEarlierDisplayName()
{
    // As another window of the process left it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Larkspan V3.1——TCP服务器模式"));
    TestEnv env;
    // Declared before the window, which holds a pointer to it, and so destroyed after it.
    RecordingAlerts alerts;
    TfrmMain w(&alerts);
    w.winId(); // the platform window exists before the start texts are set
    QStringList shown;
    connect(w.windowHandle(), &QWindow::windowTitleChanged, this,
            [&](const QString &title) { shown << frameText(title); });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.windowTitle(), Captions::kCaption);
    // The whole list is compared, not just its last entry, so a wrong title that is put right a
    // moment later still fails.
    QCOMPARE(shown, QStringList{Captions::kCaption});
}

void TestWindowActions::centredOnTheScreen_data()
{
    QTest::addColumn<int>("width");  // stored; 0 for a fresh profile
    QTest::addColumn<int>("height"); // stored
    QTest::newRow("default size") << 0 << 0;
    QTest::newRow("stored size") << 600 << 420;
    QTest::newRow("odd stored size") << 501 << 377;
}

void TestWindowActions::centredOnTheScreen()
{
    QFETCH(int, width);
    QFETCH(int, height);
    TestEnv env;
    if (width) {
        {
            // The inner block ends the first window before the file is edited, so nothing it
            // stores on closing can replace the sizes set below. For a fresh profile, width 0, all
            // of this is skipped.
            RecordingAlerts alerts;
            auto first = startWindow(alerts); // writes the defaults
            first->close();
        }
        StoredSettings file;
        file.setValue("0/Win/WinWidth", width);
        file.setValue("0/Win/WinHeigh", height);
    }
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    // Makes sure that the stored size was really taken over, as otherwise these rows would only
    // repeat the default one.
    if (width)
        QCOMPARE(w->size(), QSize(width, height));

    // The available area leaves out task bars and the like. The frame includes title bar and
    // borders, so it is the whole visible window that has to be centred, not just its contents.
    const QRect area = w->screen()->availableGeometry();
    const QRect frame = w->windowHandle()->frameGeometry(); // as the platform knows it
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())));
    // Equal margins left and right, above and below, to the pixel that an odd
    // difference leaves over.
    QVERIFY(qAbs((frame.left() - area.left()) - (area.right() - frame.right())) <= 1);
    QVERIFY(qAbs((frame.top() - area.top()) - (area.bottom() - frame.bottom())) <= 1);
}

void TestWindowActions::windowHasTheWindowRole()
{
    WindowRig rig;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(rig.w.get());
    QVERIFY(iface);
    // The role is what tells a screen reader that this element is a window; the name it reads out
    // is checked separately.
    QCOMPARE(iface->role(), QAccessible::Window);
    // A screen reader announces the window by its title.
    QCOMPARE(iface->text(QAccessible::Name), Captions::kCaption);
}

void TestWindowActions::everyWorkableElementHasAName_data()
{
    // The role decides which parts are on show: the client list for a server, the client options
    // for a client. Both roles are needed to meet both sets of controls.
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("open"); // the two rolling panels open, the desktop button pressed
    QTest::newRow("as started") << true << false;
    QTest::newRow("client role, all open") << false << true;
}

void TestWindowActions::everyWorkableElementHasAName()
{
    QFETCH(bool, server);
    QFETCH(bool, open);
    WindowRig rig;
    rig.setRole(server);
    // Done after the role is set, so the walk sees the client's controls with both panels open.
    if (open) {
        rig.c.pnSetting->setRolled(false);
        rig.c.pnIOSetting->setRolled(false);
        rig.c.btnDesktop->click();
    }
    QStringList nameless;
    // The names are collected before anything is judged, so a failure lists every nameless element
    // at once.
    findNameless(QAccessible::queryAccessibleInterface(rig.w.get()), nameless);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral("; "))));
}

// As the class is defined in this source file, its moc output has to follow it here.
LARKSPAN_WIDGET_TEST_MAIN(TestWindowActions)
#include "tst_windowactions.moc"
