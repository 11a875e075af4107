#include "document/PaneDocument.h"

#include "bytes/HexCodec.h"
#include "bytes/PaneText.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

qint64 factorOf(int depth)
{
    qint64 f = 1;
    while (depth-- > 0)
        f *= 3;
    return f;
}

// Spare chunks kept ready at most.
constexpr int kMostSpares = 8;

} // namespace

PaneDocument::PaneDocument(qsizetype chunkSize) : m_chunkSize(qMax<qsizetype>(chunkSize, 64))
{
}

PaneDocument::~PaneDocument() = default;

qint64 PaneDocument::stretchRawEnd(size_t s) const
{
    return s + 1 < m_stretches.size() ? m_stretches[s + 1].raw : m_raw;
}

qint64 PaneDocument::shownEnd(size_t s) const
{
    return s + 1 < m_stretches.size() ? m_stretches[s + 1].shown : m_size;
}

size_t PaneDocument::stretchAt(qint64 shown) const
{
    const auto it = std::upper_bound(m_stretches.begin(), m_stretches.end(), shown,
                                     [](qint64 v, const Stretch &s) { return v < s.shown; });
    return size_t(qMax<qint64>(0, (it - m_stretches.begin()) - 1));
}

size_t PaneDocument::chunkAt(qint64 raw) const
{
    const auto it = std::upper_bound(m_chunks.begin(), m_chunks.end(), raw,
                                     [](qint64 v, const Chunk &c) { return v < c.raw; });
    return size_t(qMax<qint64>(0, (it - m_chunks.begin()) - 1));
}

qint64 PaneDocument::shownOfRaw(qint64 raw) const
{
    if (m_stretches.empty())
        return 0;
    const auto it = std::upper_bound(m_stretches.begin(), m_stretches.end(), raw,
                                     [](qint64 v, const Stretch &s) { return v < s.raw; });
    const Stretch &st = *(it == m_stretches.begin() ? it : it - 1);
    return st.shown + (raw - st.raw) * factorOf(st.depth);
}

void PaneDocument::copyRaw(qint64 from, qint64 to, char *out) const
{
    for (size_t c = chunkAt(from); from < to; ++c) {
        const Chunk &chunk = m_chunks[c];
        const qint64 inChunk = from - chunk.raw;
        const qint64 n = qMin<qint64>(to - from, chunk.end - chunk.begin - inChunk);
        std::memcpy(out, chunk.data.get() + chunk.begin + inChunk, size_t(n));
        out += n;
        from += n;
    }
}

QByteArray PaneDocument::stretchText(size_t s, qint64 from, qint64 to) const
{
    const Stretch &st = m_stretches[s];
    const qint64 f = factorOf(st.depth);
    const qint64 rawFrom = st.raw + (from - st.shown) / f;
    const qint64 rawTo = st.raw + (to - st.shown + f - 1) / f;
    QByteArray raw(rawTo - rawFrom, Qt::Uninitialized);
    copyRaw(rawFrom, rawTo, raw.data());
    if (st.depth == 0)
        return raw;
    for (int d = 0; d < st.depth; ++d)
        raw = HexCodec::FormatHexDisplay(raw);
    return raw.mid(from - st.shown - (rawFrom - st.raw) * f, to - from);
}

QByteArray PaneDocument::text(qint64 from, qint64 to) const
{
    from = qBound<qint64>(0, from, m_size);
    to = qBound<qint64>(from, to, m_size);
    QByteArray out;
    out.reserve(to - from);
    while (from < to) {
        const size_t s = stretchAt(from);
        const qint64 end = qMin(to, shownEnd(s));
        out += stretchText(s, from, end);
        from = end;
    }
    return out;
}

char PaneDocument::at(qint64 offset) const
{
    const QByteArray one = text(offset, offset + 1);
    return one.isEmpty() ? '\0' : one[0];
}

void PaneDocument::setSelection(qint64 anchor, qint64 cursor)
{
    m_anchor = qBound<qint64>(0, anchor, m_size);
    m_cursor = qBound<qint64>(0, cursor, m_size);
}

// Room for `size` bytes in one piece at the end, starting a chunk when the last
// one has less: what a chunk holds never moves.
char *PaneDocument::room(qsizetype size)
{
    if (m_chunks.empty() || m_chunks.back().capacity - m_chunks.back().end < size) {
        Chunk c;
        if (m_supply)
            c.data = m_supply->take();
        if (!c.data)
            c.data = BlockSupply::make(m_chunkSize);
        ++m_chunksTaken;
        c.capacity = m_chunkSize;
        c.raw = m_raw;
        m_chunks.push_back(std::move(c));
    }
    Chunk &c = m_chunks.back();
    return c.data.get() + c.end;
}

void PaneDocument::prepareAhead()
{
    if (!m_supply)
        m_supply = std::make_unique<BlockSupply>(m_chunkSize);
    m_supply->release(m_released);
    // As many chunks ready as the writer took since the last call.
    m_supply->keepReady(qBound(1, m_chunksTaken, kMostSpares));
    m_chunksTaken = 0;
}

void PaneDocument::startStretch(int depth)
{
    if (m_stretches.empty() || m_stretches.back().depth != depth)
        m_stretches.push_back({m_raw, m_size, depth, -1});
}

// Copies held bytes in at the end, across chunks as needed.
void PaneDocument::appendRaw(QByteArrayView bytes, int depth)
{
    if (bytes.isEmpty())
        return;
    startStretch(depth);
    Stretch &st = m_stretches.back();
    if (depth > 0 && st.zero == -1) {
        if (const void *z = std::memchr(bytes.data(), 0, size_t(bytes.size())))
            st.zero = m_raw + (static_cast<const char *>(z) - bytes.data());
    }
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const bool full = m_chunks.empty() || m_chunks.back().end == m_chunks.back().capacity;
        const qsizetype free = full ? m_chunkSize : m_chunks.back().capacity - m_chunks.back().end;
        const qsizetype n = qMin(left, free);
        std::memcpy(room(n), p, size_t(n));
        m_chunks.back().end += n;
        m_raw += n; // a chunk started next begins here
        p += n;
        left -= n;
    }
    m_size += bytes.size() * factorOf(depth);
}

void PaneDocument::append(QByteArrayView bytes, Form form, bool normalise)
{
    if (normalise && !normalised()) {
        // Rare: earlier arrivals were kept as they came, so the whole text changes.
        renormalise(bytes, form);
        if (form == Form::Text)
            return;
        // The hex display form holds no line break: it goes on as it is.
        appendRaw(bytes, 1);
        if (m_listener)
            m_listener->replaced(true);
        return;
    }
    qint64 oldSize = m_size;
    if (form == Form::Hex) {
        if (bytes.isEmpty())
            return;
        keepWithinLimit(bytes.size());
        oldSize = m_size;
        appendRaw(bytes, 1);
    } else {
        const QByteArrayView kept = PaneText::beforeZero(bytes);
        if (kept.isEmpty())
            return;
        keepWithinLimit(normalise ? 2 * kept.size() : kept.size());
        oldSize = m_size;
        if (!normalise) {
            appendRaw(kept, 0);
            // Normalised text ends in a complete CR LF, so the arrival alone decides.
            if (m_normalised != Normalised::No && !PaneText::isNormalised(kept))
                m_normalised = Normalised::No;
        } else if (2 * kept.size() <= m_chunkSize) {
            // Normalised straight into the chunk: an arrival costs no copy of its own.
            char *out = room(2 * kept.size());
            const qsizetype n = PaneText::normaliseLineBreaksInto(kept, out) - out;
            startStretch(0);
            m_chunks.back().end += n;
            m_raw += n;
            m_size += n;
        } else {
            appendRaw(PaneText::normaliseLineBreaks(kept.toByteArray()), 0);
        }
    }
    if (m_listener && m_size != oldSize)
        m_listener->appended(oldSize);
}

bool PaneDocument::normalised()
{
    if (m_normalised != Normalised::Unknown)
        return m_normalised == Normalised::Yes;
    // Known again after the first look: only the text stretches hold line breaks.
    bool ok = true;
    bool pendingCR = false;
    for (size_t s = 0; s < m_stretches.size() && ok; ++s) {
        const Stretch &st = m_stretches[s];
        if (st.depth > 0) {
            // No line break in the hex display form: a CR before it has lost its LF.
            ok = !pendingCR;
            pendingCR = false;
            continue;
        }
        forEachPiece(st.shown, shownEnd(s), [&](QByteArrayView piece) {
            ok = ok && PaneText::continuesNormalised(piece, pendingCR);
        });
    }
    ok = ok && !pendingCR;
    m_normalised = ok ? Normalised::Yes : Normalised::No;
    return ok;
}

// Every text stretch with its line breaks normalised, the arrival (text) joined to
// the last one first; what is shown in hex stays as it is.
void PaneDocument::renormalise(QByteArrayView arrival, Form form)
{
    PaneDocument fresh(m_chunkSize);
    for (size_t s = 0; s < m_stretches.size(); ++s) {
        const Stretch &st = m_stretches[s];
        if (st.depth > 0) {
            QByteArray raw(stretchRawEnd(s) - st.raw, Qt::Uninitialized);
            copyRaw(st.raw, stretchRawEnd(s), raw.data());
            fresh.appendRaw(raw, st.depth);
            continue;
        }
        QByteArray text = stretchText(s, st.shown, shownEnd(s));
        const bool last = s + 1 == m_stretches.size();
        if (last && form == Form::Text)
            text += arrival.toByteArray();
        fresh.appendRaw(PaneText::cutAtZero(PaneText::normaliseLineBreaks(text)), 0);
    }
    if (form == Form::Text && (m_stretches.empty() || m_stretches.back().depth != 0))
        fresh.appendRaw(PaneText::cutAtZero(PaneText::normaliseLineBreaks(arrival.toByteArray())),
                        0);
    m_chunks.swap(fresh.m_chunks);
    m_stretches.swap(fresh.m_stretches);
    m_raw = fresh.m_raw;
    m_size = fresh.m_size;
    m_normalised = Normalised::Yes;
    m_anchor = qMin(m_anchor, m_size);
    m_cursor = qMin(m_cursor, m_size);
    ++m_generation;
    if (form == Form::Text && m_listener)
        m_listener->replaced(true);
}

// A pane that keeps growing for days would take all memory and then the system
// with it; past the limit the newest half stays, cut at a row start so that the
// rows kept need no re-wrap.
void PaneDocument::keepWithinLimit(qsizetype incoming)
{
    if (m_raw + incoming <= m_limit || m_raw == 0)
        return;
    const qint64 rawCut = m_raw - m_limit / 2;
    if (rawCut <= 0)
        return;
    const qint64 shownCut = shownOfRaw(rawCut);
    qint64 cut = m_listener ? m_listener->cutPoint(shownCut) : -1;
    const bool rowAligned = cut > 0;
    if (!rowAligned) {
        // No row starts near the cut: rows not wrapped yet, or one endless row of
        // characters that take no room. A byte below 0x81 never leads a double-byte
        // character, so the cut goes after one.
        cut = shownCut;
        while (cut < m_size && uchar(at(cut - 1)) >= 0x81)
            ++cut;
    }
    dropFront(cut, rowAligned);
}

void PaneDocument::dropFront(qint64 shownCut, bool rowAligned)
{
    qint64 rawCut = m_raw;
    if (shownCut < m_size) {
        // A stretch shown in hex is cut at a whole byte.
        const size_t s = stretchAt(shownCut);
        const Stretch &st = m_stretches[s];
        const qint64 f = factorOf(st.depth);
        const qint64 into = (shownCut - st.shown + f - 1) / f;
        if (into * f != shownCut - st.shown)
            rowAligned = false;
        rawCut = st.raw + into;
        shownCut = st.shown + into * f;
    } else {
        shownCut = m_size;
    }
    // Whole chunks go; the first one kept starts later.
    while (!m_chunks.empty() &&
           m_chunks.front().raw + (m_chunks.front().end - m_chunks.front().begin) <= rawCut &&
           (m_chunks.size() > 1 || rawCut == m_raw)) {
        m_released.push_back(std::move(m_chunks.front().data));
        m_chunks.pop_front();
    }
    if (!m_chunks.empty()) {
        Chunk &front = m_chunks.front();
        front.begin += qMax<qint64>(0, rawCut - front.raw);
        front.raw = qMax(front.raw, rawCut);
    }
    for (Chunk &c : m_chunks)
        c.raw -= rawCut;
    std::vector<Stretch> kept;
    for (size_t s = 0; s < m_stretches.size(); ++s) {
        if (stretchRawEnd(s) <= rawCut)
            continue;
        Stretch st = m_stretches[s];
        const qint64 f = factorOf(st.depth);
        if (st.raw < rawCut) {
            st.shown += (rawCut - st.raw) * f;
            st.raw = rawCut;
            // Its first zero went with the front: look again when it matters.
            if (st.zero >= 0 && st.zero < rawCut)
                st.zero = -2;
        }
        st.raw -= rawCut;
        st.shown -= shownCut;
        if (st.zero >= 0)
            st.zero -= rawCut;
        kept.push_back(st);
    }
    m_stretches.swap(kept);
    m_raw -= rawCut;
    m_size -= shownCut;
    m_anchor = qMax<qint64>(0, m_anchor - shownCut);
    m_cursor = qMax<qint64>(0, m_cursor - shownCut);
    ++m_generation;
    if (m_listener)
        m_listener->frontDropped(shownCut, rowAligned);
}

void PaneDocument::resetContent()
{
    for (Chunk &c : m_chunks)
        m_released.push_back(std::move(c.data));
    m_chunks.clear();
    m_stretches.clear();
    m_raw = 0;
    m_size = 0;
}

void PaneDocument::replaced(bool viewKept)
{
    if (!viewKept)
        m_anchor = m_cursor = 0;
    ++m_generation;
    if (m_listener)
        m_listener->replaced(viewKept);
}

void PaneDocument::replace(const QByteArray &content)
{
    const QByteArray kept = PaneText::cutAtZero(content);
    resetContent();
    // Given back at once: a replaced content leaves nothing to keep.
    if (m_supply)
        m_supply->release(m_released);
    else
        m_released.clear();
    appendRaw(kept, 0);
    m_normalised = PaneText::isNormalised(kept) ? Normalised::Yes : Normalised::No;
    replaced(false);
}

void PaneDocument::clear()
{
    replace(QByteArray());
}

void PaneDocument::toHex()
{
    // The bytes stay; only their form changes.
    for (Stretch &st : m_stretches)
        ++st.depth;
    qint64 shown = 0;
    for (size_t s = 0; s < m_stretches.size(); ++s) {
        m_stretches[s].shown = shown;
        shown += (stretchRawEnd(s) - m_stretches[s].raw) * factorOf(m_stretches[s].depth);
    }
    m_size = shown;
    // The display form holds no line break.
    m_normalised = Normalised::Yes;
    replaced(false);
}

void PaneDocument::fromHex()
{
    const bool allHex = std::all_of(m_stretches.begin(), m_stretches.end(),
                                    [](const Stretch &st) { return st.depth > 0; });
    if (!allHex) {
        // Text among the groups: read the whole shown text as the display form.
        replace(HexCodec::ParseHexDisplay(text()));
        return;
    }
    qint64 shown = 0;
    qint64 zero = -1;
    for (size_t s = 0; s < m_stretches.size(); ++s) {
        Stretch &st = m_stretches[s];
        --st.depth;
        st.shown = shown;
        shown += (stretchRawEnd(s) - st.raw) * factorOf(st.depth);
        if (st.depth != 0)
            continue;
        // Shown as text now: the first zero byte ends the content.
        if (zero < 0)
            zero = st.zero == -2 ? firstZero(st.raw, stretchRawEnd(s)) : st.zero;
        st.zero = -1;
    }
    m_size = shown;
    if (zero >= 0)
        truncateRaw(zero);
    mergeStretches();
    m_normalised = m_size == 0 ? Normalised::Yes : Normalised::Unknown;
    replaced(false);
}

qint64 PaneDocument::firstZero(qint64 from, qint64 to) const
{
    for (size_t c = chunkAt(from); from < to; ++c) {
        const Chunk &chunk = m_chunks[c];
        const qint64 inChunk = from - chunk.raw;
        const qint64 n = qMin<qint64>(to - from, chunk.end - chunk.begin - inChunk);
        const char *p = chunk.data.get() + chunk.begin + inChunk;
        if (const void *z = std::memchr(p, 0, size_t(n)))
            return from + (static_cast<const char *>(z) - p);
        from += n;
    }
    return -1;
}

void PaneDocument::truncateRaw(qint64 raw)
{
    while (!m_stretches.empty() && m_stretches.back().raw >= raw)
        m_stretches.pop_back();
    while (!m_chunks.empty() && m_chunks.back().raw >= raw && m_chunks.size() > 1) {
        m_released.push_back(std::move(m_chunks.back().data));
        m_chunks.pop_back();
    }
    if (!m_chunks.empty())
        m_chunks.back().end = m_chunks.back().begin + (raw - m_chunks.back().raw);
    m_raw = raw;
    m_size = m_stretches.empty() ? 0 : shownOfRaw(raw);
    if (m_stretches.empty())
        m_size = 0;
}

void PaneDocument::mergeStretches()
{
    std::vector<Stretch> merged;
    for (const Stretch &st : m_stretches) {
        if (!merged.empty() && merged.back().depth == st.depth) {
            if (merged.back().zero == -1)
                merged.back().zero = st.zero;
            continue;
        }
        merged.push_back(st);
    }
    m_stretches.swap(merged);
}
