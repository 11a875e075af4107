// Not a test: the window bound in the server role, with real loopback traffic in both
// receive panes, held on screen for scripts/screenshot.sh. It prints the window's id
// once the traffic has arrived and quits when its standard input ends.
#include "bytes/Gbk.h"
#include "controls/pane/ReceivePane.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>

namespace {

bool fail(const char *why)
{
    std::fprintf(stderr, "shot_window: %s\n", why);
    return false;
}

bool makeTraffic(WindowRig &rig)
{
    const quint16 port = rig.freeTcpPort(); // shown in the status bar, so a real one
    if (!port || !rig.startPeers() || !rig.bind(QStringLiteral("127.0.0.1"), port))
        return fail(rig.failure());
    QTcpSocket *sensor = rig.addClient();
    QTcpSocket *modem = rig.addClient();
    if (!sensor || !modem)
        return fail(rig.failure());

    const QByteArray sensed = Gbk::encode(QStringLiteral("设备 01 上线\r\nTEMP=23.5 HUM=41%\r\n"));
    const QByteArray answered("AT+CSQ\r\n+CSQ: 24,99\r\nOK\r\n");
    const QByteArray beat = Gbk::encode(QStringLiteral("心跳 #1 电压=12.1V\r\n"));
    const QByteArray ping("PING seq=2 ttl=64\r\n");
    sensor->write(sensed);
    modem->write(answered);
    rig.sendDatagram(beat);
    rig.sendDatagram(ping);
    rig.c.mmSendData->setPlainText(QStringLiteral("你好，设备"));
    rig.c.btnSendData->click();

    if (!QTest::qWaitFor([&] {
            return rig.c.mmReceive->bytes().size() == sensed.size() + answered.size() &&
                   rig.c.mmReceiveUDP->bytes().size() == beat.size() + ping.size();
        }))
        return fail("the traffic did not arrive in both panes");
    QTest::qWait(300); // the panes paint a frame behind their content
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    WindowRig rig;
    if (!makeTraffic(rig))
        return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(rig.w->winId()));
    std::fflush(stdout);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    return app.exec();
}
