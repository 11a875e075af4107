/*
 * Feeds bytes to a receive pane and checks what comes back: the stored bytes, the wrapped rows,
 * the selection, the painted pixels, the emitted keys and the text offered to listening tools.
 * Expected rows are worked out from the pane's own font and wrap width at run time, so no row
 * count depends on a particular font. Stored bytes and line counts are compared directly after a
 * change, while scroll ranges, painting after an append and the trimmed signal may come later and
 * are waited for with the QTRY_ macros.
 */
#include "bytes/Gbk.h"
#include "bytes/HexCodec.h"
#include "controls/pane/ReceivePane.h"
#include "controls/pane/ReceivePaneAccessible.h"
#include "support/TestMain.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using Arrivals = QList<QByteArray>;
using Flags = QList<bool>;

namespace {

// The pane has to be on screen, since its wrap width follows from its laid-out size. A null result
// means that the window was not exposed in time, so callers check the pointer before using it.
std::unique_ptr<ReceivePane> shownPane(QSize size = QSize(300, 200))
{
    auto pane = std::make_unique<ReceivePane>();
    pane->resize(size);
    pane->show();
    if (!QTest::qWaitForWindowExposed(pane.get()))
        return nullptr;
    return pane;
}

qreal advance(const ReceivePane &pane, const QString &text)
{
    // The width is fractional; rounding it per character would add up to a wrong row length over a
    // full row.
    return QFontMetricsF(pane.font()).horizontalAdvance(text);
}

// Rows that a word of `length` x's takes: it breaks wherever the width is full.
qsizetype rowsOfLongWord(const ReceivePane &pane, qsizetype length)
{
    // A character that fits only in part goes to the next row, hence the floor. The division after
    // it rounds up: with 40 to a row, 81 characters give (81 + 39) / 40 = 3 rows.
    const qsizetype perRow = qFloor(pane.wrapWidth() / advance(pane, QStringLiteral("x")));
    return (length + perRow - 1) / perRow;
}

QByteArray linesOf(int count, const QByteArray &ending)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "line " + QByteArray::number(i) + ending;
    return out;
}

// Rows joined back must give the text: wrapping may not lose or repeat anything.
QString joinedRows(const ReceivePane &pane)
{
    // lineText() leaves line breaks out, so a caller whose text has breaks must remove them before
    // comparing.
    QString out;
    for (qsizetype i = 0; i < pane.lineCount(); ++i)
        out += pane.lineText(i);
    return out;
}

bool hasInk(const QImage &image, const QRect &area)
{
    // QRect's bottom() and right() are the last row and column inside the area, so both loops
    // include them. Ink is anything darker than mid grey, which presumes dark text on a light
    // ground; the area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

// Empty when the character at `offset` is on the viewport's last whole row; else
// where it is, for the failure message.
QString notOnTheBottomRow(ReceivePane *pane, qsizetype offset)
{
    const QRectF rect = pane->charRect(offset);
    const int height = pane->viewport()->height();
    // The row must be wholly visible, with less than one row of space below it. With rows of 15 in
    // a viewport of 198, a bottom at 190 leaves 8 and passes; one at 175 leaves 23, where another
    // row would have fitted.
    if (rect.bottom() <= height && height - rect.bottom() < rect.height())
        return QString();
    return QStringLiteral("row %1..%2 in a viewport of %3")
        .arg(rect.top())
        .arg(rect.bottom())
        .arg(height);
}

} // namespace

// There is no init() or cleanup(): each test owns its pane through a unique_ptr, which also
// destroys it when a failed check returns early.
class TestReceivePane : public QObject {
    Q_OBJECT
private slots:
    void appendedContent_data();
    void appendedContent();
    void setBytesReplacesExactly_data();
    void setBytesReplacesExactly();
    void gbkCharacterSplitAcrossArrivals();
    void lineCount_data();
    void lineCount();
    void longWordWrapsAtWidth_data();
    void longWordWrapsAtWidth();
    void wrapKeepsWordsWhole_data();
    void wrapKeepsWordsWhole();
    void hexDisplayFormWraps();
    void hexRowsAsTheWalkGivesThem_data();
    void hexRowsAsTheWalkGivesThem();
    void resizeRewraps_data();
    void resizeRewraps();
    void typedKeysAreEmittedNotShown_data();
    void typedKeysAreEmittedNotShown();
    void inputMethodTextIsEmittedAsGbk();
    void selectAllAndCopy();
    void mouseSelection();
    void followsNewContentUnlessScrolledUp();
    void followingShowsTheLastLineAtTheBottom_data();
    void followingShowsTheLastLineAtTheBottom();
    void farBehindTheWalkTheViewStillEndsWithTheEnd();
    void farBehindTheWalkRowsStartAtABreak();
    void scrolledViewKeepsItsTopLineOnResize();
    void paintsText();
    void accessibleText();
    void accessibleNoticesStayBounded();
    void fullPaneKeepsItsNewestHalf_data();
    void fullPaneKeepsItsNewestHalf();
    void fullPaneOfOneEndlessRow();
};

void TestReceivePane::appendedContent_data()
{
    QTest::addColumn<Arrivals>("arrivals");
    // One flag for each arrival, matched by index, so both lists of a row need the same length.
    QTest::addColumn<Flags>("normalise");
    QTest::addColumn<QByteArray>("expected");

    // The length is given because a plain string literal would end at the zero byte.
    const QByteArray zeroMid("ab\0cd", 5);
    QTest::newRow("zero cuts the arrival") << Arrivals{zeroMid} << Flags{false} << QByteArray("ab");
    // What follows the zero is dropped for good, not held back: "ef" comes right after "ab".
    QTest::newRow("next arrival continues after the cut")
        << Arrivals{zeroMid, "ef"} << Flags{false, false} << QByteArray("abef");
    QTest::newRow("zero first adds nothing")
        << Arrivals{"x", QByteArray("\0y", 2)} << Flags{false, false} << QByteArray("x");
    QTest::newRow("normalised, zero cut") << Arrivals{zeroMid} << Flags{true} << QByteArray("ab");

    QTest::newRow("lone LF") << Arrivals{"a\nb"} << Flags{true} << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << Arrivals{"a\rb"} << Flags{true} << QByteArray("a\r\nb");
    // When normalising, LF CR is one break, just like CR LF; two equal characters in a row are two
    // breaks.
    QTest::newRow("LF CR") << Arrivals{"a\n\rb"} << Flags{true} << QByteArray("a\r\nb");
    QTest::newRow("CR LF") << Arrivals{"a\r\nb"} << Flags{true} << QByteArray("a\r\nb");
    QTest::newRow("CR CR") << Arrivals{"a\r\rb"} << Flags{true} << QByteArray("a\r\n\r\nb");
    QTest::newRow("LF LF") << Arrivals{"a\n\nb"} << Flags{true} << QByteArray("a\r\n\r\nb");
    // Pairs are taken from the left: LF CR is the first break and the LF left over is the second.
    QTest::newRow("LF CR LF") << Arrivals{"a\n\r\nb"} << Flags{true} << QByteArray("a\r\n\r\nb");
    QTest::newRow("CR LF CR") << Arrivals{"\r\n\r"} << Flags{true} << QByteArray("\r\n\r\n");
    // The CR is completed to CR LF as soon as its arrival ends, so the LF that follows counts as a
    // break of its own.
    QTest::newRow("CR ends one arrival, LF starts the next")
        << Arrivals{"a\r", "\nb"} << Flags{true, true} << QByteArray("a\r\n\r\nb");
    // The cut comes before the normalising: "a\r" is left, and its CR then gets an LF.
    QTest::newRow("CR before zero is completed first")
        << Arrivals{QByteArray("a\r\0x", 4)} << Flags{true} << QByteArray("a\r\n");

    QTest::newRow("kept as it came")
        << Arrivals{"a\nb\rc\n\r"} << Flags{false} << QByteArray("a\nb\rc\n\r");
    QTest::newRow("kept: CR and LF in two arrivals")
        << Arrivals{"a\r", "\nb"} << Flags{false, false} << QByteArray("a\r\nb");
    // A normalising append also rewrites the text already held, so the kept "a\n" turns into
    // "a\r\n".
    QTest::newRow("kept text normalised as a whole")
        << Arrivals{"a\n", "b\r"} << Flags{false, true} << QByteArray("a\r\nb\r\n");
    QTest::newRow("kept lone CR meets its LF, then normalised")
        << Arrivals{"a\r", "\nb", "c\n"} << Flags{false, false, true} << QByteArray("a\r\nbc\r\n");
    // Unlike the two normalised arrivals above, the first CR was kept as it came, so it still
    // pairs with the LF and only one break results.
    QTest::newRow("kept CR at the end joins a normalised LF")
        << Arrivals{"a\r", "\nb"} << Flags{false, true} << QByteArray("a\r\nb");
    // The LF of the third arrival follows a complete CR LF, so it becomes a second break and
    // leaves an empty line before "z".
    QTest::newRow("clean kept arrival keeps the text normalised")
        << Arrivals{"x\r\n", "y\r\n", "\nz"} << Flags{true, false, true}
        << QByteArray("x\r\ny\r\n\r\nz");
}

void TestReceivePane::appendedContent()
{
    QFETCH(Arrivals, arrivals);
    QFETCH(Flags, normalise);
    QFETCH(QByteArray, expected);
    auto pane = shownPane();
    QVERIFY(pane);
    for (qsizetype i = 0; i < arrivals.size(); ++i)
        pane->appendBytes(arrivals[i], normalise[i]);
    QCOMPARE(pane->bytes(), expected);
}

void TestReceivePane::setBytesReplacesExactly_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("normalisedAppend");
    QTest::addColumn<QByteArray>("afterAppend");

    // setBytes() stores lone breaks untouched; it is the normalising append afterwards that
    // rewrites them, including those from before it.
    QTest::newRow("lone breaks kept") << QByteArray("a\nb\r") << QByteArray("a\nb\r")
                                      << QByteArray("c") << QByteArray("a\r\nb\r\nc");
    QTest::newRow("normalised content") << QByteArray("x\r\n") << QByteArray("x\r\n")
                                        << QByteArray("\ny") << QByteArray("x\r\n\r\ny");
    // The LF behind the zero is gone with the rest, so the appended LF gives the only break.
    QTest::newRow("cut at zero") << QByteArray("ab\0\ncd", 6) << QByteArray("ab")
                                 << QByteArray("\n") << QByteArray("ab\r\n");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray("\r")
                           << QByteArray("\r\n");
}

void TestReceivePane::setBytesReplacesExactly()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, normalisedAppend);
    QFETCH(QByteArray, afterAppend);
    auto pane = shownPane();
    QVERIFY(pane);
    // Old text and a selection over it are there so that both can be seen to go when setBytes()
    // replaces the content.
    pane->appendBytes("old text\n");
    pane->selectAll();
    pane->setBytes(content);
    QCOMPARE(pane->bytes(), expected);
    QCOMPARE(pane->selectedText(), QString());
    pane->appendBytes(normalisedAppend, true);
    QCOMPARE(pane->bytes(), afterAppend);
}

void TestReceivePane::gbkCharacterSplitAcrossArrivals()
{
    auto pane = shownPane();
    QVERIFY(pane);
    pane->appendBytes("A\xBF");
    QCOMPARE(pane->lineText(0), QStringLiteral("A")); // the lead byte waits for its trail
    // The literal is split because a hex escape takes in every hex digit that follows, and B is
    // one.
    pane->appendBytes("\xC6"
                      "B");
    QCOMPARE(pane->bytes(), QByteArray("A\xBF\xC6"
                                       "B"));
    // Once the trail byte is there, the row already laid out has to be decoded anew from the
    // waiting lead byte on.
    QCOMPARE(pane->lineText(0), QStringLiteral("A科B"));
    pane->selectAll();
    QCOMPARE(pane->selectedText(), QStringLiteral("A科B"));
}

void TestReceivePane::lineCount_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qsizetype>("lines");
    QTest::newRow("empty") << QByteArray() << qsizetype(0);
    QTest::newRow("one line") << QByteArray("abc") << qsizetype(1);
    // A break ends a line and does not start one, so a final break adds no row.
    QTest::newRow("final CR LF not a line") << QByteArray("abc\r\n") << qsizetype(1);
    QTest::newRow("empty line before final break") << QByteArray("abc\r\n\r\n") << qsizetype(2);
    QTest::newRow("break only") << QByteArray("\r\n") << qsizetype(1);
    QTest::newRow("lone LF ends a line") << QByteArray("a\nb") << qsizetype(2);
    QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << qsizetype(2);
    // Only CR LF counts as a pair when rows are made; a normalising append would have joined LF CR
    // into one break.
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << qsizetype(3);
    QTest::newRow("final lone CR") << QByteArray("a\r") << qsizetype(1);
    QTest::newRow("50 lines") << linesOf(50, "\r\n") << qsizetype(50);
    QTest::newRow("50 lines and a started one") << linesOf(50, "\r\n") + "x" << qsizetype(51);
    QTest::newRow("50 lines with LF") << linesOf(50, "\n") << qsizetype(50);
}

void TestReceivePane::lineCount()
{
    QFETCH(QByteArray, content);
    QFETCH(qsizetype, lines);
    auto pane = shownPane();
    QVERIFY(pane);
    pane->setBytes(content);
    QCOMPARE(pane->lineCount(), lines);

    // The same content arriving a byte at a time wraps the same way.
    pane->clear();
    // Content such as "abc\r\n" has its CR and LF arrive apart. The CR ends the line and the LF
    // must then join it, not end another. This needs appends that do not normalise, as normalising
    // would make two breaks of them.
    for (char c : content)
        pane->appendBytes(QByteArray(1, c));
    QCOMPARE(pane->lineCount(), lines);
}

void TestReceivePane::longWordWrapsAtWidth_data()
{
    QTest::addColumn<int>("fullRows");
    QTest::addColumn<int>("extraChars");
    QTest::addColumn<qsizetype>("lines");
    QTest::newRow("less than a row") << 0 << 5 << qsizetype(1);
    // The boundary case: a word that fills the row exactly may not spill an empty or one-character
    // row.
    QTest::newRow("exactly one row") << 1 << 0 << qsizetype(1);
    QTest::newRow("one character more") << 1 << 1 << qsizetype(2);
    QTest::newRow("three rows and a half") << 3 << 7 << qsizetype(4);
}

void TestReceivePane::longWordWrapsAtWidth()
{
    QFETCH(int, fullRows);
    QFETCH(int, extraChars);
    QFETCH(qsizetype, lines);
    auto pane = shownPane();
    QVERIFY(pane);
    const int perRow = qFloor(pane->wrapWidth() / advance(*pane, QStringLiteral("x")));
    // The word is sized from the measured row length, so "exactly one row" holds for whatever font
    // is in use.
    const QByteArray word(fullRows * perRow + extraChars, 'x');
    pane->setBytes("head\r\n" + word + "\r\ntail");
    // The two extra rows are "head" and "tail", each on a line of its own.
    QCOMPARE(pane->lineCount(), lines + 2);
    // Arriving in pieces gives the same rows as arriving whole.
    pane->setBytes("head\r\n");
    // Steps of 7 need not meet the row ends, so rows are filled up over several appends; mid()
    // shortens the last piece by itself.
    for (qsizetype i = 0; i < word.size(); i += 7)
        pane->appendBytes(word.mid(i, 7));
    pane->appendBytes("\r\ntail");
    QCOMPARE(pane->lineCount(), lines + 2);
}

void TestReceivePane::wrapKeepsWordsWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("breakAtSpaces");
    QString words;
    // The numbers run through one, two and three digits, so the words differ in width and rows end
    // at varying places.
    for (int i = 0; i < 60; ++i)
        words += QStringLiteral("word%1 ").arg(i * 37 % 1000);
    QTest::newRow("latin words") << words << true;
    // Ten characters without a space or punctuation, twelve times over: a row may end between any
    // two of them.
    QTest::newRow("chinese") << QStringLiteral("科学技术是第一生产力").repeated(12) << false;
}

void TestReceivePane::wrapKeepsWordsWhole()
{
    QFETCH(QString, text);
    QFETCH(bool, breakAtSpaces);
    auto pane = shownPane();
    QVERIFY(pane);
    // With one character per arrival, a word that fitted when it began can outgrow the row, and
    // then has to move to the next row as a whole.
    for (QChar ch : text)
        pane->appendBytes(Gbk::encode(QString(ch)));
    // Guarantees that the loop below compares at least two pairs of rows.
    QVERIFY(pane->lineCount() > 2);
    QCOMPARE(joinedRows(*pane), text);
    for (qsizetype i = 0; i + 1 < pane->lineCount(); ++i) {
        const QString row = pane->lineText(i);
        const QString next = pane->lineText(i + 1);
        // For Chinese the next unbreakable unit is a single character; for spaced text it is
        // replaced by everything up to the next space.
        QString nextWord = next.left(1);
        if (breakAtSpaces) {
            QVERIFY2(row.endsWith(' '), qPrintable(row));
            nextWord = next.section(' ', 0, 0);
        }
        // Each row fits; the next row's first word would not have.
        QVERIFY2(advance(*pane, row.trimmed()) <= pane->wrapWidth(), qPrintable(row));
        // The row keeps its trailing space here, since the next word would have stood after it;
        // the fit check above trims it, because that space may hang over the edge.
        QVERIFY2(advance(*pane, row + nextWord) > pane->wrapWidth(), qPrintable(row));
    }
}

void TestReceivePane::hexDisplayFormWraps()
{
    auto pane = shownPane();
    QVERIFY(pane);
    const QByteArray payload(100000, '\x12');
    for (qsizetype i = 0; i < payload.size(); i += 64)
        pane->appendBytes(HexCodec::FormatHexDisplay(payload.mid(i, 64)));
    // Each group carries its own trailing space, so pieces formatted apart join up to the same
    // text as the payload formatted whole.
    QCOMPARE(pane->bytes(), HexCodec::FormatHexDisplay(payload));

    // "12 " groups: a group fits while its two digits do; its space may hang over.
    const qreal digits = advance(*pane, QStringLiteral("12"));
    const qreal group = advance(*pane, QStringLiteral("12 "));
    // The last group needs room for its digits only. With digits 14 wide, groups 21 and a width of
    // 280, (280 - 14) / 21 gives 12, plus one is 13: they take 12 * 21 + 14 = 266, while 14 groups
    // would need 287.
    const qsizetype perRow = qFloor((pane->wrapWidth() - digits) / group) + 1;
    QCOMPARE(pane->lineCount(), (payload.size() + perRow - 1) / perRow);
    QCOMPARE(pane->lineText(0), QString("12 ").repeated(perRow));
}

// Rows of the hex display form are cut by arithmetic; they must be the rows the
// word wrap gives any text: each fits, the next row's first word would not have.
void TestReceivePane::hexRowsAsTheWalkGivesThem_data()
{
    QTest::addColumn<int>("paneWidth");
    QTest::addColumn<QByteArray>("before"); // text appended ahead of the hex arrivals
    QTest::addColumn<int>("piece");         // raw bytes per arrival

    for (int width : {30, 41, 97, 263, 600}) {
        const QByteArray w = QByteArray::number(width);
        QTest::newRow(w + " px, in 7-byte arrivals") << width << QByteArray() << 7;
        // The piece is larger than the 3000 raw bytes of the test, so all of them come in one
        // append.
        QTest::newRow(w + " px, one arrival") << width << QByteArray() << 100000;
        // A broken word and a line break: rows that are not whole hex words.
        QTest::newRow(w + " px, after text") << width << QByteArray("3A 4\r\nx 1") << 64;
    }
}

void TestReceivePane::hexRowsAsTheWalkGivesThem()
{
    QFETCH(int, paneWidth);
    QFETCH(QByteArray, before);
    QFETCH(int, piece);
    auto pane = shownPane(QSize(paneWidth, 200));
    QVERIFY(pane);
    QByteArray raw(3000, Qt::Uninitialized);
    // As 37 is odd, 256 neighbouring bytes with the same i / 256 hold every value once; the added
    // quotient shifts the pattern from one block to the next. Zeros occur too, and the hex form
    // must show them as "00" where appendBytes() would cut.
    for (qsizetype i = 0; i < raw.size(); ++i)
        raw[i] = char(i * 37 + i / 256);
    pane->appendBytes(before);
    // sliced() demands a range inside the data, so the last piece is shortened first: in steps of
    // 7 it starts at 2996 and has 4 bytes.
    for (qsizetype i = 0; i < raw.size(); i += piece)
        pane->appendHexDisplay(
            QByteArrayView(raw).sliced(i, qMin<qsizetype>(piece, raw.size() - i)));
    QCOMPARE(pane->bytes(), before + HexCodec::FormatHexDisplay(raw));

    QVERIFY(pane->lineCount() > 2);
    QCOMPARE(joinedRows(*pane).toLatin1(),
             QByteArray(before).replace("\r\n", "") + HexCodec::FormatHexDisplay(raw));
    // Without a break this is -1, which the running count never equals, so no row is skipped then.
    const qsizetype lineBreak = before.indexOf("\r\n");
    qsizetype shown = 0;
    for (qsizetype i = 0; i + 1 < pane->lineCount(); ++i) {
        const QString row = pane->lineText(i);
        const QString next = pane->lineText(i + 1);
        // Counts characters shown so far, without the break bytes. For "3A 4\r\nx 1" the break is
        // at 4, and the count reaches 4 at the end of the row before it, whether "3A 4" took one
        // row or two.
        shown += row.size();
        if (shown == lineBreak)
            continue; // ends at the line break, not at the width
        QVERIFY2(advance(*pane, row.trimmed()) <= pane->wrapWidth(), qPrintable(row));
        // Text ahead of the hex form can merge with it: the final "1" and the first group "00"
        // make the single word "100", so the next word is looked up by its space and not taken as
        // two digits.
        QVERIFY2(advance(*pane, row + next.section(' ', 0, 0)) > pane->wrapWidth(),
                 qPrintable(row));
    }
}

void TestReceivePane::resizeRewraps_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("small: re-wrapped at once") << qsizetype(2000);
    QTest::newRow("big: re-wrapped when resizing stops") << qsizetype(6 * 1024 * 1024);
}

void TestReceivePane::resizeRewraps()
{
    QFETCH(qsizetype, length);
    auto pane = shownPane();
    QVERIFY(pane);
    QScrollBar *bar = pane->verticalScrollBar();
    pane->appendBytes(QByteArray(length, 'x'));
    QTRY_VERIFY(bar->maximum() > 0);
    // Kept from the narrow layout: the same text in a wider pane needs fewer rows, so the range
    // has to shrink below it.
    const int narrowMaximum = bar->maximum();

    pane->resize(600, 200);
    QTRY_VERIFY(pane->wrapWidth() > 500);
    // The screen catches up by itself, without anyone asking for the line count.
    QTRY_VERIFY(bar->maximum() < narrowMaximum);
    // Asked only after the scroll bar has changed, so that the count cannot be what brought the
    // screen up to date.
    QCOMPARE(pane->lineCount(), rowsOfLongWord(*pane, length));

    // Asked at once after a resize, the line count is exact too.
    pane->resize(400, 200);
    QTRY_VERIFY(pane->wrapWidth() < 400);
    QCOMPARE(pane->lineCount(), rowsOfLongWord(*pane, length));
    // Appends after the resize continue on the new rows.
    pane->appendBytes(QByteArray(2000, 'x'));
    // The new characters first fill the unfinished last row, so the count is that of the joined
    // length, not the sum of two counts rounded up separately.
    QCOMPARE(pane->lineCount(), rowsOfLongWord(*pane, length + 2000));
}

void TestReceivePane::typedKeysAreEmittedNotShown_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("emitted");

    const int none = Qt::NoModifier;
    QTest::newRow("A") << int(Qt::Key_A) << int(Qt::ShiftModifier) << "A" << QByteArray("A");
    QTest::newRow("a") << int(Qt::Key_A) << none << "a" << QByteArray("a");
    QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << QByteArray("7");
    QTest::newRow("space") << int(Qt::Key_Space) << none << " " << QByteArray(" ");
    // Enter sends the lone CR of the key event; no LF is added.
    QTest::newRow("Enter") << int(Qt::Key_Return) << none << "\r" << QByteArray("\r");
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r"
                                  << QByteArray("\r");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << "\b" << QByteArray("\b");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << "\t" << QByteArray("\t");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << "\x1b" << QByteArray("\x1b");
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << int(Qt::ControlModifier) << "\x02"
                            << QByteArray("\x02");
    // With no text in the event the control code has to come from the key itself: Z is the 26th
    // letter, which gives 0x1a.
    QTest::newRow("Ctrl+Z, text not given")
        << int(Qt::Key_Z) << int(Qt::ControlModifier) << "" << QByteArray("\x1a");
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "\n"
                                << QByteArray("\n");
    // Ctrl and Alt together type a character, as AltGr does on some systems, whereas Alt alone
    // leaves the key to the window.
    QTest::newRow("AltGr as Ctrl+Alt")
        << int(Qt::Key_Q) << int(Qt::ControlModifier | Qt::AltModifier) << "@" << QByteArray("@");
    QTest::newRow("Alt+letter is the window's")
        << int(Qt::Key_F) << int(Qt::AltModifier) << "f" << QByteArray();
    QTest::newRow("Chinese") << int(Qt::Key_unknown) << none << "科" << QByteArray("\xBF\xC6");
    QTest::newRow("Up") << int(Qt::Key_Up) << none << "" << QByteArray();
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << "" << QByteArray();
    // Delete sends nothing even though its event carries text, unlike Backspace, so the text alone
    // does not decide.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << "\x7f" << QByteArray();
    QTest::newRow("Ctrl+A is typed, not select all")
        << int(Qt::Key_A) << int(Qt::ControlModifier) << "\x01" << QByteArray("\x01");
    QTest::newRow("Ctrl+C is typed, not copy")
        << int(Qt::Key_C) << int(Qt::ControlModifier) << "\x03" << QByteArray("\x03");
}

void TestReceivePane::typedKeysAreEmittedNotShown()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QByteArray, emitted);
    auto pane = shownPane();
    QVERIFY(pane);
    const QByteArray content = linesOf(30, "\r\n");
    pane->setBytes(content);
    QSignalSpy spy(pane.get(), &ReceivePane::keyPressed);

    // The text is passed explicitly because it is part of the case: it may be empty, as for
    // Ctrl+Z, or differ from the key's own letter.
    QTest::sendKeyEvent(QTest::Click, pane.get(), Qt::Key(key), text,
                        Qt::KeyboardModifiers(modifiers));

    QByteArray got;
    // The signal carries one byte at a time, so a Chinese character arrives as two signals whose
    // order matters.
    for (const QList<QVariant> &args : spy)
        got += args.at(0).value<char>();
    QCOMPARE(got, emitted);
    QCOMPARE(pane->bytes(), content);
}

void TestReceivePane::inputMethodTextIsEmittedAsGbk()
{
    auto pane = shownPane();
    QVERIFY(pane);
    QSignalSpy spy(pane.get(), &ReceivePane::keyPressed);
    // Text composed by an input method comes as a commit string without key events, so this path
    // is separate from the typed keys.
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("科学"));
    QApplication::sendEvent(pane.get(), &event);
    QByteArray got;
    for (const QList<QVariant> &args : spy)
        got += args.at(0).value<char>();
    QCOMPARE(got, Gbk::encode(QStringLiteral("科学")));
    QCOMPARE(pane->bytes(), QByteArray());
}

void TestReceivePane::selectAllAndCopy()
{
    auto pane = shownPane();
    QVERIFY(pane);
    const QByteArray content = "first \xBF\xC6\r\nsecond\nthird";
    pane->appendBytes(content);
    // Emptied first, so that text left on the clipboard by something else cannot satisfy the
    // comparison.
    QGuiApplication::clipboard()->clear();

    pane->selectAll();
    pane->copy();
    // The CR LF and the lone LF must both reach the clipboard as they are stored.
    QCOMPARE(QGuiApplication::clipboard()->text(), Gbk::decode(content));
}

void TestReceivePane::mouseSelection()
{
    auto pane = shownPane();
    QVERIFY(pane);
    pane->setBytes("alpha beta gamma\r\nsecond line\r\nthird");
    QWidget *view = pane->viewport();
    const QRectF first = pane->charRect(0);
    const int y0 = int(first.center().y());
    // One row further down is the second line, as long as the first line fits the width of the
    // pane without wrapping.
    const int y1 = y0 + int(first.height());

    // Press at the start of line 1, shift+click past the end of line 2.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, y0));
    // A point right of the text counts as the end of its line: the break between the two lines is
    // selected, the one after the second is not.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(view->width() - 1, y1));
    QCOMPARE(pane->selectedText(), QStringLiteral("alpha beta gamma\r\nsecond line"));

    // A press and drag inside line 2 from its start to its end.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(0, y1));
    QTest::mouseMove(view, QPoint(view->width() - 1, y1));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 1, y1));
    QCOMPARE(pane->selectedText(), QStringLiteral("second line"));

    // A double click selects the word under the mouse.
    const int betaX = int(pane->charRect(7).center().x());
    // Offset 7 is the "e" of "beta", since "alpha" takes 0 to 4, the space 5 and the "b" 6. The
    // spaces on either side stay out of the selection.
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(betaX, y0));
    QCOMPARE(pane->selectedText(), QStringLiteral("beta"));

    // A right click leaves the selection to the window's context menu.
    pane->setContextMenuPolicy(Qt::CustomContextMenu);
    QSignalSpy menu(pane.get(), &QWidget::customContextMenuRequested);
    QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, QPoint(0, y1));
    // The simulated click does not ask for a menu by itself, so the request is sent by hand. It
    // goes to the viewport, while the signal watched is the pane's.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(0, y1),
                            view->mapToGlobal(QPoint(0, y1)));
    QApplication::sendEvent(view, &event);
    QCOMPARE(menu.size(), 1);
    QCOMPARE(pane->selectedText(), QStringLiteral("beta"));
}

void TestReceivePane::followsNewContentUnlessScrolledUp()
{
    auto pane = shownPane();
    QVERIFY(pane);
    QScrollBar *bar = pane->verticalScrollBar();
    pane->appendBytes(linesOf(100, "\r\n"), true);
    QTRY_VERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());

    bar->setValue(0); // the user scrolls up
    int maximum = bar->maximum();
    pane->appendBytes(linesOf(100, "\r\n"), true);
    // Waiting for the range to grow shows that the new lines have been laid out; without it the
    // unchanged position could be read too early and mean nothing.
    QTRY_VERIFY(bar->maximum() > maximum);
    QCOMPARE(bar->value(), 0);

    bar->setValue(bar->maximum()); // and back down: following again
    maximum = bar->maximum();
    pane->appendBytes(linesOf(100, "\r\n"), true);
    QTRY_VERIFY(bar->maximum() > maximum);
    // Reaching the end by scrolling is enough to resume following; no separate call is made for
    // it.
    QTRY_COMPARE(bar->value(), bar->maximum());
}

void TestReceivePane::followingShowsTheLastLineAtTheBottom_data()
{
    QTest::addColumn<int>("lines"); // before the last; 0: as many as fill the pane
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("line break at the end") << 99 << QByteArray("\r\n");
    QTest::newRow("no line break at the end") << 99 << QByteArray();
    // Lines that fit: none scrolls out for the empty row after a final line break.
    QTest::newRow("lines that fill the pane, line break at the end") << 0 << QByteArray("\r\n");
    QTest::newRow("lines that fill the pane, no line break at the end") << 0 << QByteArray();
    QTest::newRow("a few lines, line break at the end") << 3 << QByteArray("\r\n");
}

// A following view ends with the last line, not with the empty row after a final
// line break; what fits whole stays whole from its first line.
void TestReceivePane::followingShowsTheLastLineAtTheBottom()
{
    QFETCH(int, lines);
    QFETCH(QByteArray, ending);
    auto pane = shownPane();
    QVERIFY(pane);
    const QRectF first = pane->charRect(0); // the first row, empty
    // The first row's top is the margin, counted once above and once below. With a height of 198,
    // a margin of 4 and rows of 15, 190 / 15 gives 12 whole rows.
    const int rows = int((pane->viewport()->height() - 2 * first.top()) / first.height());
    if (lines == 0)
        lines = rows - 1;
    pane->appendBytes(linesOf(lines, "\r\n") + "last" + ending, true);
    QScrollBar *bar = pane->verticalScrollBar();
    // With "last" there is at least one line more than the pane can hold, so it must scroll.
    if (lines >= rows) {
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(bar->value(), bar->maximum());
        QCOMPARE(pane->lineText(pane->lineCount() - 1), QStringLiteral("last"));
        // Where a character stands is where it was last painted: paint this content.
        pane->viewport()->grab();
        // The search runs from the end and gives a byte offset, which is what charRect() takes.
        const QString off = notOnTheBottomRow(pane.get(), pane->bytes().lastIndexOf("last"));
        QVERIFY2(off.isEmpty(), qPrintable(off));
        return;
    }
    // Every line drawn, from the first row on, and nothing below the last.
    const QImage shot = pane->viewport()->grab().toImage();
    // Nothing can be scrolled even when the text ends in a break: the empty row after it is not
    // counted.
    QCOMPARE(bar->maximum(), 0);
    const int width = pane->viewport()->width();
    for (int row = 0; row < rows; ++row) {
        // One pixel less in height keeps a rounded row from reaching into the next one, whose ink
        // would be counted here.
        const QRect area(0, qRound(first.top() + row * first.height()), width,
                         qRound(first.height()) - 1);
        // The numbered lines take rows 0 to lines - 1 and "last" takes row number lines. With 3
        // lines, rows 0 to 3 must have ink and row 4 onwards none.
        QVERIFY2(hasInk(shot, area) == (row <= lines),
                 qPrintable(QStringLiteral("row %1 of %2").arg(row).arg(rows)));
    }
}

// Content far larger than one frame's walk over the rows: the view that follows shows
// the last bytes on its last row already, before the walk has got there.
void TestReceivePane::farBehindTheWalkTheViewStillEndsWithTheEnd()
{
    auto pane = shownPane();
    QVERIFY(pane);
    // Eight megabytes of raw bytes make 24 megabytes of hex form, at three characters a byte.
    QByteArray raw(8 << 20, '\0');
    for (qsizetype i = 0; i < raw.size(); ++i)
        raw[i] = char(i * 7);
    pane->appendHexDisplay(raw);
    pane->viewport()->grab(); // one frame, the walk a few megabytes in at most
    // The last offset is the space that closes the final group; it stands on the same row as its
    // digits.
    const qsizetype last = qsizetype(pane->document().size()) - 1;
    const QString off = notOnTheBottomRow(pane.get(), last);
    QVERIFY2(off.isEmpty(), qPrintable(off));
}

// Scrolled into the part the walk has not reached, the rows on screen start where a
// row can start: after a space of the hex form, not inside a group.
void TestReceivePane::farBehindTheWalkRowsStartAtABreak()
{
    auto pane = shownPane();
    QVERIFY(pane);
    // With one repeated byte every group reads "5A ", so a row that starts inside a group is
    // recognised whatever its offset.
    pane->appendHexDisplay(QByteArray(8 << 20, '\x5A'));
    QScrollBar *bar = pane->verticalScrollBar();
    pane->viewport()->grab();
    QVERIFY(bar->maximum() > 1000);
    // Half of the range lies about 12 megabytes into the shown text, far beyond what one painted
    // frame has walked.
    bar->setValue(bar->maximum() / 2);
    pane->viewport()->grab();
    for (int line = 0; line < 3; ++line) {
        // The point is just inside the left edge and a little below the top of each row, so it
        // meets the row's first character.
        const qsizetype start =
            pane->offsetAt(QPoint(3, 3 + line * int(pane->charRect(0).height())));
        // A start one character late would read "A 5" and two late " 5A".
        QCOMPARE(pane->document().text(start, start + 3), QByteArray("5A "));
    }
}

void TestReceivePane::scrolledViewKeepsItsTopLineOnResize()
{
    auto pane = shownPane();
    QVERIFY(pane);
    QByteArray text;
    // The lines are long enough to wrap in the narrow pane and to wrap differently in the wider
    // one, so row numbers shift on resize.
    for (int i = 0; i < 200; ++i)
        text += "line " + QByteArray::number(i) + " with words enough to wrap at three hundred\r\n";
    pane->appendBytes(text);
    QScrollBar *bar = pane->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 100);
    bar->setValue(100); // the user scrolls up
    // The top line is remembered as an offset into the text, as its row number does not survive
    // the new wrapping.
    const qsizetype top = pane->offsetAt(QPoint(0, 3));
    QVERIFY(top > 0);

    pane->resize(500, 200);
    QTRY_VERIFY(pane->wrapWidth() > 400);
    // After the re-wrap the same text is still on the first line on screen.
    QTRY_VERIFY(pane->charRect(top).top() >= 0);
    const QRectF rect = pane->charRect(top);
    // The remembered character may now stand in the middle of a row, but that row has to be the
    // first on screen, so its top is less than one row down.
    QVERIFY2(rect.top() < rect.height(), qPrintable(QString::number(rect.top())));
    // The resize may not turn a scrolled view into one that follows the end.
    QVERIFY(bar->value() < bar->maximum());
}

void TestReceivePane::paintsText()
{
    auto pane = shownPane();
    QVERIFY(pane);
    // Widened to cover several characters and then clipped to the viewport, which keeps the pixel
    // reads inside the grabbed image.
    const QRect firstLine =
        pane->charRect(0).toRect().adjusted(0, 0, 200, 0) & pane->viewport()->rect();
    // The empty pane must be blank here, or ink found later could not be put down to the text.
    QVERIFY(!hasInk(pane->viewport()->grab().toImage(), firstLine));
    pane->appendBytes("Hello \xBF\xC6");
    QTRY_VERIFY(hasInk(pane->viewport()->grab().toImage(), firstLine));
    pane->clear();
    QTRY_VERIFY(!hasInk(pane->viewport()->grab().toImage(), firstLine));
}

void TestReceivePane::accessibleText()
{
    auto pane = shownPane();
    QVERIFY(pane);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(pane.get());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().readOnly);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);

    pane->appendBytes("ab\xBF");
    // Three bytes are held but only two characters counted: a lead byte without its trail is not
    // yet a character.
    QCOMPARE(text->characterCount(), 2);
    pane->appendBytes("\xC6\r\ncd");
    const QString expected = QStringLiteral("ab科\r\ncd");
    // Seven characters from eight bytes: the double-byte one counts once, CR and LF count
    // separately.
    QCOMPARE(text->characterCount(), int(expected.size()));
    QCOMPARE(text->text(0, text->characterCount()), expected);

    // Offsets are characters: the double-byte character is one.
    text->setSelection(0, 2, 3);
    QCOMPARE(pane->selectedText(), QStringLiteral("科"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 3);

    pane->setBytes("new");
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("new"));
}

// A frame's arrivals make one notice for a listening tool, carrying at most the
// newest few thousand characters; any range can still be read.
void TestReceivePane::accessibleNoticesStayBounded()
{
    auto pane = shownPane();
    QVERIFY(pane);
    // The cast reaches takeNotice(), which the general accessibility interface does not have.
    auto *iface =
        dynamic_cast<ReceivePaneAccessible *>(QAccessible::queryAccessibleInterface(pane.get()));
    QVERIFY(iface);
    QAccessibleTextInterface *text = iface->textInterface();

    pane->appendBytes("ab");
    pane->appendBytes("\xBF\xC6"
                      "c");
    auto notice = iface->takeNotice();
    QVERIFY(notice);
    // An append only adds, so the notice tells where the new text begins; both arrivals are joined
    // in it.
    QCOMPARE(notice->replaced, false);
    QCOMPARE(notice->position, 0);
    QCOMPARE(notice->text, QStringLiteral("ab科c"));
    QVERIFY(!iface->takeNotice()); // told once

    QByteArray flood;
    for (int i = 0; flood.size() < 300000; ++i)
        flood += "line " + QByteArray::number(i) + "\r\n";
    for (qsizetype i = 0; i < flood.size(); i += 1000)
        pane->appendBytes(flood.mid(i, 1000));
    notice = iface->takeNotice();
    QVERIFY(notice);
    // The four characters already there are "ab科c", five bytes; the flood is plain ASCII, so its
    // bytes and characters are equal in number.
    const qsizetype total = 4 + flood.size();
    QCOMPARE(text->characterCount(), int(total));
    QCOMPARE(notice->text.size(), ReceivePaneAccessible::kNoticeChars);
    // The notice keeps the newest part, so its position moves forward to the character where the
    // kept part begins.
    QCOMPARE(notice->position, int(total - ReceivePaneAccessible::kNoticeChars));
    QCOMPARE(notice->text.toLatin1(), flood.right(ReceivePaneAccessible::kNoticeChars));
    // Ranges far from both ends read right, as do offsets there.
    QCOMPARE(text->text(150004, 150030).toLatin1(), flood.mid(150000, 26));
    text->setSelection(0, 2, 200003);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 200003);
    // The pane counts bytes and the listening tool characters. The double-byte character sits at
    // offset 2, before the end of the selection, so the byte offset is one larger.
    QCOMPARE(pane->selectionEnd(), 200003 + 1); // past the double-byte character

    pane->setBytes("new");
    notice = iface->takeNotice();
    QVERIFY(notice);
    QCOMPARE(notice->replaced, true);
    QCOMPARE(notice->position, 0);
    QCOMPARE(notice->text, QStringLiteral("new"));

    // Double-byte characters between runs of plain ones, some runs long: offsets
    // still count characters everywhere.
    QByteArray mixed;
    QString mixedText;
    for (int i = 0; mixed.size() < 300000; ++i) {
        // Every fifth line, from the first, gets 300 x's and no break. Each line holds one
        // double-byte character, so byte and character offsets drift one further apart with every
        // line.
        const QByteArray tail = i % 5 ? QByteArray("\r\n") : QByteArray(300, 'x');
        mixed += "\xBF\xC6 line " + QByteArray::number(i) + tail;
        mixedText += QStringLiteral("科 line ") + QString::number(i) + QString::fromLatin1(tail);
    }
    pane->setBytes(mixed);
    QCOMPARE(text->characterCount(), int(mixedText.size()));
    for (const qsizetype at : {qsizetype(0), qsizetype(65530), qsizetype(65536 + 7),
                               qsizetype(150001), mixedText.size() - 40})
        QCOMPARE(text->text(int(at), int(at) + 30), mixedText.mid(at, 30));
}

// Past its limit a pane keeps the newest half, from a row start, wrapped as a pane
// holding only that would wrap it; the selection stays on the same bytes.
void TestReceivePane::fullPaneKeepsItsNewestHalf_data()
{
    QTest::addColumn<bool>("hex");
    QTest::newRow("text") << false;
    QTest::newRow("hex") << true;
}

void TestReceivePane::fullPaneKeepsItsNewestHalf()
{
    QFETCH(bool, hex);
    auto pane = shownPane();
    QVERIFY(pane);
    constexpr qsizetype kLimit = qsizetype(64) << 10;
    // The limit counts the bytes held; the hex display form shows three for each.
    pane->setLimit(hex ? kLimit / 3 : kLimit);
    QSignalSpy trimmed(pane.get(), &ReceivePane::trimmed);

    QByteArray all;
    // Stops about 1000 shown bytes short of the limit, so nothing has been trimmed when the
    // selection is made.
    for (int i = 0; all.size() < kLimit - 1000; ++i) {
        // Six of seven entries end in a space and the seventh in a break, so rows end both at the
        // width and at line breaks.
        const QByteArray line = "line " + QByteArray::number(i) + (i % 7 ? " " : "\r\n");
        all += hex ? HexCodec::FormatHexDisplay(line) : line;
        hex ? pane->appendHexDisplay(line) : pane->appendBytes(line);
    }
    // Close to the end, the selection lies in the half that is kept; its offsets have to move with
    // the trimming.
    pane->setSelection(all.size() - 20, all.size() - 10);
    const QByteArray selected = all.mid(all.size() - 20, 10);
    QCOMPARE(pane->bytes(), all);
    QVERIFY(trimmed.isEmpty());

    // Enough to pass the limit in one append: 2000 bytes as text or 6000 in hex form, against the
    // 1000 or so left.
    const QByteArray more(2000, 'x');
    all += hex ? HexCodec::FormatHexDisplay(more) : more;
    hex ? pane->appendHexDisplay(more) : pane->appendBytes(more);
    const QByteArray kept = pane->bytes();
    // Half of 65536 is 32768, so between 30768 and 38768 bytes may remain. The upper slack matches
    // the 6000 characters that the last append takes in hex form.
    QVERIFY2(kept.size() <= kLimit / 2 + 6000 && kept.size() >= kLimit / 2 - 2000,
             qPrintable(QString::number(kept.size())));
    QVERIFY(all.endsWith(kept));
    QCOMPARE(pane->selectedText().toLatin1(), selected);
    QTRY_COMPARE(trimmed.size(), 1);

    // The rows kept are the rows of that content wrapped anew.
    auto fresh = shownPane();
    QVERIFY(fresh);
    // The kept bytes go in as plain text even in the hex case, so rows cut by arithmetic are
    // compared with rows from the word wrap. They agree only if the content starts at a row start.
    fresh->setBytes(kept);
    QCOMPARE(pane->lineCount(), fresh->lineCount());
    for (qsizetype i = 0; i < fresh->lineCount(); ++i)
        QCOMPARE(pane->lineText(i), fresh->lineText(i));
}

// Characters that take no room never wrap: the pane is one row, and still keeps
// within its limit, cut between characters.
void TestReceivePane::fullPaneOfOneEndlessRow()
{
    auto pane = shownPane();
    QVERIFY(pane);
    constexpr qsizetype kLimit = qsizetype(64) << 10;
    pane->setLimit(kLimit);
    QSignalSpy trimmed(pane.get(), &ReceivePane::trimmed);
    const QByteArray controls(1000, '\x01');
    QByteArray all;
    // 300 arrivals make 300000 bytes, more than four times the limit, so the pane has to trim
    // repeatedly.
    for (int i = 0; i < 300; ++i) {
        pane->appendBytes(controls);
        all += controls;
        // Checked after every arrival, because the limit must hold at each moment and not just at
        // the end.
        QVERIFY2(pane->bytes().size() <= kLimit, qPrintable(QString::number(i)));
    }
    QVERIFY(all.endsWith(pane->bytes()));
    // Trimming keeps about half; the allowance of one arrival leaves room for where the cut falls.
    QVERIFY(pane->bytes().size() >= kLimit / 2 - controls.size());
    QCOMPARE(pane->lineCount(), 1);
    QTRY_VERIFY(trimmed.size() >= 1);
    // Trimming to half frees room for some 32 arrivals, which makes about eight trims here.
    // Trimming a little on every arrival once full would give more than 200 signals.
    QVERIFY(trimmed.size() <= 10);
}

// The class with Q_OBJECT is defined in a source file, so its generated code has to be included
// after it, as the next line does.
LARKSPAN_WIDGET_TEST_MAIN(TestReceivePane)
#include "tst_receivepane.moc"
