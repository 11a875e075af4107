// The receive pane's append, line-break handling included, and its wrapping at a
// random width. Rows cover every byte once with increasing starts, no row is wider
// than the width unless it holds a single character, and the rows are the same
// whether they grew piece by piece or were wrapped from the whole text at once.
#include "FuzzCheck.h"
#include "bytes/PaneText.h"
#include "controls/pane/GbkMetrics.h"
#include "controls/pane/PaneRows.h"
#include "controls/pane/ReceivePane.h"

#include <QApplication>
#include <memory>
#include <vector>

namespace {

QApplication *app = nullptr;
ReceivePane *pane = nullptr;
GbkMetrics *metrics = nullptr;

std::vector<qsizetype> startsOf(const PaneRows &rows)
{
    std::vector<qsizetype> out;
    for (qsizetype r = 0; r < rows.count(); ++r)
        out.push_back(rows.start(r));
    return out;
}

void checkRows(const PaneRows &rows, const QByteArray &text, qreal width)
{
    const qsizetype n = text.size();
    FUZZ_CHECK(rows.count() >= 1 && rows.start(0) == 0);
    for (qsizetype r = 0; r < rows.count(); ++r) {
        const qsizetype from = rows.start(r);
        const qsizetype to = rows.end(r, n);
        FUZZ_CHECK(from <= n);
        // Every row but an empty last one after a line break holds bytes.
        if (r + 1 < rows.count())
            FUZZ_CHECK(from < to);
        else if (from == n)
            FUZZ_CHECK(n == 0 || text.back() == '\r' || text.back() == '\n');
        qreal inked = 0; // right edge of the last thing drawn
        int glyphs = 0;
        qsizetype next = from;
        rows.walk(text, from, to, [&](const PaneRows::Char &ch) {
            next = ch.pos + ch.len;
            // Characters that take room; a lone lead byte before a non-trail takes none.
            if (ch.kind == PaneRows::Kind::Text && ch.width > 0) {
                ++glyphs;
                inked = ch.x + ch.width;
            }
        });
        // A row ends where a character ends, never inside a double-byte one.
        FUZZ_CHECK(next == to);
        if (inked > width + 1e-6)
            FUZZ_CHECK(glyphs == 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    pane = new ReceivePane;
    metrics = new GbkMetrics(pane->font());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: width; byte 1: piece sizes and which pieces ask for line-break handling.
    const qreal width = 1 + data[0] * 2;
    const unsigned shape = data[1];
    const QByteArray input(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    pane->clear();
    PaneRows grown;
    grown.setMetrics(metrics);
    grown.rebuild(pane->bytes(), width);
    quint64 generation = pane->generation();
    bool allNormalised = true;
    bool noneNormalised = true;
    QByteArray plain; // what the pane holds when no arrival asks for line-break handling
    for (qsizetype at = 0, turn = 0; at < input.size(); ++turn) {
        const qsizetype len = 1 + ((shape >> (turn % 4)) & 0x1F);
        const bool normalise = (shape >> (turn % 8)) & 1;
        allNormalised = allNormalised && normalise;
        noneNormalised = noneNormalised && !normalise;
        plain += PaneText::cutAtZero(input.mid(at, len));
        const QByteArray before = pane->bytes();
        pane->appendBytes(input.mid(at, len), normalise);
        at += len;
        const QByteArray after = pane->bytes();
        if (pane->generation() != generation) {
            // The pane rewrote its content (line breaks of earlier arrivals).
            generation = pane->generation();
            grown.rebuild(after, width);
        } else {
            FUZZ_CHECK(after.startsWith(before));
            grown.extend(after, before.size());
        }
        FUZZ_CHECK(!after.contains('\0'));
    }
    const QByteArray text = pane->bytes();
    if (allNormalised)
        FUZZ_CHECK(PaneText::isNormalised(text));
    // Kept as they came, each arrival up to its first zero byte.
    if (noneNormalised)
        FUZZ_CHECK(text == plain);

    PaneRows whole;
    whole.setMetrics(metrics);
    whole.rebuild(text, width);
    checkRows(whole, text, width);
    FUZZ_CHECK(startsOf(grown) == startsOf(whole));
    return 0;
}
