/*
 * Checks the conversion between bytes and hex text, mostly from tables: a slot ending in _data
 * fills the rows, and the slot named without that ending runs once for each row. ParseHexText
 * takes loosely spaced text and answers with an empty optional when it refuses, while
 * ParseHexDisplay reads the spaced form that FormatHexDisplay writes and throws ConversionError on
 * broken groups. The round trip ties the three together over the 256 byte values.
 */
#include "bytes/HexCodec.h"

#include <QTest>

using namespace HexCodec;

class TestHexCodec : public QObject {
    Q_OBJECT
private slots:
    void parseHexText_data();
    void parseHexText();
    void formatHexDisplay_data();
    void formatHexDisplay();
    void parseHexDisplay_data();
    void parseHexDisplay();
    void parseHexDisplayRefusesBrokenGroups_data();
    void parseHexDisplayRefusesBrokenGroups();
    void everyByteRoundTrips_data();
    void everyByteRoundTrips();
    void upcaseAndValue();
};

void TestHexCodec::parseHexText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("spaced") << QByteArray("41 42 43") << true << QByteArray("\x41\x42\x43");
    QTest::newRow("packed") << QByteArray("414243") << true << QByteArray("\x41\x42\x43");
    // Spaces are dropped before the digits are paired from the left, so "4 142 43" is read as
    // 414243 and not as groups of 4, 142 and 43.
    QTest::newRow("pairs by position")
        << QByteArray("4 142 43") << true << QByteArray("\x41\x42\x43");
    QTest::newRow("either case") << QByteArray("ab Cd ef") << true << QByteArray("\xAB\xCD\xEF");
    // A leftover digit fills the high half: ABC pairs as AB and C, and C becomes C0.
    // ParseHexDisplay differs, reading a short last group as the low half.
    QTest::newRow("odd digit is high half") << QByteArray("ABC") << true << QByteArray("\xAB\xC0");
    QTest::newRow("single digit") << QByteArray("F") << true << QByteArray("\xF0");
    QTest::newRow("spaced odd") << QByteArray("1 2 3") << true << QByteArray("\x12\x30");
    // The length is given because the payload starts with a zero byte; without it the constructor
    // would stop there and the row would expect an empty payload.
    QTest::newRow("zero and ff") << QByteArray("00 ff") << true << QByteArray("\x00\xFF", 2);
    QTest::newRow("empty") << QByteArray("") << true << QByteArray();
    QTest::newRow("spaces only") << QByteArray("    ") << true << QByteArray();
    QTest::newRow("outer spaces") << QByteArray(" 41 42 ") << true << QByteArray("\x41\x42");
    QTest::newRow("G") << QByteArray("41 4G") << false << QByteArray();
    QTest::newRow("0x prefix") << QByteArray("0x41") << false << QByteArray();
    QTest::newRow("comma") << QByteArray("41,42") << false << QByteArray();
    QTest::newRow("tab") << QByteArray("41\t42") << false << QByteArray();
    QTest::newRow("line break") << QByteArray("41 42\r\n") << false << QByteArray();
    QTest::newRow("GBK character") << QByteArray("41 \xBF\xC6") << false << QByteArray();
    // One bad character refuses the text however many good digits come before it; no partial
    // payload is returned.
    QTest::newRow("bad char at the very end")
        << QByteArray(100000, 'A') + "Z" << false << QByteArray();
}

void TestHexCodec::parseHexText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, payload);
    const auto result = ParseHexText(text);
    QCOMPARE(result.has_value(), accepted);
    if (accepted)
        QCOMPARE(*result, payload);
}

void TestHexCodec::formatHexDisplay_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("ABC") << QByteArray("\x41\x42\x43") << QByteArray("41 42 43 ");
    QTest::newRow("zero, LF, FF") << QByteArray("\x00\x0A\xFF", 3) << QByteArray("00 0A FF ");
    QTest::newRow("CR LF") << QByteArray("\r\n") << QByteArray("0D 0A ");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestHexCodec::formatHexDisplay()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, display);
    QCOMPARE(FormatHexDisplay(payload), display);
}

void TestHexCodec::parseHexDisplay_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("final space") << QByteArray("41 42 43 ") << QByteArray("\x41\x42\x43");
    QTest::newRow("no final space") << QByteArray("41 42 43") << QByteArray("\x41\x42\x43");
    QTest::newRow("short last group") << QByteArray("41 4") << QByteArray("\x41\x04");
    QTest::newRow("lower case") << QByteArray("ab") << QByteArray("\xAB");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestHexCodec::parseHexDisplay()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, payload);
    QCOMPARE(ParseHexDisplay(display), payload);
}

void TestHexCodec::parseHexDisplayRefusesBrokenGroups_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("line break after a group") << QByteArray("41\r\n");
    QTest::newRow("plain text") << QByteArray("hello");
    // ParseHexText would take these digits as 41 44 20. Here position counts, and the space stands
    // where the second digit of a group belongs.
    QTest::newRow("space inside a group") << QByteArray("41 4 42");
}

void TestHexCodec::parseHexDisplayRefusesBrokenGroups()
{
    QFETCH(QByteArray, display);
    QVERIFY_THROWS_EXCEPTION(ConversionError, ParseHexDisplay(display));
}

void TestHexCodec::everyByteRoundTrips_data()
{
    QTest::addColumn<int>("value");
    for (int v = 0; v < 256; ++v)
        QTest::addRow("0x%02X", v) << v;
}

void TestHexCodec::everyByteRoundTrips()
{
    QFETCH(int, value);
    // Values from 128 up turn negative where char is signed, but the bits stay the same.
    const QByteArray one(1, char(value));
    const QByteArray shown = FormatHexDisplay(one);
    QCOMPARE(shown.size(), 3);
    // The expected text comes from Qt and not from the codec, so a mistake shared by formatter and
    // parser still shows: 10 gives "a", padded to "0a", then "0A" with the closing space.
    QCOMPARE(shown, QByteArray::number(value, 16).rightJustified(2, '0').toUpper() + ' ');
    QCOMPARE(ParseHexDisplay(shown), one);
    QCOMPARE(*ParseHexText(shown), one);
    QCOMPARE(*ParseHexText(shown.toLower()), one);
}

void TestHexCodec::upcaseAndValue()
{
    for (char c = 'a'; c <= 'f'; ++c)
        QCOMPARE(UpcaseHexDigit(c), char(c - 32));
    // g and z are lower case but not hex digits, so they must come back unchanged.
    for (char c : QByteArray("09AFgz ."))
        QCOMPARE(UpcaseHexDigit(c), c);
    QCOMPARE(HexStrToInt("00"), 0);
    QCOMPARE(HexStrToInt("7F"), 127);
    QCOMPARE(HexStrToInt("FF"), 255);
}

QTEST_APPLESS_MAIN(TestHexCodec)
#include "tst_hexcodec.moc"
