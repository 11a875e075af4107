#include "bytes/HexCodec.h"
#include "bytes/PaneText.h"
#include "document/PaneDocument.h"
#include "document/RowIndex.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <cstring>

using Form = PaneDocument::Form;

namespace {

struct Arrival {
    QByteArray bytes;
    Form form;
    bool normalise;
};

// Every character one unit wide, blanks included: rows are counted by hand.
CharWidths unitWidths()
{
    std::array<qreal, 256> single{};
    for (int c = 0; c < 256; ++c)
        single[size_t(c)] = CharWidths::isControl(uchar(c)) ? 0 : 1;
    return CharWidths(single, 8, [](uchar, uchar) { return 2.0; });
}

// Records what the document tells, and cuts at row starts of its own rows.
class Rows : public PaneDocument::Listener {
public:
    explicit Rows(PaneDocument &doc, qreal width) : index(doc, widths) { index.reset(width); }
    void appended(qint64) override { ++appends; }
    void replaced(bool) override
    {
        ++replacements;
        index.reset(index.width());
    }
    void frontDropped(qint64 cut, bool aligned) override
    {
        cuts.push_back(cut);
        index.frontDropped(cut, aligned);
    }
    qint64 cutPoint(qint64 cut) override { return index.cutPoint(cut, qint64(1) << 30); }

    CharWidths widths = unitWidths();
    RowIndex index;
    int appends = 0;
    int replacements = 0;
    std::vector<qint64> cuts;
};

// The line-break rules read one byte at a time, as they are stated.
QByteArray normalisedByHand(QByteArrayView in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\r' && in[i] != '\n') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && (in[i + 1] == '\r' || in[i + 1] == '\n') && in[i + 1] != in[i])
            ++i;
        out += "\r\n";
    }
    return out;
}

bool normalisedAsItIs(QByteArrayView in)
{
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' && (i + 1 == in.size() || in[i + 1] != '\n'))
            return false;
        if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
            return false;
    }
    return true;
}

// The address of the byte at `offset` of a text document: where it is held.
const char *heldAt(const PaneDocument &doc, qint64 offset)
{
    const char *at = nullptr;
    doc.forEachPiece(offset, offset + 1, [&at](QByteArrayView piece) { at = piece.data(); });
    return at;
}

} // namespace

class TestPaneDocument : public QObject {
    Q_OBJECT
private slots:
    void lineBreakScansAgreeWithTheByteRules();
    void shownText_data();
    void shownText();
    void formsSwitchWithoutTouchingTheBytes();
    void untickingReadsMixedTextAsGroups();
    void heldBytesNeverMove();
    void fullDocumentDropsWholeChunks();
    void rowsFoundLazilyAreTheRowsOfTheWhole_data();
    void rowsFoundLazilyAreTheRowsOfTheWhole();
    void plainLinesTakeTheRowsTheyNeed_data();
    void plainLinesTakeTheRowsTheyNeed();
    void chunksMadeReadyOnTheSupplysThread();
};

// The line-break scans look at sixteen bytes at a time: breaks and other control
// characters at every place in and across those blocks and in the few bytes after
// them, at every alignment, read as the byte-by-byte rules read them.
void TestPaneDocument::lineBreakScansAgreeWithTheByteRules()
{
    const QList<QByteArray> fixed = {"",
                                     "\r",
                                     "\n",
                                     "\r\n",
                                     "\n\r",
                                     "\r\r\n",
                                     "\r\n\n",
                                     "abcdefg\r\nabcdefg",
                                     "abcdefgh\r",
                                     "abcdefgh\n",
                                     "abcdefg\r",
                                     "abcdefg\n",
                                     "\t\x0b\x0c\x0e abcdefgh\r\n",
                                     "\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\r\n",
                                     QByteArray(64, 'x') + "\r\n" + QByteArray(62, 'y')};
    // Mostly plain bytes and CR LF pairs, so that many texts are normalised and whole
    // blocks pass without a break; now and then a lone or swapped break.
    const QList<QByteArray> pieces = {"a",    "a",    "a",    "a",    "a",    "a",
                                      "\r\n", "\r\n", "\t",   "\x0c", "\x0e", " ",
                                      "\x7f", "\x80", "\xff", "\r",   "\n",   "\n\r"};
    QList<QByteArray> cases = fixed;
    QRandomGenerator random(20261216);
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes;
        for (int n = random.bounded(48); n > 0; --n)
            bytes += pieces[random.bounded(int(pieces.size()) - (i % 2 ? 3 : 0))];
        cases.append(bytes);
    }
    for (const QByteArray &bytes : std::as_const(cases)) {
        for (int shift = 0; shift < 16; ++shift) {
            const QByteArray placed = QByteArray(shift, 'z') + bytes;
            const QByteArrayView view = QByteArrayView(placed).sliced(shift);
            QCOMPARE(PaneText::isNormalised(view), normalisedAsItIs(view));
            QByteArray out(2 * view.size(), Qt::Uninitialized);
            out.truncate(PaneText::normaliseLineBreaksInto(view, out.data()) - out.constData());
            QCOMPARE(out, normalisedByHand(view));
        }
    }
}

void TestPaneDocument::shownText_data()
{
    QTest::addColumn<QList<Arrival>>("arrivals");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<int>("stretches");

    QTest::newRow("text, zero cuts one arrival")
        << QList<Arrival>{{QByteArray("ab\0cd", 5), Form::Text, false}, {"ef", Form::Text, false}}
        << QByteArray("abef") << 1;
    QTest::newRow("hex keeps zero bytes")
        << QList<Arrival>{{QByteArray("A\0", 2), Form::Hex, false}, {"C", Form::Hex, true}}
        << QByteArray("41 00 43 ") << 1;
    QTest::newRow("text then hex then text") << QList<Arrival>{{"x\r", Form::Text, true},
                                                               {"AB", Form::Hex, true},
                                                               {"\ny", Form::Text, true}}
                                             << QByteArray("x\r\n41 42 \r\ny") << 3;
    QTest::newRow("lone breaks kept, then all normalised")
        << QList<Arrival>{{"a\n", Form::Text, false},
                          {"B", Form::Hex, false},
                          {"c\r", Form::Text, true}}
        << QByteArray("a\r\n42 c\r\n") << 3;
    QTest::newRow("kept CR joins a normalised LF")
        << QList<Arrival>{{"a\r", Form::Text, false}, {"\nb", Form::Text, true}}
        << QByteArray("a\r\nb") << 1;
}

void TestPaneDocument::shownText()
{
    QFETCH(QList<Arrival>, arrivals);
    QFETCH(QByteArray, shown);
    QFETCH(int, stretches);
    PaneDocument doc(64); // small chunks: arrivals and rows cross them
    for (const Arrival &a : arrivals)
        doc.append(a.bytes, a.form, a.normalise);
    QCOMPARE(doc.text(), shown);
    QCOMPARE(doc.size(), shown.size());
    QCOMPARE(doc.stretchCount(), stretches);
    for (qint64 from = 0; from < shown.size(); ++from)
        QCOMPARE(doc.text(from, from + 5), shown.mid(from, 5));
}

// Switching forms changes how the bytes are shown, not the bytes: the held size
// stays, and going back gives the text as it was.
void TestPaneDocument::formsSwitchWithoutTouchingTheBytes()
{
    PaneDocument doc(1024);
    QByteArray text;
    for (int i = 0; i < 500; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    doc.append(text, Form::Text);
    doc.setSelection(3, 9);
    const quint64 generation = doc.generation();
    doc.toHex();
    QCOMPARE(doc.heldBytes(), text.size());
    QCOMPARE(doc.text(), HexCodec::FormatHexDisplay(text));
    QCOMPARE(doc.selectionStart(), doc.selectionEnd());
    QVERIFY(doc.generation() > generation);
    doc.toHex(); // twice: the groups of the groups
    QCOMPARE(doc.text(30, 60),
             HexCodec::FormatHexDisplay(HexCodec::FormatHexDisplay(text)).mid(30, 30));
    doc.fromHex();
    doc.fromHex();
    QCOMPARE(doc.text(), text);
    // Normalised on the next normalised arrival, as a text that held lone breaks.
    doc.append("z", Form::Text, true);
    QCOMPARE(doc.text(), QByteArray(text).replace("\n", "\r\n") + "z");

    // The first zero byte ends the text read back.
    PaneDocument zeros(64);
    zeros.append(QByteArray("ab\0cd", 5), Form::Hex);
    zeros.fromHex();
    QCOMPARE(zeros.text(), QByteArray("ab"));
    QCOMPARE(zeros.heldBytes(), 2);
}

void TestPaneDocument::untickingReadsMixedTextAsGroups()
{
    PaneDocument doc(64);
    doc.append("AB", Form::Hex);
    doc.append("43 ", Form::Text);
    doc.fromHex();
    QCOMPARE(doc.text(), QByteArray("ABC"));

    PaneDocument bad(64);
    bad.append("AB", Form::Hex);
    bad.append("\r\nwait", Form::Text);
    QVERIFY_THROWS_EXCEPTION(HexCodec::ConversionError, bad.fromHex());
    QCOMPARE(bad.text(), QByteArray("41 42 \r\nwait"));
}

// Appending never copies what is held: the bytes stay where they were written.
void TestPaneDocument::heldBytesNeverMove()
{
    PaneDocument doc(4096);
    doc.append("first", Form::Text);
    const char *first = heldAt(doc, 0);
    QVERIFY(first);
    for (int i = 0; i < 5000; ++i) {
        doc.append(QByteArray(100, char('a' + i % 26)), Form::Text, i % 2);
        if (i % 100 == 0)
            doc.prepareAhead();
    }
    QCOMPARE(heldAt(doc, 0), first);
    QCOMPARE(doc.text(0, 5), QByteArray("first"));
    QCOMPARE(doc.size(), 5 + 5000 * 100);
}

// Past its limit the document keeps the newest half from a row start; the
// bytes kept stay where they were.
void TestPaneDocument::fullDocumentDropsWholeChunks()
{
    PaneDocument doc(1000);
    Rows rows(doc, 40);
    doc.setListener(&rows);
    doc.setLimit(10000);
    QByteArray all;
    for (int i = 0; all.size() < 9950; ++i) {
        const QByteArray line = "row " + QByteArray::number(i) + (i % 3 ? " " : "\r\n");
        all += line;
        doc.append(line, Form::Text);
    }
    const char *last = heldAt(doc, doc.size() - 1);
    QVERIFY(rows.cuts.empty());
    doc.append(QByteArray(100, 'x'), Form::Text);
    all += QByteArray(100, 'x');
    QCOMPARE(rows.cuts.size(), size_t(1));
    const QByteArray kept = doc.text();
    QVERIFY(all.endsWith(kept));
    QVERIFY2(kept.size() >= 5000 && kept.size() < 5100, qPrintable(QString::number(kept.size())));
    QCOMPARE(heldAt(doc, doc.size() - 101), last);
    // The rows kept are those of the kept text wrapped anew.
    PaneDocument fresh(1000);
    fresh.append(kept, Form::Text);
    Rows freshRows(fresh, 40);
    QCOMPARE(rows.index.count(), freshRows.index.count());
    QCOMPARE(rows.index.starts(0, 1000), freshRows.index.starts(0, 1000));
}

void TestPaneDocument::rowsFoundLazilyAreTheRowsOfTheWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<int>("width");
    QByteArray words;
    for (int i = 0; i < 3000; ++i)
        words += QByteArray("w") + QByteArray::number(i * 7919 % 100000) + (i % 13 ? " " : "\r\n");
    QTest::newRow("words at 30") << words << false << 30;
    QTest::newRow("words at 7") << words << false << 7;
    QTest::newRow("hex at 20") << words.left(20000) << true << 20;
    QTest::newRow("hex at 2") << words.left(5000) << true << 2;
    QTest::newRow("double-byte at 9")
        << QByteArray("\xBF\xC6 ab\xD1\xA7").repeated(4000) << false << 9;
}

// The rows a walk in pieces finds, arrival by arrival, are those of the text
// wrapped in one go; the line count holds either way.
void TestPaneDocument::rowsFoundLazilyAreTheRowsOfTheWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, hex);
    QFETCH(int, width);
    const Form form = hex ? Form::Hex : Form::Text;
    PaneDocument grown(4096);
    Rows grownRows(grown, width);
    grown.setListener(&grownRows);
    for (qsizetype at = 0; at < content.size(); at += 333) {
        grown.append(content.mid(at, 333), form);
        grownRows.index.extend(1000);
    }
    PaneDocument whole(qsizetype(1) << 20);
    whole.append(content, form);
    Rows wholeRows(whole, width);
    const qint64 count = wholeRows.index.count();
    QVERIFY(count > 100);
    QCOMPARE(grownRows.index.count(), count);
    QCOMPARE(grownRows.index.starts(0, count), wholeRows.index.starts(0, count));
    QCOMPARE(grownRows.index.starts(count / 2, 10), wholeRows.index.starts(count / 2, 10));
    QCOMPARE(grownRows.index.rowAt(whole.size() / 3), wholeRows.index.rowAt(whole.size() / 3));
    // Every row fits, unless it is one character or ends at a line break.
    const std::vector<qint64> starts = wholeRows.index.starts(0, count);
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
        const QByteArray row = whole.text(starts[r], starts[r + 1]);
        QVERIFY2(row.trimmed().size() <= width || row.size() <= 2 || row.endsWith('\n'), row);
    }
    QVERIFY(wholeRows.index.moreLinesThan(50));
    QVERIFY(!wholeRows.index.moreLinesThan(count));
}

void TestPaneDocument::plainLinesTakeTheRowsTheyNeed_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF at 30") << 30 << QByteArray("\r\n");
    QTest::newRow("LF at 30") << 30 << QByteArray("\n");
    QTest::newRow("CR LF at 7") << 7 << QByteArray("\r\n");
    QTest::newRow("LF at 1") << 1 << QByteArray("\n");
}

// Lines of plain characters around the width, one unit each: a line of L takes
// L / width rows, rounded up, however much of it fits at once.
void TestPaneDocument::plainLinesTakeTheRowsTheyNeed()
{
    QFETCH(int, width);
    QFETCH(QByteArray, lineEnd);
    QByteArray content;
    qint64 expected = 1; // the empty row after the last line break
    for (int round = 0; round < 3; ++round) {
        for (int length = 1; length <= 2 * width + 3; ++length) {
            for (int k = 0; k < length; ++k)
                content += char('!' + (length * 31 + k) % 94);
            content += lineEnd;
            expected += (length + width - 1) / width;
        }
    }
    PaneDocument doc(1024);
    doc.append(content, Form::Text);
    Rows rows(doc, width);
    QCOMPARE(rows.index.count(), expected);
    const std::vector<qint64> starts = rows.index.starts(0, expected);
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
        const QByteArray row = doc.text(starts[r], starts[r + 1]);
        QVERIFY2(row.size() - (row.endsWith(lineEnd) ? lineEnd.size() : 0) <= width, row);
    }
}

// Blocks asked for appear ready without the asker making them, and a document
// fed from them, with its dropped chunks handed back, keeps every byte.
void TestPaneDocument::chunksMadeReadyOnTheSupplysThread()
{
    constexpr qsizetype kBlock = 64 << 10;
    {
        BlockSupply supply(kBlock);
        supply.keepReady(3);
        std::vector<BlockSupply::Block> taken;
        // Taken in a loop of its own: a retrying check would evaluate a taking
        // expression once more after it held, and take a fourth.
        QDeadlineTimer deadline(5000);
        while (taken.size() < 3 && !deadline.hasExpired()) {
            if (BlockSupply::Block b = supply.take())
                taken.push_back(std::move(b));
            else
                QThread::msleep(1);
        }
        QCOMPARE(taken.size(), size_t(3));
        for (BlockSupply::Block &b : taken)
            std::memset(b.get(), 'x', kBlock);
        supply.release(taken);
        QVERIFY(taken.empty());
    }

    PaneDocument doc(kBlock);
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray line = QByteArray::number(i).repeated(1 + i % 97) + "\r\n";
        doc.append(line, Form::Text);
        expected += line;
        if (i % 7 == 0)
            doc.prepareAhead();
        if (i == 1500) {
            doc.replace("again\r\n"); // every chunk dropped at once
            expected = "again\r\n";
        }
    }
    QCOMPARE(doc.text(), expected);
}

QTEST_GUILESS_MAIN(TestPaneDocument)
#include "tst_panedocument.moc"
