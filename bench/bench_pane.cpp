// Cost of appending arrivals to a receive pane: an empty pane against one that
// already holds 50 MB, as text and in the hex display form; and the cost of
// switching a 10 MB pane to the hex display form and back.
#include "bytes/Gbk.h"
#include "bytes/HexCodec.h"
#include "controls/pane/ReceivePane.h"
#include "document/PaneDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kAppends = 10000;
constexpr int kArrival = 64;
constexpr int kPaintEvery = 100;
constexpr int kRounds = 7;
constexpr qsizetype kFull = qsizetype(50) * 1000 * 1000;

// Mixed ASCII and Chinese text with a CR LF every 60 characters or so.
QByteArray textOf(qsizetype size)
{
    const QByteArray words[] = {"sensor",
                                "value=",
                                "42",
                                "OK",
                                "ready",
                                "ack",
                                Gbk::encode(QStringLiteral("温度")),
                                Gbk::encode(QStringLiteral("设备在线"))};
    QByteArray out;
    out.reserve(size + 128);
    quint32 seed = 12345;
    qsizetype lineStart = 0;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        out += words[(seed >> 16) % 8];
        out += ' ';
        if (out.size() - lineStart > 55 + qsizetype((seed >> 8) % 10)) {
            out += "\r\n";
            lineStart = out.size();
        }
    }
    out.truncate(size);
    while (out.endsWith('\r') || (!out.isEmpty() && uchar(out.back()) >= 0x80))
        out.chop(1); // end on a whole character and a complete line break
    return out;
}

QByteArray payloadOf(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    quint32 seed = 777;
    for (char &c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double best(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Page faults so far: first touches of fresh memory cost far more than the appends
// themselves on some machines, and only a grown pane meets fresh memory.
long pageFaults()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}

long g_lastFaults = 0;

// Seconds for kAppends arrivals, painting a frame every paintEvery of them (the pane
// itself paints at most once a frame; here every frame is forced, the worst case).
double appendRun(const QByteArray &prefill, const std::vector<QByteArray> &arrivals, bool normalise,
                 int paintEvery)
{
    ReceivePane pane;
    pane.resize(600, 400);
    pane.show();
    pane.setBytes(prefill);
    QCoreApplication::processEvents();
    const long faults = pageFaults();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kAppends; ++i) {
        pane.appendBytes(arrivals[size_t(i) % arrivals.size()], normalise);
        if ((i + 1) % paintEvery == 0) {
            QCoreApplication::processEvents();
            pane.viewport()->repaint();
        }
    }
    QCoreApplication::processEvents();
    pane.viewport()->repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;
    g_lastFaults = pageFaults() - faults;
    return seconds;
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// A pane filled with `total` bytes of 8192-byte arrivals, the event loop turning
// every 16 of them, as a flood meets it: the longest wait of a 10 ms timer on the
// same thread, and the memory grown per byte held.
void fill(bool hex, qsizetype total)
{
    ReceivePane pane;
    pane.resize(600, 400);
    pane.show();
    QCoreApplication::processEvents();
    const QByteArray text = textOf(8192 * 64);
    const long before = residentKiB();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = qMax(worst, now - last - 10'000'000);
        last = now;
    });
    tick.start();
    last = clock.nsecsElapsed();
    int trims = 0;
    QObject::connect(&pane, &ReceivePane::trimmed, [&trims] { ++trims; });
    long peakHeld = 0;
    for (qsizetype done = 0, i = 0; done < total; done += 8192, ++i) {
        const QByteArrayView piece = QByteArrayView(text).sliced((i % 64) * 8192, 8192);
        hex ? pane.appendHexDisplay(piece) : pane.appendBytes(piece, true);
        if (i % 16 == 15)
            QCoreApplication::processEvents();
        peakHeld = qMax<long>(peakHeld, long(pane.document().heldBytes()));
    }
    const qint64 held = pane.document().heldBytes();
    const double perByte = double(residentKiB() - before) * 1024.0 / double(held);
    std::printf(
        "| fill %s to %.2f GiB | longest 10 ms timer wait %.1f ms | trims %d | held %.0f MB | "
        "RSS grown per byte held %.2f |\n",
        hex ? "hex" : "text", double(total) / double(1 << 30), worst / 1e6, trims, held / 1e6,
        perByte);
}

// Ticking and unticking the hex display box over a full pane, with the paint after.
void switchForms(qsizetype size)
{
    ReceivePane pane;
    pane.resize(600, 400);
    pane.show();
    const QByteArray text = textOf(8192 * 64);
    for (qsizetype done = 0, i = 0; done < size; done += 8192, ++i)
        pane.appendBytes(QByteArrayView(text).sliced((i % 64) * 8192, 8192), true);
    QCoreApplication::processEvents();
    pane.viewport()->repaint();
    const double toHex = timed([&] {
        pane.document().toHex();
        pane.viewport()->repaint();
    });
    const double toText = timed([&] {
        pane.document().fromHex();
        pane.viewport()->repaint();
    });
    std::printf("| %lld MB pane: tick hex display + paint %.1f ms, untick + paint %.1f ms |\n",
                static_cast<long long>(size / 1000000), toHex * 1e3, toText * 1e3);
}

} // namespace

// The same binary arrivals (no CR, LF or zero: a binary protocol's bytes that the text
// form shows whole) appended as text and in the hex display form, the event loop
// turning every `turnEvery` arrivals and the pane painting as it does itself. A warm
// pane has met every character once before (it measures each character's width the
// first time it meets it), as a pane has after the first seconds of a flood.
double binaryRun(const std::vector<QByteArray> &arrivals, bool hex, int turnEvery, bool warm)
{
    ReceivePane pane;
    pane.resize(600, 400);
    pane.show();
    if (warm) {
        for (const QByteArray &a : arrivals)
            hex ? pane.appendHexDisplay(a) : pane.appendBytes(a, true);
        pane.lineCount(); // the rows found to the end, every width measured
        pane.clear();
    }
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kAppends; ++i) {
        const QByteArray &a = arrivals[size_t(i) % arrivals.size()];
        hex ? pane.appendHexDisplay(a) : pane.appendBytes(a, true);
        if ((i + 1) % turnEvery == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    pane.viewport()->repaint();
    return timer.nsecsElapsed() / 1e9;
}

void binary()
{
    QByteArray payload = payloadOf(qsizetype(kAppends) * kArrival);
    for (char &c : payload) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = char(0xA5);
    }
    std::vector<QByteArray> arrivals;
    for (qsizetype i = 0; i + kArrival <= payload.size(); i += kArrival)
        arrivals.push_back(payload.mid(i, kArrival));
    std::printf("%d binary arrivals of %d B (no CR, LF or zero) into an empty pane of 600x400; "
                "median (and best) of %d runs, interleaved\n\n",
                kAppends, kArrival, kRounds);
    // The first pane of the process also meets a font that has measured nothing yet.
    const double firstText = binaryRun(arrivals, false, 16, false);
    const double firstHex = binaryRun(arrivals, true, 16, false);
    std::printf("first panes of the process, every 16 arrivals: text %.1f ms, hex display %.1f "
                "ms\n\n",
                firstText * 1e3, firstHex * 1e3);
    std::printf("| pane | event loop turns | text | hex display | text / hex |\n"
                "|---|---|---|---|---|\n");
    for (bool warm : {false, true}) {
        for (int turnEvery : {1, 16, kAppends + 1}) {
            std::vector<double> text, hex;
            for (int r = 0; r < kRounds; ++r) {
                text.push_back(binaryRun(arrivals, false, turnEvery, warm));
                hex.push_back(binaryRun(arrivals, true, turnEvery, warm));
            }
            const char *turns = turnEvery == 1    ? "every arrival"
                                : turnEvery == 16 ? "every 16 arrivals"
                                                  : "once at the end";
            std::printf("| %s | %s | %.1f ms (%.1f) | %.1f ms (%.1f) | %.2fx |\n",
                        warm ? "warm" : "new", turns, median(text) * 1e3, best(text) * 1e3,
                        median(hex) * 1e3, best(hex) * 1e3, median(text) / median(hex));
        }
    }
}

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef __GLIBC__
    // --fresh-memory: big buffers go back to the system when freed, so the empty
    // pane meets fresh pages too instead of reusing those of the run before.
    if (argc > 1 && std::strcmp(argv[1], "--fresh-memory") == 0)
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    QApplication app(argc, argv);
    // --binary: binary arrivals as text against the hex display form only.
    if (argc > 1 && std::strcmp(argv[1], "--binary") == 0) {
        binary();
        return 0;
    }
    // --fill: the flood past the limit and the form switch of a full pane only.
    if (argc > 1 && std::strcmp(argv[1], "--fill") == 0) {
        switchForms(qsizetype(256) << 20);
        fill(false, qsizetype(5) << 28);
        fill(true, qsizetype(5) << 28);
        return 0;
    }

    // The arrivals are consecutive slices of one stream, so line breaks and
    // double-byte characters are cut across arrivals as on the wire.
    const QByteArray textStream = textOf(qsizetype(kAppends) * kArrival);
    const QByteArray payload = payloadOf(qsizetype(kAppends) * kArrival);
    std::vector<QByteArray> textArrivals, hexArrivals;
    for (qsizetype i = 0; i + kArrival <= textStream.size(); i += kArrival)
        textArrivals.push_back(textStream.mid(i, kArrival));
    for (qsizetype i = 0; i + kArrival <= payload.size(); i += kArrival)
        hexArrivals.push_back(HexCodec::FormatHexDisplay(payload.mid(i, kArrival)));

    const QByteArray textFull = textOf(kFull);
    const QByteArray hexFull = HexCodec::FormatHexDisplay(payloadOf(kFull / 3));

    struct Row {
        QByteArray name;
        double empty;
        double full;
        double bestEmpty;
        double bestFull;
        long faultsEmpty;
        long faultsFull;
    };
    std::vector<Row> rows;
    for (int form = 0; form < 2; ++form) {
        const bool hex = form == 1;
        const auto &arrivals = hex ? hexArrivals : textArrivals;
        // Without painting the pane's own cost shows; with it, the whole frame's.
        for (int paintEvery : {kPaintEvery, kAppends + 1}) {
            std::vector<double> empty, full;
            long faultsEmpty = 0, faultsFull = 0;
            for (int r = 0; r < kRounds; ++r) {
                empty.push_back(appendRun(QByteArray(), arrivals, !hex, paintEvery));
                faultsEmpty = g_lastFaults;
                full.push_back(appendRun(hex ? hexFull : textFull, arrivals, !hex, paintEvery));
                faultsFull = g_lastFaults;
            }
            QByteArray name = hex ? "hex display (192 B per arrival)" : "text (64 B per arrival)";
            name += paintEvery == kPaintEvery ? ", painted every 100" : ", painted once at the end";
            rows.push_back({name, median(empty), median(full), best(empty), best(full), faultsEmpty,
                            faultsFull});
        }
    }

    std::printf("Append %d arrivals to a pane of 600x400; median (and best) of %d runs\n\n",
                kAppends, kRounds);
    std::printf("| form | empty pane | 50 MB pane | per append (50 MB) | ratio of medians | "
                "ratio of bests | page faults, last run (empty / 50 MB) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Row &row : rows)
        std::printf(
            "| %s | %.1f ms (%.1f) | %.1f ms (%.1f) | %.2f us | %.2fx | %.2fx | %ld / %ld |\n",
            row.name.constData(), row.empty * 1e3, row.bestEmpty * 1e3, row.full * 1e3,
            row.bestFull * 1e3, row.full * 1e6 / kAppends, row.full / row.empty,
            row.bestFull / row.bestEmpty, row.faultsEmpty, row.faultsFull);

    // Switching the display form of a 10 MB pane, and a re-wrap of 50 MB on resize.
    ReceivePane pane;
    pane.resize(600, 400);
    pane.show();
    pane.setBytes(textOf(qsizetype(10) * 1000 * 1000));
    QCoreApplication::processEvents();
    const double toHex = timed([&] {
        pane.setBytes(HexCodec::FormatHexDisplay(pane.bytes()));
        pane.viewport()->repaint();
    });
    const qsizetype hexSize = pane.bytes().size();
    const double toText = timed([&] {
        pane.setBytes(HexCodec::ParseHexDisplay(pane.bytes()));
        pane.viewport()->repaint();
    });
    pane.setBytes(textFull);
    QCoreApplication::processEvents();
    // A resize step of a big pane paints the old rows; the re-wrap comes once the
    // resizing stops (or at once when the line count is asked for, as here).
    const double resizeStep = timed([&] {
        pane.resize(500, 400);
        QCoreApplication::processEvents();
        pane.viewport()->repaint();
    });
    const double rewrap = timed([&] {
        pane.lineCount();
        pane.viewport()->repaint();
    });

    std::printf("\n| operation | time |\n|---|---|\n");
    std::printf("| 10 MB text to hex display form (%lld bytes) + setBytes + paint | %.0f ms |\n",
                static_cast<long long>(hexSize), toHex * 1e3);
    std::printf("| hex display form back to 10 MB text + setBytes + paint | %.0f ms |\n",
                toText * 1e3);
    std::printf("| resize step of a 50 MB text pane (old rows painted) | %.1f ms |\n",
                resizeStep * 1e3);
    std::printf("| re-wrap of a 50 MB text pane at the new width + paint | %.0f ms |\n",
                rewrap * 1e3);
    return 0;
}
