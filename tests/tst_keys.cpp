// Keys and input-method text as a user types them into the real window: line breaks
// of the send area, control keys and characters typed into the receive panes, the
// key filters of the binding edits. The bytes are read at real loopback peers.
#include "bytes/Gbk.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTcpSocket>
#include <QTest>

namespace {

void commit(QWidget *w, const QString &text)
{
    // As an input method does it: the composition first, then the commit.
    QInputMethodEvent preedit(QStringLiteral("ke"), {});
    QApplication::sendEvent(w, &preedit);
    QInputMethodEvent done;
    done.setCommitString(text);
    QApplication::sendEvent(w, &done);
}

void typeText(QWidget *w, const QString &text)
{
    // One key press per character, with the character as its text, as a keyboard
    // layout gives it (QTest::keyClicks takes ASCII only).
    for (QChar ch : text) {
        const int key = ch.unicode() < 0x80 ? ch.toUpper().unicode() : int(Qt::Key_unknown);
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key(key), QString(ch), Qt::NoModifier);
    }
}

// True when every CJK font the package may bring that is installed here has a glyph
// for `ch`, and one of them is installed (the test set-up installs the first).
bool drawnByPackageFonts(QChar ch)
{
    int installed = 0;
    for (const char *family : {"WenQuanYi Micro Hei", "Noto Sans CJK SC"}) {
        const QFont font(QString::fromLatin1(family));
        if (QFontInfo(font).family() != QLatin1String(family))
            continue;
        ++installed;
        if (!QRawFont::fromFont(font).supportsCharacter(ch))
            return false;
    }
    return installed > 0;
}

// The window bound in the server role with one client, or in the client role.
QTcpSocket *connectPeer(WindowRig &rig, bool server)
{
    if (!server)
        return rig.connectAsClient();
    if (!rig.bind())
        return nullptr;
    return rig.addClient();
}

} // namespace

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void sendAreaLineBreaksAreCrLf_data();
    void sendAreaLineBreaksAreCrLf();
    void controlKeysInPanesAreSent_data();
    void controlKeysInPanesAreSent();
    void charactersTypedIntoTcpPaneReachSendArea_data();
    void charactersTypedIntoTcpPaneReachSendArea();
    void inputMethodTextIsFiltered_data();
    void inputMethodTextIsFiltered();
    void keysWithoutCharacterWorkInFilteredEdits_data();
    void keysWithoutCharacterWorkInFilteredEdits();
};

void TestKeys::sendAreaLineBreaksAreCrLf_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("pasted"); // instead of the key, when not empty

    const int none = Qt::NoModifier;
    QTest::newRow("Enter") << int(Qt::Key_Return) << none << QString();
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << QString();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QString();
    QTest::newRow("Shift+keypad Enter")
        << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << QString();
    QTest::newRow("pasted line separator") << 0 << none << QStringLiteral("\u2028");
    QTest::newRow("pasted paragraph separator") << 0 << none << QStringLiteral("\u2029");
    QTest::newRow("pasted LF") << 0 << none << QStringLiteral("\n");
    QTest::newRow("pasted CR LF") << 0 << none << QStringLiteral("\r\n");
}

void TestKeys::sendAreaLineBreaksAreCrLf()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, pasted);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *server = rig.connectAsClient();
    QVERIFY2(server, rig.failure());
    rig.c.rgSendOption->setItemIndex(0);
    QPlainTextEdit *area = rig.c.mmSendData;
    area->clear();
    area->setFocus();

    QTest::keyClicks(area, QStringLiteral("AT"));
    if (pasted.isEmpty()) {
        QTest::keyClick(area, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    } else {
        QGuiApplication::clipboard()->setText(pasted);
        QCOMPARE(QGuiApplication::clipboard()->text(), pasted);
        area->paste();
    }
    QTest::keyClicks(area, QStringLiteral("OK"));
    rig.c.btnSendData->click();

    const QByteArray expected("AT\r\nOK");
    QCOMPARE(WindowRig::received(server, 6), expected);
    QCOMPARE(rig.datagram(), expected);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestKeys::controlKeysInPanesAreSent_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << QByteArray("\x03");
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << QByteArray("\x01");
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << QByteArray("\x18");
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << QByteArray("\x16");
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << QByteArray("\x1a");
}

void TestKeys::controlKeysInPanesAreSent()
{
    QFETCH(int, key);
    QFETCH(QByteArray, code);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *server = rig.connectAsClient();
    QVERIFY2(server, rig.failure());
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

    for (ReceivePane *pane : {rig.c.mmReceive, rig.c.mmReceiveUDP}) {
        pane->setBytes("shown\r\ntext");
        pane->setSelection(2, 2);
        pane->setFocus();
        // The text a real keyboard gives with Ctrl, through the window's shortcut handling.
        QTest::sendKeyEvent(QTest::Click, pane, Qt::Key(key), QString::fromLatin1(code),
                            Qt::ControlModifier);
        QCOMPARE(pane->selectionStart(), 2); // not selected all
        QCOMPARE(pane->selectionEnd(), 2);
        QCOMPARE(pane->bytes(), QByteArray("shown\r\ntext"));
    }
    QCOMPARE(WindowRig::received(server, 1), code);
    QCOMPARE(rig.datagram(), code);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept")); // not copied
    QCOMPARE(counter(rig.c.lbTX), 1);
    QCOMPARE(counter(rig.c.lbUDPTX), 1);
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestKeys::charactersTypedIntoTcpPaneReachSendArea_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("server role") << true;
    QTest::newRow("client role") << false;
}

void TestKeys::charactersTypedIntoTcpPaneReachSendArea()
{
    QFETCH(bool, server);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *peer = connectPeer(rig, server);
    QVERIFY2(peer, rig.failure());
    rig.c.rgSendOption->setItemIndex(1);
    ReceivePane *pane = rig.c.mmReceive;
    pane->setFocus();

    QTest::keyClick(pane, 'A');
    commit(pane, QStringLiteral("科学")); // an input method's commit
    typeText(pane, QStringLiteral("技")); // a layout that types the character itself
    QTest::keyClick(pane, Qt::Key_Return);
    QTest::keyClick(pane, Qt::Key_Return, Qt::ControlModifier);
    const QByteArray typed = "A" + Gbk::encode(QStringLiteral("科学技")) + "\r\n";
    QCOMPARE(WindowRig::received(peer, int(typed.size())), typed);
    QCOMPARE(counter(rig.c.lbTX), typed.size());

    // The characters themselves, on one line: the CR and LF typed here are bytes of
    // their own, not line breaks of the send area.
    QPlainTextEdit *area = rig.c.mmSendData;
    QVERIFY2(area->toPlainText().startsWith(QStringLiteral("A科学技")),
             qPrintable(area->toPlainText()));
    QCOMPARE(area->blockCount(), 1);
    // Each shows as a mark of its own that the send area's font draws, and that GBK
    // has no code for, so it is never a character the user typed.
    const QString marks = area->toPlainText().mid(4);
    QCOMPARE(marks.size(), 2);
    QVERIFY(marks[0] != marks[1]);
    for (QChar mark : marks) {
        QVERIFY2(drawnByPackageFonts(mark), qPrintable(QString::number(mark.unicode(), 16)));
        QVERIFY(QFontMetrics(area->font()).inFontUcs4(mark.unicode()));
        QCOMPARE(Gbk::encode(QString(mark)), QByteArray("?"));
    }

    // A line break typed into the send area itself is CR LF next to them.
    area->moveCursor(QTextCursor::End);
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("B"));
    rig.c.btnSendData->click();
    const QByteArray sent = typed + "\r\nB";
    QCOMPARE(WindowRig::received(peer, int(sent.size())), sent);
    QVERIFY(WindowRig::quiet(peer));
    QVERIFY(rig.alerts.messages.isEmpty());
}

void TestKeys::inputMethodTextIsFiltered_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<QString>("kept");
    for (const char *edit : {"edtPort", "edtUDPPort", "edtUDPRemotePort"}) {
        QTest::addRow("%s, Chinese", edit) << edit << QStringLiteral("科") << QString();
        QTest::addRow("%s, mixed", edit) << edit << QStringLiteral("2科.３4") << "24";
    }
    for (const char *edit : {"edtRemoteIP", "edtUDPRemoteIP"}) {
        QTest::addRow("%s, Chinese", edit) << edit << QStringLiteral("科") << QString();
        QTest::addRow("%s, mixed", edit) << edit << QStringLiteral("2科.３4a") << "2.4";
    }
}

void TestKeys::inputMethodTextIsFiltered()
{
    QFETCH(QString, edit);
    QFETCH(QString, committed);
    QFETCH(QString, kept);
    WindowRig rig;
    rig.setRole(false); // every edit enabled
    auto *e = rig.w->findChild<QLineEdit *>(edit);
    QVERIFY(e);
    e->setText(QStringLiteral("1"));
    e->setFocus();
    e->end(false);

    commit(e, committed);
    QCOMPARE(e->text(), "1" + kept);

    // Pasting is not filtered.
    QGuiApplication::clipboard()->setText(QStringLiteral("科"));
    e->paste();
    QCOMPARE(e->text(), "1" + kept + QStringLiteral("科"));
}

void TestKeys::keysWithoutCharacterWorkInFilteredEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // of the Delete key, as keyboards give it
    for (const char *edit :
         {"edtPort", "edtUDPPort", "edtUDPRemotePort", "edtRemoteIP", "edtUDPRemoteIP"}) {
        QTest::addRow("%s, Delete as DEL", edit) << edit << int(Qt::NoModifier) << "\x7f";
        QTest::addRow("%s, Delete without text", edit) << edit << int(Qt::NoModifier) << "";
        QTest::addRow("%s, keypad Delete", edit) << edit << int(Qt::KeypadModifier) << "\x7f";
    }
}

void TestKeys::keysWithoutCharacterWorkInFilteredEdits()
{
    QFETCH(QString, edit);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    WindowRig rig;
    rig.setRole(false);
    auto *e = rig.w->findChild<QLineEdit *>(edit);
    QVERIFY(e);
    e->setText(QStringLiteral("1234"));
    e->setFocus();
    const auto del = [&] {
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key_Delete, text,
                            Qt::KeyboardModifiers(modifiers));
    };

    QTest::keyClick(e, Qt::Key_Home);
    del();
    QTest::keyClick(e, '7');
    QCOMPARE(e->text(), QStringLiteral("7234"));

    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, Qt::Key_Left);
    del();
    QCOMPARE(e->text(), QStringLiteral("723"));

    e->selectAll();
    del();
    QCOMPARE(e->text(), QString());
}

LARKSPAN_WIDGET_TEST_MAIN(TestKeys)
#include "tst_keys.moc"
