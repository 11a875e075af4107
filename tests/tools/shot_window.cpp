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
    if (!rig.startPeers() || !rig.bind())
        return fail(rig.failure());
    QTcpSocket *sensor = rig.addClient();
    QTcpSocket *modem = rig.addClient();
    if (!sensor || !modem)
        return fail(rig.failure());

    sensor->write(Gbk::encode(QStringLiteral("设备 01 上线\r\nTEMP=23.5 HUM=41%\r\n")));
    modem->write("AT+CSQ\r\n+CSQ: 24,99\r\nOK\r\n");
    rig.sendDatagram(Gbk::encode(QStringLiteral("心跳 #1 电压=12.1V\r\n")));
    rig.sendDatagram("PING seq=2 ttl=64\r\n");
    rig.c.mmSendData->setPlainText(QStringLiteral("你好，设备"));
    rig.c.btnSendData->click();

    const qsizetype tcp = 70, udp = 40; // at least this much shows in each pane
    if (!QTest::qWaitFor([&] {
            return rig.c.mmReceive->bytes().size() >= tcp &&
                   rig.c.mmReceiveUDP->bytes().size() >= udp;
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
