// Not a test: a short bridged session on loopback with the capture on, for
// scripts/capture-view.sh. A TCP device sends GBK text that the bridge relays to a
// UDP device, whose answer goes back; a second device connects, sends and leaves.
// Usage: capture_session FILE
#include "net/Binding.h"
#include "support/core/BridgeRig.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>

namespace {

int fail(const BridgeRig &rig)
{
    std::fprintf(stderr, "capture_session: %s\n", rig.failure());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: capture_session FILE\n", stderr);
        return 2;
    }
    BridgeRig rig;
    rig.bridge->startCapture(QString::fromLocal8Bit(argv[1]));
    if (!rig.bind(Role::Server))
        return fail(rig);
    QTcpSocket *sensor = rig.addClient();
    if (!sensor)
        return fail(rig);
    sensor->write(QByteArray::fromHex("cec2b6c82032312e350d0a")); // "温度 21.5\r\n" in GBK
    if (rig.datagram().isEmpty() || !rig.sendDatagram(QByteArray("OK\0", 3)) ||
        receivedFrom(sensor, 3).size() != 3)
        return fail(rig);
    QTcpSocket *other = rig.addClient();
    if (!other)
        return fail(rig);
    other->write("bye\r\n");
    if (rig.datagram().isEmpty())
        return fail(rig);
    other->disconnectFromHost();
    if (!QTest::qWaitFor([&] { return rig.list.count() == 1; }))
        return fail(rig);
    rig.bridge->binding().unbind();
    rig.bridge->capture().stop();
    return 0;
}
