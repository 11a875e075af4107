// The bar under the receive panes: hex display, stop, clear and save.
#include "controls/CounterLabel.h"
#include "controls/pane/ReceivePane.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/ReceiveBar.h"
#include "ui/unitMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

class TestReceiveBar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hexDisplayRoundTrip_data();
    void hexDisplayRoundTrip();
    void conversionErrorLeavesThePaneAlone();
    void stopAndClear();
    void saveWritesBothPanes_data();
    void saveWritesBothPanes();
    void capturesOfAnInstalledProgramGoToDocuments_data();
    void capturesOfAnInstalledProgramGoToDocuments();

private:
    std::unique_ptr<WindowRig> m_rig;
};

void TestReceiveBar::init()
{
    // QtTest calls init() before each data row as well as before each plain test, so checked
    // boxes, pane contents and recorded alerts start fresh every time.
    m_rig = std::make_unique<WindowRig>();
}

void TestReceiveBar::cleanup()
{
    m_rig.reset();
}

void TestReceiveBar::hexDisplayRoundTrip_data()
{
    QTest::addColumn<QByteArray>("tcp");
    QTest::addColumn<QByteArray>("udp");
    QTest::addColumn<QByteArray>("tcpHex");
    QTest::addColumn<QByteArray>("udpHex");
    // The hex form gives three characters to a byte, the last one a space, so the six bytes of
    // "ab\r\ncd" become 18 characters.
    QTest::newRow("two lines and a lone LF")
        << QByteArray("ab\r\ncd") << QByteArray("x\ny") << QByteArray("61 62 0D 0A 63 64 ")
        << QByteArray("78 0A 79 ");
    // Bytes are converted, not characters: one double-byte character gives two groups.
    QTest::newRow("GBK text, empty pane")
        << QByteArray("\xBF\xC6") << QByteArray() << QByteArray("BF C6 ") << QByteArray();
}

void TestReceiveBar::hexDisplayRoundTrip()
{
    QFETCH(QByteArray, tcp);
    QFETCH(QByteArray, udp);
    QFETCH(QByteArray, tcpHex);
    QFETCH(QByteArray, udpHex);
    const MainControls &c = m_rig->c;
    c.mmReceive->setBytes(tcp);
    c.mmReceiveUDP->setBytes(udp);
    c.cbHexDisplay->click();
    QCOMPARE(c.mmReceive->bytes(), tcpHex);
    QCOMPARE(c.mmReceiveUDP->bytes(), udpHex);
    // The second click must restore the bytes exactly, so the lone LF in "x\ny" may not come back
    // as CR LF.
    c.cbHexDisplay->click();
    QCOMPARE(c.mmReceive->bytes(), tcp);
    QCOMPARE(c.mmReceiveUDP->bytes(), udp);
    QVERIFY(m_rig->alerts.messages.isEmpty());
}

void TestReceiveBar::conversionErrorLeavesThePaneAlone()
{
    const MainControls &c = m_rig->c;
    // Hex display goes on while the panes are empty; what is set afterwards is then what the
    // second click has to convert back.
    c.cbHexDisplay->click();
    c.mmReceive->setBytes("41 00 42 ");
    // The text starts with two proper hex groups, so a conversion that stored its result piece by
    // piece would show up as a changed pane.
    const QByteArray udp("41 42 \r\nplain text");
    c.mmReceiveUDP->setBytes(udp);
    c.cbHexDisplay->click();
    QVERIFY(!c.cbHexDisplay->isChecked());
    QCOMPARE(c.mmReceive->bytes(), QByteArray("A")); // shown up to the zero byte
    QCOMPARE(c.mmReceiveUDP->bytes(), udp);
    // Only the UDP pane's text raises an alert; the zero byte in the TCP pane shortens the result
    // without one.
    QCOMPARE(m_rig->alerts.messages.size(), 1);
    QCOMPARE(m_rig->alerts.messages[0].kind, QStringLiteral("error"));
}

void TestReceiveBar::stopAndClear()
{
    const MainControls &c = m_rig->c;
    c.btnStopDisplay->click();
    // The caption names what the next click will do, so it changes with each click.
    QCOMPARE(c.btnStopDisplay->text(), QStringLiteral("继续显示接收"));
    c.btnStopDisplay->click();
    QCOMPARE(c.btnStopDisplay->text(), QStringLiteral("停止显示接收"));

    c.mmReceive->setBytes("tcp");
    c.mmReceiveUDP->setBytes("udp");
    // The counters are given a value by hand so that a clear that also reset them would be
    // noticed.
    c.lbRX->setText("3");
    c.lbUDPRX->setText("3");
    c.btnClearReceive->click();
    QVERIFY(c.mmReceive->bytes().isEmpty() && c.mmReceiveUDP->bytes().isEmpty());
    QCOMPARE(c.lbRX->text(), QStringLiteral("3"));
    QCOMPARE(c.lbUDPRX->text(), QStringLiteral("3"));
}

void TestReceiveBar::saveWritesBothPanes_data()
{
    QTest::addColumn<QByteArray>("tcp");
    QTest::addColumn<QByteArray>("udp");
    // Empty panes still give two files and the success message.
    QTest::newRow("both empty") << QByteArray() << QByteArray();
    QTest::newRow("text and lone LF") << QByteArray("a\nb\xBF\xC6") << QByteArray("41 42 ");
}

void TestReceiveBar::saveWritesBothPanes()
{
    QFETCH(QByteArray, tcp);
    QFETCH(QByteArray, udp);
    const MainControls &c = m_rig->c;
    c.mmReceive->setBytes(tcp);
    c.mmReceiveUDP->setBytes(udp);
    c.btnSaveData->click();

    QCOMPARE(m_rig->alerts.messages.size(), 1);
    QCOMPARE(m_rig->alerts.messages[0].kind, QStringLiteral("information"));
    // The message is two file paths and a closing line, separated by CR; the paths are opened
    // below, so they must be complete.
    const QStringList lines = m_rig->alerts.messages[0].text.split(QLatin1Char('\r'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[2], QStringLiteral("保存成功"));
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    QVERIFY2(lines[0].startsWith(
                 QDir::toNativeSeparators(ReceiveBar::captureFolder() + "/保存" + date + " ")),
             qPrintable(lines[0]));
    QVERIFY(lines[0].endsWith("TCP.txt"));
    QVERIFY(lines[1].endsWith("COM.txt"));
    for (int i = 0; i < 2; ++i) {
        QFile file(lines[i]);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is opened without text mode, so a changed line break or a re-encoded character
        // would show here.
        QCOMPARE(file.readAll(), i == 0 ? tcp : udp);
        file.close();
        QVERIFY(file.remove());
    }
}

namespace {

enum class Place { OwnFolder, OthersFolder, SystemFolder, SystemFolderLink };

// A folder that another user owns and the running one may still write into: as root,
// a temporary folder given away; otherwise the shared temporary folder.
QString othersFolder(const QTemporaryDir &dir)
{
#ifdef Q_OS_UNIX
    constexpr uid_t kNobody = 65534;
    // Giving a folder away needs privileges; where the call fails, the folder stays the user's own
    // and cannot serve, so the shared one is returned.
    if (::chown(QFile::encodeName(dir.path()).constData(), kNobody, kNobody) == 0)
        return dir.path();
#endif
    return QDir::tempPath();
}

} // namespace

void TestReceiveBar::capturesOfAnInstalledProgramGoToDocuments_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("beside"); // beside the program, else in the documents folder
    QTest::newRow("a folder of the user's own") << Place::OwnFolder << true;
    QTest::newRow("another user's folder") << Place::OthersFolder << false;
    QTest::newRow("/usr/bin") << Place::SystemFolder << false;
    QTest::newRow("/bin") << Place::SystemFolderLink << false;
}

void TestReceiveBar::capturesOfAnInstalledProgramGoToDocuments()
{
    QFETCH(Place, place);
    QFETCH(bool, beside);
#ifndef Q_OS_UNIX
    if (place != Place::OwnFolder)
        QSKIP("the folders are those of a POSIX system");
#endif
    // Has to outlive the check at the end: its destructor deletes the folder that
    // captureFolderFor() is asked about.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString folder;
    switch (place) {
    case Place::OwnFolder:
        folder = dir.path();
        break;
    case Place::OthersFolder:
        folder = othersFolder(dir);
        // Shows that the folder is writable, so sending captures to the documents folder must
        // depend on something other than write permission.
        QVERIFY2(QFileInfo(folder).isWritable(), qPrintable(folder));
        break;
    case Place::SystemFolder:
        folder = QStringLiteral("/usr/bin");
        break;
    case Place::SystemFolderLink:
        folder = QStringLiteral("/bin");
        break;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(ReceiveBar::captureFolderFor(folder), beside ? folder : documents);
}

LARKSPAN_WIDGET_TEST_MAIN(TestReceiveBar)
#include "tst_receivebar.moc"
