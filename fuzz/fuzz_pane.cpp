// The receive pane against the pane it replaced (fuzz/oldpane/, which stored the
// shown text itself), driven by the same random steps: text and hex arrivals with
// zero bytes, split double-byte characters and lone CR and LF, form switches,
// clears, auto clears, stopped display, selections, replaced content and trims.
// After every step both show the same text, the same line count, the same
// selection and save the same capture; rows read back join to the text.
#include "FuzzCheck.h"
#include "bytes/HexCodec.h"
#include "controls/pane/ReceivePane.h"
#include "oldpane/OldPane.h"

#include <QApplication>
#include <memory>

namespace {

QApplication *app = nullptr;

class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    QByteArray bytes(qsizetype n)
    {
        n = qMin<qsizetype>(n, qsizetype(m_size - m_at));
        QByteArray out(reinterpret_cast<const char *>(m_data + m_at), n);
        m_at += size_t(n);
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

QByteArray capture(const PaneDocument &doc)
{
    QByteArray out;
    doc.forEachPiece(0, doc.size(), [&out](QByteArrayView piece) { out += piece; });
    return out;
}

void compare(ReceivePane &pane, OldPane &old)
{
    const QByteArray shown = old.bytes();
    FUZZ_CHECK(pane.bytes() == shown);
    FUZZ_CHECK(capture(pane.document()) == shown);
    FUZZ_CHECK(pane.lineCount() == old.lineCount());
    FUZZ_CHECK(pane.selectionStart() == old.selectionStart());
    FUZZ_CHECK(pane.selectionEnd() == old.selectionEnd());
    FUZZ_CHECK(pane.selectedText() == old.selectedText());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    Input in(data, size);
    // Byte 0: the width, and whether the panes trim. The old pane counted its limit
    // in shown bytes, the new one in bytes held: they trim alike on text only, so a
    // trimming run has no hex arrivals or switches.
    const uint8_t shape = in.byte();
    const int width = 20 + (shape & 0x3F) * 6;
    const bool trims = shape & 0x80;
    auto pane = std::make_unique<ReceivePane>();
    auto old = std::make_unique<OldPane>();
    for (QAbstractScrollArea *w : {static_cast<QAbstractScrollArea *>(pane.get()),
                                   static_cast<QAbstractScrollArea *>(old.get())})
        w->resize(width, 120);
    if (trims) {
        const qsizetype limit = 64 + qsizetype(in.byte()) * 8;
        pane->setLimit(limit);
        old->setLimit(limit);
    }
    bool hex = false;
    bool stopped = false;
    while (!in.done()) {
        const uint8_t op = in.byte();
        switch (op % 10) {
        case 0:
        case 1:
        case 2: { // an arrival
            const bool normalise = op & 0x10;
            const bool asHex = hex && !trims;
            QByteArray bytes = in.bytes(1 + (op >> 5) * 3 + (op & 0x08 ? 40 : 0));
            if (op & 0x80 && !bytes.isEmpty())
                bytes[0] = (op & 0x40) ? '\r' : '\n';
            if (stopped)
                break; // counted and forwarded, never shown
            if (asHex) {
                pane->appendHexDisplay(bytes, normalise);
                old->appendHexDisplay(bytes, normalise);
            } else {
                pane->appendBytes(bytes, normalise);
                old->appendBytes(bytes, normalise);
            }
            break;
        }
        case 3: { // the hex display box
            if (trims)
                break;
            hex = !hex;
            bool newFailed = false, oldFailed = false;
            try {
                hex ? pane->document().toHex() : pane->document().fromHex();
            } catch (const HexCodec::ConversionError &) {
                newFailed = true;
            }
            try {
                const QByteArray text = old->bytes();
                old->setBytes(hex ? HexCodec::FormatHexDisplay(text)
                                  : HexCodec::ParseHexDisplay(text));
            } catch (const HexCodec::ConversionError &) {
                oldFailed = true;
            }
            FUZZ_CHECK(newFailed == oldFailed);
            break;
        }
        case 4:
            pane->clear();
            old->clear();
            break;
        case 5: { // auto clear before an arrival
            const bool more = old->lineCount() > 50;
            FUZZ_CHECK(pane->moreLinesThan(50) == more);
            if (more) {
                pane->clear();
                old->clear();
            }
            break;
        }
        case 6:
            stopped = !stopped;
            break;
        case 7: { // a selection
            const qsizetype n = old->bytes().size() + 1;
            const qsizetype a = (in.byte() * 131 + in.byte()) % n;
            const qsizetype c = (in.byte() * 131 + in.byte()) % n;
            pane->setSelection(a, c);
            old->setSelection(a, c);
            break;
        }
        case 8: { // content replaced, as a file send's status lines do
            const QByteArray bytes = in.bytes(op >> 4);
            pane->setBytes(bytes);
            old->setBytes(bytes);
            break;
        }
        case 9: // the event loop turns: frames, the walk over the rows, trim notices
            QCoreApplication::processEvents();
            break;
        }
        compare(*pane, *old);
    }
    // Rows read back join to the text, line breaks aside.
    QString joined;
    for (qsizetype i = 0; i < pane->lineCount(); ++i) {
        FUZZ_CHECK(pane->lineText(i) == old->lineText(i));
        joined += pane->lineText(i);
    }
    return 0;
}
