#pragma once

#include "document/BlockSupply.h"

#include <QByteArray>
#include <QByteArrayView>
#include <deque>
#include <memory>
#include <vector>

// What a receive pane holds: the bytes received, kept in chunks that are never
// moved or copied once written, and the form each stretch of them is shown in
// (as text, or in the hex display form). The shown text is made from them on
// demand, for the range asked for; nothing shown is stored. Offsets are offsets
// of the shown text.
class PaneDocument {
public:
    enum class Form { Text, Hex };

    // Told of every change, so that rows and views follow.
    class Listener {
    public:
        virtual ~Listener() = default;
        // Bytes were added after `oldSize`; everything before it is as it was.
        virtual void appended(qint64 oldSize) = 0;
        // The whole content was replaced; viewKept when only its line breaks were
        // rewritten, so that the selection and the scrolling stay.
        virtual void replaced(bool viewKept) = 0;
        // Everything before `cut` was dropped; rowAligned when `cut` came from
        // cutPoint(), so that the rows after it stay as they were.
        virtual void frontDropped(qint64 cut, bool rowAligned) = 0;
        // Where to cut when dropping everything before about `cut`: a row start at
        // or after it, or -1 when none is known.
        virtual qint64 cutPoint(qint64 cut) = 0;
    };

    // The most a pane holds, in bytes received: an arrival that would pass it first
    // drops the oldest half, from a row start.
    static constexpr qsizetype kDefaultLimit = qsizetype(1) << 30;
    static constexpr qsizetype kChunkSize = qsizetype(1) << 20;

    explicit PaneDocument(qsizetype chunkSize = kChunkSize);
    ~PaneDocument();
    PaneDocument(const PaneDocument &) = delete;
    PaneDocument &operator=(const PaneDocument &) = delete;

    void setListener(Listener *listener) { m_listener = listener; }
    void setLimit(qsizetype bytes) { m_limit = bytes; }

    // Size of the shown text.
    qint64 size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    // Bytes held in memory for it (received bytes, not their shown form).
    qint64 heldBytes() const { return m_raw; }
    // The shown text of [from, to), made for this call.
    QByteArray text(qint64 from, qint64 to) const;
    QByteArray text() const { return text(0, m_size); }
    char at(qint64 offset) const;
    // Calls f(QByteArrayView) with consecutive pieces of the shown text of [from, to),
    // none longer than a chunk: text stretches straight from the chunks, hex ones
    // formatted piece by piece.
    template <class F> void forEachPiece(qint64 from, qint64 to, F f) const;

    // An arrival. As text it is cut at its first zero byte; with normalise every
    // line break of the combined text becomes CR LF. In the hex form the bytes are
    // kept whole and shown in the display form.
    void append(QByteArrayView bytes, Form form, bool normalise = false);
    // Replaces the whole content with text, cut at its first zero byte.
    void replace(const QByteArray &content);
    void clear();
    // The whole content one display form deeper: what is shown becomes its hex
    // display form, at the cost of the stretches, not of the bytes.
    void toHex();
    // The reverse: the shown text read back from its hex display form, cut at its
    // first zero byte. Throws HexCodec::ConversionError, the content unchanged, when
    // a group is not a hex number.
    void fromHex();

    // Selection as offsets of the shown text; the cursor end is where a drag is.
    qint64 anchor() const { return m_anchor; }
    qint64 cursor() const { return m_cursor; }
    qint64 selectionStart() const { return qMin(m_anchor, m_cursor); }
    qint64 selectionEnd() const { return qMax(m_anchor, m_cursor); }
    void setSelection(qint64 anchor, qint64 cursor);
    // Grows whenever the content is replaced rather than appended to.
    quint64 generation() const { return m_generation; }
    // The form an arrival's stretch takes at the end (for tests and tools).
    int stretchCount() const { return int(m_stretches.size()); }

private:
    using Block = BlockSupply::Block;

    struct Chunk {
        Block data;
        qsizetype capacity = 0;
        qsizetype begin = 0; // the first live byte
        qsizetype end = 0;   // written up to here
        qint64 raw = 0;      // held offset of data[begin]
    };
    // A run of held bytes shown in one form: depth 0 as text, depth d as the hex
    // display form applied d times (three shown bytes per held byte each time).
    struct Stretch {
        qint64 raw;
        qint64 shown;
        int depth;
        qint64 zero; // held offset of its first zero byte, -1 when none
    };
    enum class Normalised { Yes, No, Unknown };

    char *room(qsizetype size);
    void wrote(qsizetype size);
    void appendRaw(QByteArrayView bytes, int depth);
    void startStretch(int depth);
    void keepWithinLimit(qsizetype incoming);
    void dropFront(qint64 shownCut, bool rowAligned);
    void renormalise(QByteArrayView arrival, Form form);
    bool normalised();
    void resetContent();
    void replaced(bool viewKept);
    qint64 shownOfRaw(qint64 raw) const;
    size_t stretchAt(qint64 shown) const;
    size_t chunkAt(qint64 raw) const;
    qint64 stretchRawEnd(size_t s) const;
    qint64 shownEnd(size_t s) const;
    void copyRaw(qint64 from, qint64 to, char *out) const;
    void truncateRaw(qint64 raw);
    qint64 firstZero(qint64 from, qint64 to) const;
    void mergeStretches();
    QByteArray stretchText(size_t s, qint64 from, qint64 to) const;

    std::deque<Chunk> m_chunks;
    // Dropped chunks, until they go to the supply; the supply starts with the first
    // prepareAhead(), so a document no view prepares keeps to its own thread.
    std::vector<Block> m_released;
    std::unique_ptr<BlockSupply> m_supply;
    int m_chunksTaken = 0; // since the last prepareAhead()
    qsizetype m_chunkSize;
    std::vector<Stretch> m_stretches;
    qint64 m_raw = 0;
    qint64 m_size = 0;
    qsizetype m_limit = kDefaultLimit;
    Normalised m_normalised = Normalised::Yes;
    qint64 m_anchor = 0;
    qint64 m_cursor = 0;
    quint64 m_generation = 0;
    Listener *m_listener = nullptr;

public:
    // Has the next chunks made ready and dropped ones given back on the supply's
    // thread, so that the writer never meets fresh memory; called between events.
    void prepareAhead();
};

template <class F> void PaneDocument::forEachPiece(qint64 from, qint64 to, F f) const
{
    from = qBound<qint64>(0, from, m_size);
    to = qBound<qint64>(from, to, m_size);
    while (from < to) {
        const size_t s = stretchAt(from);
        const Stretch &st = m_stretches[s];
        const qint64 end = qMin(to, shownEnd(s));
        if (st.depth == 0) {
            const qint64 raw = st.raw + (from - st.shown);
            const Chunk &c = m_chunks[chunkAt(raw)];
            const qint64 inChunk = raw - c.raw;
            const qint64 n = qMin<qint64>(end - from, c.end - c.begin - inChunk);
            f(QByteArrayView(c.data.get() + c.begin + inChunk, n));
            from += n;
        } else {
            const qint64 n = qMin<qint64>(end - from, m_chunkSize);
            f(QByteArrayView(stretchText(s, from, from + n)));
            from += n;
        }
    }
}
