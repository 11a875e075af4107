// Not a test: the window bound in the server role with the hex display ticked, filled
// through a real loopback client until its TCP pane holds about 1 GB received (three
// times that shown), then scrolled to the top, the middle and the end, each taken with
// `import -window root` into <prefix>-top.png, -middle.png and -end.png, for
// scripts/screenshot.sh bigpane.
#include "controls/pane/ReceivePane.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Below the pane's limit, so nothing is trimmed: what is shown is all that was sent.
constexpr qint64 kFill = 1050000000;
constexpr int kRecord = 16;

// Records of an 8-byte big-endian number and "LARKSPAN", numbered from 0: each place
// in the pane says which record it is.
void feed(quint16 port, std::atomic<qint64> &sent)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        std::perror("shot_bigpane: connect");
        ::close(fd);
        return;
    }
    QByteArray block(1 << 16, '\0');
    quint64 record = 0;
    while (sent < kFill) {
        const qint64 size = qMin<qint64>(block.size(), kFill - sent);
        for (qint64 at = 0; at < size; at += kRecord, ++record) {
            qToBigEndian<quint64>(record, block.data() + at);
            std::memcpy(block.data() + at + 8, "LARKSPAN", 8);
        }
        const char *p = block.constData();
        for (qint64 left = size; left > 0;) {
            const ssize_t n = ::send(fd, p, size_t(left), 0);
            if (n <= 0) {
                std::perror("shot_bigpane: send");
                ::close(fd);
                return;
            }
            p += n;
            left -= n;
        }
        sent += size;
    }
    ::shutdown(fd, SHUT_WR);
    ::pause(); // the connection stays until the program ends
}

bool shoot(const QString &file)
{
    QTest::qWait(700); // the pane's walk and paint settle
    const int code = QProcess::execute(QStringLiteral("import"),
                                       {QStringLiteral("-window"), QStringLiteral("root"), file});
    std::printf("shot_bigpane: %s (import exited %d)\n", qPrintable(file), code);
    std::fflush(stdout);
    return code == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: shot_bigpane <output prefix>\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    WindowRig rig;
    if (!rig.startPeers() || !rig.bind(QStringLiteral("127.0.0.1"), rig.freeTcpPort())) {
        std::fprintf(stderr, "shot_bigpane: %s\n", qPrintable(rig.failure()));
        return 1;
    }
    rig.c.cbAutoClear->setChecked(false);
    rig.c.cbHexDisplay->click();
    ReceivePane *pane = rig.c.mmReceive;

    std::atomic<qint64> sent{0};
    std::thread feeder(feed, rig.tcpServer()->serverPort(), std::ref(sent));
    feeder.detach();
    QElapsedTimer took;
    took.start();
    while (pane->document().heldBytes() < kFill) {
        QTest::qWait(100);
        if (took.elapsed() > 600000) {
            std::fprintf(stderr, "shot_bigpane: only %lld bytes arrived in 10 minutes\n",
                         static_cast<long long>(pane->document().heldBytes()));
            return 1;
        }
    }
    std::printf("shot_bigpane: %lld bytes held, %lld shown, after %.1f s\n",
                static_cast<long long>(pane->document().heldBytes()),
                static_cast<long long>(pane->document().size()), took.elapsed() / 1000.0);
    std::fflush(stdout);

    QScrollBar *bar = pane->verticalScrollBar();
    bool ok = shoot(prefix + QStringLiteral("-end.png"));
    bar->setValue(0);
    ok = shoot(prefix + QStringLiteral("-top.png")) && ok;
    bar->setValue(bar->maximum() / 2);
    ok = shoot(prefix + QStringLiteral("-middle.png")) && ok;
    std::printf("shot_bigpane: scroll bar at %d of %d\n", bar->value(), bar->maximum());
    return ok ? 0 : 1;
}
