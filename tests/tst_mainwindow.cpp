// The window as a user first sees it: controls, start texts, keys.
#include "controls/Assign.h"
#include "controls/CheckGroup.h"
#include "controls/FileNameEdit.h"
#include "controls/RadioGroup.h"
#include "controls/TitledPanel.h"
#include "controls/pane/ReceivePane.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Checks a freshly built main window through its object names and the MainControls struct, without
// any network traffic of its own. Qt Test calls init and cleanup around every test function and
// every data row, so each check gets its own window and no test may rely on what another left
// behind. The _data functions fill their tables before init runs, when no window exists. The
// startTexts rows go through textOf, which finds a control by name and picks the property that
// carries its text; the other tests mostly use m_rig->c directly, and the key tests send key
// events and read back the result.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Qt Test pairs a table with its test by the _data suffix, so both have to be renamed
    // together.
    void startTexts_data();
    void startTexts();
    void itemsOfTheGroups();
    void startState();
    void everyControlHasItsName();
    void sendButtonKeys();
    void keyFiltersDropOtherCharacters_data();
    void keyFiltersDropOtherCharacters();

private:
    QString textOf(const QString &name, const QString &property) const;

    // Owns the window under test; null outside the span from init to cleanup, and so null in the
    // _data functions.
    std::unique_ptr<WindowRig> m_rig;
};

void TestMainWindow::init()
{
    m_rig = std::make_unique<WindowRig>();
}

void TestMainWindow::cleanup()
{
    // Runs after a failed test too. Without the reset, the assignment in init would build the next
    // window while the old one was still alive.
    m_rig.reset();
}

// Returns the text a user would see for a named control, or a marker text when the name is not
// found, so that a wrong name shows up in the comparison's failure message instead of as a crash.
QString TestMainWindow::textOf(const QString &name, const QString &property) const
{
    // findChild searches descendants only and would not find the window itself, hence the special
    // case for its name.
    QObject *o = name == "frmMain" ? m_rig->w.get() : m_rig->w->findChild<QObject *>(name);
    if (!o)
        return QStringLiteral("<no control %1>").arg(name);
    // Has to come before the type checks: pnSetting and pnIOSetting have both a "text" and a
    // "hint" row, and the panel branch would answer the hint row with the title. The cast gives
    // null for anything that is not a widget, such as a QAction, so hint rows are for widgets.
    if (property == "hint")
        return Assign::hintOf(qobject_cast<QWidget *>(o));
    // Reads the window's title whatever name was given; it makes sense for frmMain only.
    if (property == "caption")
        return m_rig->w->windowTitle();
    if (auto *panel = qobject_cast<TitledPanel *>(o))
        return panel->title();
    // QGroupBox and QMenu keep their text in "title" and have no "text" property, so the general
    // read at the end would give an empty string for them.
    if (auto *box = qobject_cast<QGroupBox *>(o))
        return box->title();
    if (auto *menu = qobject_cast<QMenu *>(o))
        return menu->title();
    // Serves labels, buttons, line edits and actions alike through the meta-object. A type without
    // a "text" property gives an empty string here, not an error.
    return o->property("text").toString();
}

void TestMainWindow::startTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");
    // Name, property and expected text. The spaces inside the texts count, as in "绑  定" or the gap
    // in cbCycleSend, because the comparison is exact.
    const QList<std::array<const char *, 3>> rows = {
        {"frmMain", "caption", "Larkspan V3.1"},
        {"pnSetting", "text", "绑定-没有绑定"},
        {"epSendList", "text", "待发送数据列表"},
        {"gbTCPClient", "text", "已连接客户端列表"},
        {"sgSendData", "text", "数据发送区"},
        {"pnReceiveUDP", "text", "UDP数据接收显示区"},
        {"pnReceiveTCP", "text", "TCP数据接收显示区"},
        {"pnIOSetting", "text", "数据 I/O 设置"},
        {"rgSendOption", "text", "发送数据选项"},
        {"cgClientIO", "text", "客户端I/O选项"},
        {"rgInboundUDP", "text", "UDP接收数据转发选项"},
        {"rgInboundTCP", "text", "TCP接收到数据转发选项"},
        {"pnStatus", "text", "等待绑定"},
        {"rbServer", "text", "作为TCP服务器"},
        {"rbClient", "text", "作为TCP客户端"},
        {"lbLocalIP", "text", "本地IP列表："},
        {"lbRemoteIP", "text", "TCP远程IP："},
        {"lbPort", "text", "TCP端口："},
        {"lbUDPPort", "text", "UDP接收端口："},
        {"lbUDPRemoteIP", "text", "UDP目的地IP："},
        {"lbUDPRemotePort", "text", "UDP目的地端口："},
        {"btnActivate", "text", "绑  定"},
        {"lbHex", "text", "HEX"},
        {"lbDataList", "text", "数据列表"},
        {"lbSend", "text", "发送"},
        {"cbCycleSend", "text", "循环发送列表数据，间隔                   毫秒"},
        {"edtCycleTimer", "text", "1000"},
        {"cbAutoClear", "text", "自动清空"},
        {"cbHexDisplay", "text", "16进制显示"},
        {"btnClearReceive", "text", "清空接收区"},
        {"btnStopDisplay", "text", "停止显示接收"},
        {"btnArray", "text", "两列显示"},
        {"btnSaveData", "text", "保存数据"},
        {"cbBroadcast", "text", "广播发送"},
        {"btnClearSend", "text", "清空重填"},
        {"cbAutoSend", "text", "自动发送"},
        {"lbInteval", "text", "间隔                  毫秒"},
        {"edtTimer", "text", "1000"},
        {"cbSendHex", "text", "16进制发送"},
        {"btnSendData", "text", " 发  送"},
        {"btnSelFile", "text", "选择文件"},
        {"feFileName", "text", "请选择一个文本文件"},
        {"btnSendFile", "text", "发送文本文件"},
        {"btnList", "text", "隐藏"},
        {"lbTCPRX", "text", "TCP RX:"},
        {"lbRX", "text", "0"},
        {"lbTCPTX", "text", "TX:"},
        {"lbTX", "text", "0"},
        {"lbUDPR", "text", "UDP RX:"},
        {"lbUDPRX", "text", "0"},
        {"lbUDPT", "text", "TX:"},
        {"lbUDPTX", "text", "0"},
        {"btnCounterReset", "text", "RESET"},
        {"btnClose", "text", "退出"},
        {"pnIOSetting", "hint", "双击标题显示/隐藏设置选项"},
        {"pnSetting", "hint", "双击显示/隐藏绑定参数"},
        {"mmReceive", "hint", "此区域内键入内容可直接发往TCP"},
        {"mmReceiveUDP", "hint", "此区域内键入内容可直接发往UDP"},
        {"btnSendData", "hint", "热键：Alt+Enter"},
        {"btnDesktop", "hint", "普通窗体"},
        {"miCopySend", "text", "复制"},
        {"miCutSend", "text", "剪切"},
        {"miPasteSend", "text", "粘贴"},
        {"N1", "text", "保存至列表"},
        {"pi1", "text", "1"},
        {"pi20", "text", "20"},
        {"miDisconnect", "text", "断开所有客户端"},
        {"miSelectConnect", "text", "断开选定的客户端"},
        {"miCopy", "text", "复制"},
        {"miCopyCOM", "text", "复制"},
        {"btn1", "text", "1"},
        {"btn20", "text", "20"},
    };
    // The tag holds the property as well as the name, since some controls have two rows:
    // "btnSendData text" and "btnSendData hint". The literals are UTF-8 bytes and are decoded as
    // such for the Chinese texts.
    for (const auto &row : rows)
        QTest::addRow("%s %s", row[0], row[1])
            << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
}

void TestMainWindow::startTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    QCOMPARE(textOf(name, property), expected);
}

void TestMainWindow::itemsOfTheGroups()
{
    const MainControls &c = m_rig->c;
    // The order matters as much as the wording, because the groups are read by index: startState
    // expects index 0, which is the first text of each list here.
    QCOMPARE(c.rgSendOption->items(),
             QStringList({"同时发往TCP和UDP", "只向TCP发送", "只向UDP发送"}));
    QCOMPARE(c.rgInboundTCP->items(),
             QStringList({"转发所有客户端的数据至UDP", "忽略所有客户端的数据",
                          "只转发选定客户端数据至UDP"}));
    QCOMPARE(c.rgInboundUDP->items(), QStringList({"发往所有连接的TCP客户端", "忽略从UDP收到的数据",
                                                   "发往选定的TCP客户端"}));
    QCOMPARE(c.cgClientIO->items(), QStringList({"不转发到TCP", "不转发到UDP"}));
    // Description and pattern alternate between the bars, so these four parts make two filters.
    QCOMPARE(c.feFileName->filter(),
             QStringLiteral("Text files(*.txt)|*.txt|Ini files(*.ini)|*.ini"));
    // For an action this is its own flag, so it does not matter that the menus are closed.
    QVERIFY(!c.miCut->isVisible() && !c.miCutCOM->isVisible());
}

void TestMainWindow::startState()
{
    const MainControls &c = m_rig->c;
    QVERIFY(c.rbServer->isChecked() && !c.rbClient->isChecked());
    QVERIFY(!c.edtRemoteIP->isEnabled());
    // isHidden tells whether the widget itself was hidden. isVisible would also depend on its
    // ancestors, and the data I/O panel around these two starts rolled up.
    QVERIFY(!c.pnServerIO->isHidden() && c.pnClientIO->isHidden());
    // isVisible is true only when all ancestors are shown too, so this also requires the window to
    // be on show already.
    QVERIFY(c.pnConnectionList->isVisible());
    QVERIFY(!c.pnSetting->isRolled());
    QVERIFY(c.pnIOSetting->isRolled());
    // Index 0 means sending to both TCP and UDP, passing all clients' data on to UDP, and passing
    // UDP data on to all connected TCP clients.
    for (RadioGroup *g : {c.rgSendOption, c.rgInboundTCP, c.rgInboundUDP})
        QCOMPARE(g->itemIndex(), 0);
    QVERIFY(!c.cgClientIO->isChecked(0) && !c.cgClientIO->isChecked(1));
    QVERIFY(c.mmReceive->bytes().isEmpty() && c.mmReceiveUDP->bytes().isEmpty());
    QCOMPARE(c.lbTCPClient->count(), 0);
    QVERIFY(!c.cbAutoSend->isChecked() && !c.cbCycleSend->isChecked());
    QVERIFY(!m_rig->w->tmAutoSend().isActive() && !m_rig->w->tmCycleSend().isActive());
    // The casts give the list one element type, which the loop needs to deduce it from different
    // widget classes. On failure the object name tells which control was disabled.
    for (QWidget *w :
         {static_cast<QWidget *>(c.edtTimer), static_cast<QWidget *>(c.edtCycleTimer),
          static_cast<QWidget *>(c.cbAutoSend), static_cast<QWidget *>(c.cbCycleSend),
          static_cast<QWidget *>(c.btnSendData), static_cast<QWidget *>(c.btnSendFile)})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    // pixelSize gives -1 for a font sized in points, so this also requires a size set in pixels.
    QCOMPARE(c.mmReceive->font().pixelSize(), 13);
    // Guards the lines below: with an empty list, item(-1) would be null and reading its text
    // would crash.
    QVERIFY(c.lbIPList->count() >= 1);
    QCOMPARE(c.lbIPList->currentRow(), 0);
    // The loopback address comes last, after any other addresses: with three rows it is row 2,
    // with a single one it is row 0 and also the current row.
    QCOMPARE(c.lbIPList->item(c.lbIPList->count() - 1)->text(), QStringLiteral("127.0.0.1"));
    // The same text as the lbPort label has in startTexts_data, so a screen reader announces the
    // edit by its visible label.
    QCOMPARE(c.edtPort->accessibleName(), QStringLiteral("TCP端口："));
}

void TestMainWindow::everyControlHasItsName()
{
    // Of the numbered rows of the send list only the first and the last, 1 and 20, stand for the
    // series.
    const QStringList names = {"pnSend",
                               "pnLeft",
                               "pnSetting",
                               "epSendList",
                               "pnRight",
                               "pnIOSetting",
                               "pnReceive",
                               "pnReceiveSet",
                               "spBottomTop",
                               "pnBottom",
                               "pnSendData",
                               "sbMain",
                               "rbServer",
                               "rbClient",
                               "lbIPList",
                               "edtRemoteIP",
                               "edtPort",
                               "edtUDPPort",
                               "edtUDPRemoteIP",
                               "edtUDPRemotePort",
                               "shBinding",
                               "shBindingIn",
                               "btnActivate",
                               "pnTitle",
                               "pnListData",
                               "cb1",
                               "edt1",
                               "btn1",
                               "cb20",
                               "edt20",
                               "btn20",
                               "cbCycleSend",
                               "edtCycleTimer",
                               "rgSendOption",
                               "pnServerIO",
                               "rgInboundTCP",
                               "rgInboundUDP",
                               "pnClientIO",
                               "cgClientIO",
                               "pnReceiveTCP",
                               "mmReceive",
                               "spReceive",
                               "pnReceiveUDP",
                               "mmReceiveUDP",
                               "cbAutoClear",
                               "cbHexDisplay",
                               "btnClearReceive",
                               "btnStopDisplay",
                               "btnArray",
                               "btnSaveData",
                               "pnConnectionList",
                               "gbTCPClient",
                               "lbTCPClient",
                               "cbBroadcast",
                               "sgSendData",
                               "mmSendData",
                               "btnClearSend",
                               "cbAutoSend",
                               "lbInteval",
                               "edtTimer",
                               "cbSendHex",
                               "btnSendData",
                               "btnSelFile",
                               "feFileName",
                               "btnSendFile",
                               "btnDesktop",
                               "btnList",
                               "pnStatus",
                               "btnCounterReset",
                               "btnClose",
                               "pmSavetoList",
                               "pmClearConnect",
                               "pmCopy",
                               "pmCopyCOM"};
    for (const QString &name : names) {
        // Exactly one, not at least one: with a duplicate, findChild in textOf could return the
        // wrong object without notice.
        const auto found = m_rig->w->findChildren<QObject *>(name);
        QVERIFY2(found.size() == 1, qPrintable(name));
    }
    // The loop accepts any QObject of that name; the typed search gives null when the class is
    // another one.
    QVERIFY(m_rig->w->findChild<ReceivePane *>("mmReceive"));
    QVERIFY(m_rig->w->findChild<QPlainTextEdit *>("mmSendData"));
}

void TestMainWindow::sendButtonKeys()
{
    const MainControls &c = m_rig->c;
    QSignalSpy pressed(c.btnSendData, &QPushButton::clicked);

    // Alt+Enter from inside the multi-line send area, which keeps plain Enter.
    c.mmSendData->setFocus();
    // The area has the focus, so the key has to reach the button from a widget that handles Enter
    // itself.
    QTest::keyClick(c.mmSendData, Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(pressed.count(), 1);
    QTest::keyClick(c.mmSendData, Qt::Key_Return);
    QCOMPARE(pressed.count(), 1);
    // Exactly one newline: plain Enter typed it, and Alt+Enter left nothing in the text.
    QCOMPARE(c.mmSendData->toPlainText(), QStringLiteral("\n"));

    // Plain Enter in a one-line edit reaches the default button.
    c.edtUDPRemotePort->setFocus();
    QTest::keyClick(c.edtUDPRemotePort, Qt::Key_Return);
    QCOMPARE(pressed.count(), 2);

    // Neither way may get round a disabled button: the count stays at 2, one from Alt+Enter and
    // one from the one-line edit.
    c.btnSendData->setEnabled(false);
    QTest::keyClick(c.mmSendData, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(c.edtUDPRemotePort, Qt::Key_Return);
    QCOMPARE(pressed.count(), 2);
}

void TestMainWindow::keyFiltersDropOtherCharacters_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // The dot is dropped here but kept in the address row below, so the two kinds of edit need
    // different filters.
    QTest::newRow("port keeps digits") << "edtPort"
                                       << "1a2.b3"
                                       << "123";
    QTest::newRow("UDP port") << "edtUDPPort"
                              << "x9 9"
                              << "99";
    // The minus sign goes and the digit stays, so a negative number cannot be typed.
    QTest::newRow("destination port") << "edtUDPRemotePort"
                                      << "-5"
                                      << "5";
    QTest::newRow("address keeps dots") << "edtUDPRemoteIP"
                                        << "10.0.0.x1"
                                        << "10.0.0.1";
    QTest::newRow("Chinese dropped") << "edtUDPRemoteIP"
                                     << "1端"
                                     << "1";
}

// Types the characters one by one as key events, since text set from code would not go through the
// keyboard path. A new row must name an existing QLineEdit and keep at least one character, as the
// Backspace step removes one.
void TestMainWindow::keyFiltersDropOtherCharacters()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    auto *e = m_rig->w->findChild<QLineEdit *>(edit);
    // Removes the start value, which would otherwise stand in front of the typed characters.
    e->clear();
    for (QChar ch : typed) { // QTest::keyClicks takes ASCII only
        // Qt's key codes for letters are those of the capitals: 'a' becomes 0x41, Qt::Key_A, while
        // '.' stays 0x2E. A character such as 端 has no key code, so it gets 0 and is carried by
        // the event's text alone.
        const int key = ch.unicode() < 0x80 ? QChar(ch).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        // sendEvent delivers at once and does not take ownership, so events on the stack are fine
        // and the text can be compared right after the loop.
        QApplication::sendEvent(e, &press);
        QApplication::sendEvent(e, &release);
    }
    QCOMPARE(e->text(), kept);

    // Backspace passes; the copy/paste control characters do not.
    QTest::keyClick(e, Qt::Key_Backspace);
    QCOMPARE(e->text(), kept.left(kept.size() - 1));
    e->selectAll();
    // With everything selected, a cut that got through would empty the edit: "123" is "12" after
    // Backspace and has to stay "12".
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(e->text(), kept.left(kept.size() - 1));
}

// Q_OBJECT in a .cpp file needs its moc output included after the class, as done below; without it
// the class would not link.
LARKSPAN_WIDGET_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
