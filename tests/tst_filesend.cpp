// File send: choosing a file through the file edit's dialog seam, its preview in
// the send area, and sending it whole to real loopback peers.
#include "bytes/Gbk.h"
#include "controls/CounterLabel.h"
#include "controls/FileNameEdit.h"
#include "controls/RadioGroup.h"
#include "controls/pane/ReceivePane.h"
#include "filesend/FileSend.h"
#include "net/ClientTable.h"
#include "support/SendTexts.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// The alert texts are compared exactly, together with the kind of box, so a change of wording in
// the program must be repeated here.
const QString kChooseFile = QStringLiteral("请先选择一个文本文件");
using SendTexts::kNoClients;
using SendTexts::kNotHex;
const QString kTcpFailed = QStringLiteral("通过TCP发送文件过程中出错，传输被中断，请检查设置");
const QString kUdpFailed = QStringLiteral("通过UDP发送文件过程中出错，传输被中断，请检查设置");
const QString kTooLarge = QStringLiteral("文件超过64MB，不能发送");

// Item indexes of rgSendOption. The enum is unscoped so that its values pass straight to
// setItemIndex() and into int columns.
enum Option { TcpAndUdp = 0, TcpOnly = 1, UdpOnly = 2 };

// Writes a file into the test's own directory and returns its path. Truncation lets a second call
// with the same name replace the content, which the tests use to change a file after its preview.
// A failed write only warns, and the path is returned all the same.
QString writeFile(const TestEnv &env, const QString &name, const QByteArray &bytes)
{
    QString path = QDir(env.dir()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qWarning("could not write %s", qPrintable(path));
    return path;
}

// The file dialog answers `path` (empty: the user cancels); then btnSelFile is clicked.
void choose(WindowRig &rig, const QString &path)
{
    // The path is captured by value because the chooser stays installed after this function
    // returns and answers later clicks too.
    rig.c.feFileName->setChooser(
        [path](QWidget *, const QString &, const QString &) { return path; });
    rig.c.btnSelFile->click();
}

// The bytes mmReceiveUDP must hold after a send that includes UDP. They are GBK because the pane
// is compared as bytes, not as text. The size is the file's as previewed, not the payload's:
// "ping" gives 4 although 6 bytes are sent.
QByteArray statusLines(qint64 size)
{
    return Gbk::encode(
        QStringLiteral("文件共计：%1字节，\r\n请等待...\r\n您可以取消绑定来结束发送\r\n")
            .arg(size));
}

// Puts the state of the four send controls into one string, so a single comparison covers them and
// a failure shows which one differs. isEnabled() is also false when a parent widget is disabled.
QString senders(const WindowRig &rig)
{
    const auto on = [](const QWidget *w) { return w->isEnabled() ? "on" : "off"; };
    return QStringLiteral("send file %1, send %2, cycle send %3, auto send %4")
        .arg(on(rig.c.btnSendFile), on(rig.c.btnSendData), on(rig.c.cbCycleSend),
             on(rig.c.cbAutoSend));
}

const QString kAllEnabled = QStringLiteral("send file on, send on, cycle send on, auto send on");

// Joins the boxes shown so far as "kind:text", in order. An empty result means no box, and an
// unexpected second box breaks a comparison as surely as a wrong text.
QString alertsOf(const WindowRig &rig)
{
    QStringList out;
    for (const auto &m : rig.alerts.messages)
        out << m.kind + QLatin1Char(':') + m.text;
    return out.join(QLatin1String(" | "));
}

} // namespace

// Qt Test calls a slot's _data() partner first, then the slot once per row. Each run builds its
// own WindowRig, so no bound port, chosen file or counter carries over to the next.
class TestFileSend : public QObject {
    Q_OBJECT
private slots:
    void preview_data();
    void preview();
    void dialogStartsFromTheEditWithTheFilter();
    void payload_data();
    void payload();
    void changedAfterPreviewSendsCurrentContent();
    void nameWithChineseAndSpaces();
    void broadcastToTwoClientsThenUdp();
    void timedSendersAndStatusBySendOption_data();
    void timedSendersAndStatusBySendOption();
    void datagramTooLargeEnablesTheControls();
    void tcpWriteFailureGoesOnToUdp();
    void refusals_data();
    void refusals();
};

void TestFileSend::preview_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("hexDisplay");
    QTest::addColumn<QString>("shown"); // the send area's text

    // The size line starts with its own line break and counts bytes in the file, not characters
    // shown: two Chinese characters and a line feed make 2 + 2 + 1 = 5.
    const QString sizeLine = QStringLiteral("\n文件共计：%1以上是4K以内的预览");
    QTest::newRow("short file shows its last byte")
        << QByteArray("abc") << false << "abc" + sizeLine.arg(3);
    // Blanks and breaks go from both ends, yet the size is taken before trimming: 2 + 5 + 2 + 5 +
    // 2 = 16. The inner CR LF reads back from the text edit as a single "\n".
    QTest::newRow("trimmed, inner breaks kept")
        << QByteArray("\r\n  one\r\ntwo \t\r\n") << false << "one\ntwo" + sizeLine.arg(16);
    QTest::newRow("GBK text") << Gbk::encode(QStringLiteral("中文\n")) << false
                              << QStringLiteral("中文") + sizeLine.arg(5);
    QTest::newRow("empty file") << QByteArray() << false << sizeLine.arg(0);
    QTest::newRow("empty file in hex") << QByteArray() << true << sizeLine.arg(0);
    // The explicit length keeps the zero byte in the array. In hex the closing breaks are not
    // trimmed: 0D 0A appears like other bytes.
    QTest::newRow("hex display, no final space")
        << QByteArray("A\r\n\0", 4) << true << "41 0D 0A 00" + sizeLine.arg(4);
    // 4095 + 2 + 900 = 4997 bytes. The 'y' is byte 4096, the last one shown, and 'z' is the first
    // left out, so a limit off by one in either direction fails. The size line still gives 4997.
    const QByteArray big = QByteArray("x").repeated(4095) + "yz" + QByteArray(900, 'w');
    QTest::newRow("over 4096 bytes: the first 4096")
        << big << false << QString(4095, QLatin1Char('x')) + "y" + sizeLine.arg(big.size());
    QTest::newRow("exactly 4096 bytes: all of them")
        << QByteArray(4096, 'q') << false << QString(4096, QLatin1Char('q')) + sizeLine.arg(4096);
}

void TestFileSend::preview()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, hexDisplay);
    QFETCH(QString, shown);
    WindowRig rig;
    // Set before the file is chosen, because the preview is made during that click.
    rig.c.cbHexDisplay->setChecked(hexDisplay);
    rig.c.mmSendData->setPlainText(QStringLiteral("earlier text"));
    const QString path = writeFile(rig.env, QStringLiteral("preview.txt"), file);

    choose(rig, path);

    QCOMPARE(rig.c.feFileName->text(), path);
    QCOMPARE(rig.c.mmSendData->toPlainText(), shown);
    // The size is remembered from the preview; the status lines of a later send report it.
    QCOMPARE(rig.w->fileSend().rememberedSize(), qint64(file.size()));
    QCOMPARE(alertsOf(rig), QString());
}

void TestFileSend::dialogStartsFromTheEditWithTheFilter()
{
    WindowRig rig;
    QString start, filter;
    // Records what the dialog would be given. The captures are by reference, so the strings must
    // live as long as clicks can reach this chooser.
    rig.c.feFileName->setChooser([&](QWidget *, const QString &s, const QString &f) {
        start = s;
        filter = f;
        return QString(); // cancelled
    });
    rig.c.mmSendData->setPlainText(QStringLiteral("typed"));

    rig.c.btnSelFile->click();

    // Before a file is chosen the edit holds a prompt, and that prompt is handed over as the
    // starting point like a path would be.
    QCOMPARE(start, QStringLiteral("请选择一个文本文件"));
    QCOMPARE(filter, QStringLiteral("Text files(*.txt);;Ini files(*.ini)"));
    // Cancelled: the edit, the send area and the boxes stay as they were.
    QCOMPARE(rig.c.feFileName->text(), QStringLiteral("请选择一个文本文件"));
    QCOMPARE(rig.c.mmSendData->toPlainText(), QStringLiteral("typed"));
    QCOMPARE(alertsOf(rig), QString());

    // The next dialog starts from the file chosen before.
    const QString path = writeFile(rig.env, QStringLiteral("a.ini"), "k=v");
    // choose() puts its own chooser in place, so the recording one has to be installed again
    // afterwards.
    choose(rig, path);
    rig.c.feFileName->setChooser([&](QWidget *, const QString &s, const QString &) {
        start = s;
        return QString();
    });
    rig.c.btnSelFile->click();
    QCOMPARE(start, path);
    // Cancelling keeps the earlier choice instead of clearing it.
    QCOMPARE(rig.c.feFileName->text(), path);
}

void TestFileSend::payload_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QByteArray>("sent");

    // In text mode each line goes out with CR LF, including a last line that had no break in the
    // file.
    QTest::newRow("three lines, no final break")
        << QByteArray("one\r\ntwo\r\nthree") << false << QByteArray("one\r\ntwo\r\nthree\r\n");
    QTest::newRow("lone LF lines") << QByteArray("a\nb\n") << false << QByteArray("a\r\nb\r\n");
    // A lone CR and a lone LF each end a line, so the doubled ones yield empty lines: x, empty, y,
    // empty, z, five CR LF in the payload.
    QTest::newRow("lone CR and empty lines")
        << QByteArray("x\r\ry\n\nz\r") << false << QByteArray("x\r\n\r\ny\r\n\r\nz\r\n");
    // The text ends at the zero byte: "cd" and the whole second line are not sent, but the line
    // cut short still gets its CR LF.
    QTest::newRow("zero byte in the middle")
        << QByteArray("ab\0cd\r\nef", 9) << false << QByteArray("ab\r\n");
    QTest::newRow("GBK bytes kept") << Gbk::encode(QStringLiteral("温度\n湿度")) << false
                                    << Gbk::encode(QStringLiteral("温度\r\n湿度\r\n"));
    // No lines means no CR LF either, yet a datagram of zero bytes still goes out.
    QTest::newRow("empty file: empty datagram") << QByteArray() << false << QByteArray();
    // In hex mode line breaks only separate digits, and no CR LF is added to the result.
    QTest::newRow("hex lines") << QByteArray("41 42\r\n43\n44") << true << QByteArray("ABCD");
    // 6a is 'j' and 6B is 'k'; the single 7 has no partner and is left out without an alert.
    QTest::newRow("hex, either case, odd digit dropped")
        << QByteArray("6a6B 7") << true << QByteArray("jk");
    // Pairing ignores the line break: 4 and 1 make 41, which is 'A'.
    QTest::newRow("hex, digits paired across lines")
        << QByteArray("4\n1") << true << QByteArray("A");
}

void TestFileSend::payload()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, hex);
    QFETCH(QByteArray, sent);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    choose(rig, writeFile(rig.env, QStringLiteral("data.txt"), file));
    rig.c.cbSendHex->setChecked(hex);
    // UDP alone needs no connected client, and one datagram shows exactly where the payload begins
    // and ends.
    rig.c.rgSendOption->setItemIndex(UdpOnly);

    rig.c.btnSendFile->click();

    // Waiting for a pending datagram, rather than for bytes, tells the empty datagram of the empty
    // file from no datagram.
    QVERIFY(QTest::qWaitFor([&] { return rig.udpPeer.hasPendingDatagrams(); }));
    const QNetworkDatagram d = rig.udpPeer.receiveDatagram();
    QCOMPARE(d.data(), sent);
    // Nothing may follow: the file goes as one datagram, not one for each line.
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    // The counter takes the bytes sent and the status line the bytes in the file. For the first
    // row these are 17 and 15.
    QCOMPARE(counter(rig.c.lbUDPTX), sent.size());
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), statusLines(file.size()));
    QCOMPARE(senders(rig), kAllEnabled);
    QCOMPARE(alertsOf(rig), QString());
}

void TestFileSend::changedAfterPreviewSendsCurrentContent()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    const QString path = writeFile(rig.env, QStringLiteral("log.txt"), "0123456789");
    choose(rig, path);
    writeFile(rig.env, QStringLiteral("log.txt"), "new\ncontent\n");
    rig.c.rgSendOption->setItemIndex(UdpOnly);

    rig.c.btnSendFile->click();

    // The file is read again at the send: the 12 bytes now on disk leave as 14, while the
    // remembered size remains that of the 10 bytes previewed.
    QCOMPARE(rig.datagram(), QByteArray("new\r\ncontent\r\n"));
    // The status line gives the size the preview found.
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), statusLines(10));
    // The send left the preview in the send area alone.
    QVERIFY(rig.c.mmSendData->toPlainText().startsWith(QStringLiteral("0123456789\n")));
}

void TestFileSend::nameWithChineseAndSpaces()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    const QString path = writeFile(rig.env, QStringLiteral("测试 数据 文件.txt"), "hello");
    choose(rig, path);
    QCOMPARE(rig.c.feFileName->text(), path);
    QVERIFY(rig.c.mmSendData->toPlainText().startsWith(QStringLiteral("hello\n")));
    rig.c.rgSendOption->setItemIndex(UdpOnly);

    rig.c.btnSendFile->click();

    QCOMPARE(rig.datagram(), QByteArray("hello\r\n"));
    QCOMPARE(alertsOf(rig), QString());
}

void TestFileSend::broadcastToTwoClientsThenUdp()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *first = rig.addClient();
    QVERIFY2(first, rig.failure());
    QTcpSocket *second = rig.addClient();
    QVERIFY2(second, rig.failure());
    // Large enough that a write taken in part would show.
    QByteArray file;
    // Lines get longer as their number grows, and the loop stops at exactly 50000 bytes after 5111
    // lines. One CR for each line makes the payload 55111 bytes, which still fits into one
    // datagram.
    for (int i = 0; file.size() < 50000; ++i)
        file += "line " + QByteArray::number(i) + '\n';
    const QByteArray payload = QByteArray(file).replace("\n", "\r\n");
    QVERIFY(payload.size() <= 65507);
    choose(rig, writeFile(rig.env, QStringLiteral("big.txt"), file));
    // Broadcast sends to both clients without a row being selected in the list.
    rig.c.cbBroadcast->setChecked(true);
    rig.c.rgSendOption->setItemIndex(TcpAndUdp);

    rig.c.btnSendFile->click();

    // One write of the whole payload per connection, counted as it is taken.
    QCOMPARE(counter(rig.c.lbTX), 2 * payload.size());
    QCOMPARE(counter(rig.c.lbUDPTX), payload.size());
    QCOMPARE(WindowRig::received(first, payload.size()), payload);
    QCOMPARE(WindowRig::received(second, payload.size()), payload);
    QCOMPARE(rig.datagram(), payload);
    // A second copy or a stray tail would show up here, after the expected bytes have been read.
    QVERIFY(WindowRig::quiet(first));
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QCOMPARE(senders(rig), kAllEnabled);
    QCOMPARE(alertsOf(rig), QString());
}

void TestFileSend::timedSendersAndStatusBySendOption_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("cycleOn");
    QTest::addColumn<bool>("statusShown");   // the three status lines in mmReceiveUDP
    QTest::addColumn<bool>("timersStopped"); // cycle and auto send switched off

    // Both expectations depend on whether the option includes UDP. TCP only writes no status and
    // leaves the timed sender running; items 0 and 2 write the status and stop it.
    QTest::newRow("item 1, cycle send on") << int(TcpOnly) << true << false << false;
    QTest::newRow("item 1, auto send on") << int(TcpOnly) << false << false << false;
    QTest::newRow("item 2, cycle send on") << int(UdpOnly) << true << true << true;
    QTest::newRow("item 0, auto send on") << int(TcpAndUdp) << false << true << true;
}

void TestFileSend::timedSendersAndStatusBySendOption()
{
    QFETCH(int, option);
    QFETCH(bool, cycleOn);
    QFETCH(bool, statusShown);
    QFETCH(bool, timersStopped);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());
    choose(rig, writeFile(rig.env, QStringLiteral("t.txt"), "ping"));
    // Earlier content shows that the status lines replace what the pane held instead of being
    // added to it, and that TCP only leaves it untouched.
    rig.c.mmReceiveUDP->setBytes("earlier arrival");
    rig.c.rgSendOption->setItemIndex(option);
    // A timed sender running as its own Part leaves it: its box ticked, its timer
    // running, the other senders disabled. An interval far away keeps it from firing.
    QCheckBox *box = cycleOn ? rig.c.cbCycleSend : rig.c.cbAutoSend;
    QTimer &timer = cycleOn ? rig.w->tmCycleSend() : rig.w->tmAutoSend();
    box->setChecked(true);
    timer.start(600000);
    (cycleOn ? rig.c.cbAutoSend : rig.c.cbCycleSend)->setEnabled(false);

    rig.c.btnSendFile->click();

    if (option != UdpOnly)
        QCOMPARE(WindowRig::received(client, 6), QByteArray("ping\r\n"));
    if (option != TcpOnly)
        QCOMPARE(rig.datagram(), QByteArray("ping\r\n"));
    // For UDP only this is the first look at the client, so it proves that nothing at all went to
    // it by TCP.
    QVERIFY(WindowRig::quiet(client));
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QCOMPARE(rig.c.mmReceiveUDP->bytes(),
             statusShown ? statusLines(4) : QByteArray("earlier arrival"));
    QCOMPARE(box->isChecked(), !timersStopped);
    QCOMPARE(timer.isActive(), !timersStopped);
    // Stopping the timed sender also enables the other one, which was disabled above. Where it
    // keeps running, that one must stay disabled.
    if (timersStopped)
        QCOMPARE(senders(rig), kAllEnabled);
    else // item 1 changes no control
        QCOMPARE(senders(rig),
                 cycleOn ? QStringLiteral("send file on, send on, cycle send on, auto send off")
                         : QStringLiteral("send file on, send on, cycle send off, auto send on"));
    QCOMPARE(alertsOf(rig), QString());
}

void TestFileSend::datagramTooLargeEnablesTheControls()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    // 65506 bytes and the CR LF added: one byte over the largest datagram.
    const QByteArray file(65506, 'm');
    choose(rig, writeFile(rig.env, QStringLiteral("huge.txt"), file));
    rig.c.rgSendOption->setItemIndex(UdpOnly);
    // A timed sender is left running to show that a failed send also stops it and does not leave
    // the controls locked.
    rig.c.cbCycleSend->setChecked(true);
    rig.w->tmCycleSend().start(600000);

    rig.c.btnSendFile->click();

    QCOMPARE(alertsOf(rig), "warning:" + kUdpFailed);
    QCOMPARE(senders(rig), kAllEnabled);
    QVERIFY(!rig.c.cbCycleSend->isChecked());
    QVERIFY(!rig.w->tmCycleSend().isActive());
    QCOMPARE(counter(rig.c.lbUDPTX), 0);
    // The status lines are written before the datagram is tried, so they remain after the failure.
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), statusLines(file.size()));
    QVERIFY(WindowRig::quiet(&rig.udpPeer));

    // One byte less goes.
    writeFile(rig.env, QStringLiteral("huge.txt"), QByteArray(65505, 'm'));
    // The file is not chosen again: the send reads the rewritten file by its name. 65505 + 2 =
    // 65507 bytes just fit, and the count of messages stays at the one from the first attempt.
    rig.c.btnSendFile->click();
    QCOMPARE(rig.datagram().size(), 65507);
    QCOMPARE(rig.alerts.messages.size(), 1);
}

void TestFileSend::tcpWriteFailureGoesOnToUdp()
{
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());
    // The window's side of the connection closes without telling the table, so
    // the file's write to it fails.
    const int record = rig.recordOf(*client);
    // A negative index would mean that the window has no record of this peer, and the lookup below
    // needs a valid one.
    QVERIFY(record >= 0);
    QTcpSocket *connection = rig.table().record(record).connection;
    // Must come before abort(), which emits the disconnect signals while it runs; the table would
    // otherwise learn of the loss and the failing write would never be tried.
    connection->blockSignals(true);
    connection->abort();
    choose(rig, writeFile(rig.env, QStringLiteral("f.txt"), "data"));
    rig.c.cbBroadcast->setChecked(true);
    rig.c.rgSendOption->setItemIndex(TcpAndUdp);

    rig.c.btnSendFile->click();

    // The failed TCP part gives one warning and counts no bytes, but it does not end the send: the
    // datagram and the status lines still follow.
    QCOMPARE(alertsOf(rig), "warning:" + kTcpFailed);
    QCOMPARE(counter(rig.c.lbTX), 0);
    QCOMPARE(rig.datagram(), QByteArray("data\r\n"));
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), statusLines(4));
}

void TestFileSend::refusals_data()
{
    // The situation is a keyword that refusals() tests by exact text. A misspelt one would fall
    // into the ordinary path there without complaint.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("shown"); // kind:text of each box

    QTest::newRow("unbound") << "unbound"
                             << "information:请先绑定接口";
    QTest::newRow("dialog cancelled at the start text") << "cancelled"
                                                        << "warning:" + kChooseFile;
    QTest::newRow("file removed after its preview") << "removed"
                                                    << "warning:" + kChooseFile;
    QTest::newRow("a folder chosen") << "folder"
                                     << "warning:" + kChooseFile;
    // Unlike a failed TCP write, a missing client stops the send before UDP: refusals() expects no
    // datagram here either.
    QTest::newRow("no clients, item 0") << "no clients"
                                        << "warning:" + kNoClients;
    QTest::newRow("hex mode, not hex text") << "not hex"
                                            << "warning:" + kNotHex;
    QTest::newRow("over 64 MiB") << "too large"
                                 << "warning:" + kTooLarge;
}

void TestFileSend::refusals()
{
    QFETCH(QString, situation);
    QFETCH(QString, shown);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    if (situation != "unbound")
        QVERIFY2(rig.bind(), rig.failure());
    // XY makes this text invalid as hex. It matters only in the row that ticks the hex box;
    // elsewhere the content is plain text, so each row is refused for its own reason.
    const QString path = writeFile(rig.env, QStringLiteral("r.txt"), "41 42 XY\n");
    // No client connects in this test. UDP only keeps the lack of clients from being the cause of
    // refusal in the other rows.
    rig.c.rgSendOption->setItemIndex(situation == "no clients" ? TcpAndUdp : UdpOnly);
    if (situation == "cancelled") {
        // An empty answer counts as cancelled, so the edit keeps its prompt, which names no file.
        choose(rig, QString());
    } else if (situation == "folder") {
        // The edit accepts the folder's path; the refusal comes only when sending.
        choose(rig, rig.env.dir());
        QCOMPARE(rig.c.feFileName->text(), rig.env.dir());
        QCOMPARE(rig.c.mmSendData->toPlainText(), QString()); // no preview either
    } else if (situation == "too large") {
        QFile big(path);
        // One byte past the limit is enough to be refused. resize() works on the closed file, so
        // no handle stays open.
        QVERIFY(big.resize(FileSend::kLargestFile + 1)); // sparse: nothing to write
        choose(rig, path);
    } else {
        choose(rig, path);
    }
    // Removed only after choosing, so the edit holds a path that was valid when it was previewed.
    if (situation == "removed")
        QVERIFY(QFile::remove(path));
    rig.c.cbSendHex->setChecked(situation == "not hex");
    // Set before the click so that status lines written in spite of the refusal would be seen to
    // replace it.
    rig.c.mmReceiveUDP->setBytes("earlier arrival");

    rig.c.btnSendFile->click();

    QCOMPARE(alertsOf(rig), shown);
    QVERIFY(WindowRig::quiet(&rig.udpPeer));
    QCOMPARE(counter(rig.c.lbUDPTX), 0);
    QCOMPARE(rig.c.mmReceiveUDP->bytes(), QByteArray("earlier arrival"));
    // A refusal must not leave a send control disabled, or the user could not correct the cause
    // and try again.
    QCOMPARE(senders(rig), kAllEnabled);
}

LARKSPAN_WIDGET_TEST_MAIN(TestFileSend)
#include "tst_filesend.moc"
