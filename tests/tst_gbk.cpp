// GBK both ways. The conversions hold their known results on every build, and the
// table of our own (what the Windows build, whose Qt has no GBK converter, converts
// with) gives byte for byte what Qt's converter gives wherever there is one.
#include "bytes/Gbk.h"
#include "bytes/Gbk936.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTest>

namespace {

// Qt's converter, or nothing to compare with.
bool converterThere()
{
    return QStringDecoder("GBK").isValid();
}

QString converterDecode(const QByteArray &bytes)
{
    QStringDecoder d("GBK", QStringConverter::Flag::Stateless);
    return d.decode(bytes);
}

// The table's stream and the converter's, over the same pieces.
QString tableInPieces(const QByteArray &bytes, qsizetype piece)
{
    QString out;
    int held = -1;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        out +=
            Gbk936::decode(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)), &held);
    return out;
}

QString converterInPieces(const QByteArray &bytes, qsizetype piece)
{
    QStringDecoder d("GBK");
    QString out;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        out += d.decode(bytes.mid(at, piece));
    return out;
}

QString hexOf(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += QStringLiteral("%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return out;
}

} // namespace

class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void knownResults_data();
    void knownResults();
    void piecesKeepASplitCharacter_data();
    void piecesKeepASplitCharacter();
    void tableReadsEveryPairAsTheConverter();
    void tableWritesEveryCharacterAsTheConverter();
    void tableReadsTheCorpusAsTheConverter();
};

void TestGbk::knownResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // hex
    QTest::addColumn<bool>("roundTrip");   // the bytes read back as the text
    QTest::newRow("ASCII and a zero")
        << QString::fromLatin1("A\0z", 3) << QByteArray("41007a") << true;
    QTest::newRow("Chinese") << QStringLiteral("你好，设备") << QByteArray("c4e3bac3a3acc9e8b1b8")
                             << true;
    QTest::newRow("euro sign, one byte") << QStringLiteral("€") << QByteArray("80") << true;
    QTest::newRow("the last byte") << QString(QChar(0xF8F5)) << QByteArray("ff") << true;
    QTest::newRow("middle dot") << QStringLiteral("A·B") << QByteArray("41a1a442") << true;
    QTest::newRow("no GBK for Thai") << QStringLiteral("aกb") << QByteArray("613f62") << false;
    QTest::newRow("a surrogate pair is one ?")
        << QStringLiteral("x\U0001F600y") << QByteArray("783f79") << false;
    QTest::newRow("a lone surrogate") << QString(QChar(0xD800)) << QByteArray("3f") << false;
}

void TestGbk::knownResults()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, roundTrip);
    bytes = QByteArray::fromHex(bytes);
    QCOMPARE(Gbk::encode(text).toHex(), bytes.toHex());
    if (roundTrip)
        QCOMPARE(hexOf(Gbk::decode(bytes)), hexOf(text));
}

void TestGbk::piecesKeepASplitCharacter_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces"); // hex
    QTest::addColumn<QString>("whole");            // hex of the UTF-16 text
    QTest::addColumn<QString>("alone");            // the bytes read in one go, stateless
    QTest::newRow("a character split")
        << QList<QByteArray>{"c4", "e3ba", "c3"} << hexOf(QStringLiteral("你好"))
        << hexOf(QStringLiteral("你好"));
    QTest::newRow("a lead byte, then no trail")
        << QList<QByteArray>{"81", "30"} << hexOf(QStringLiteral("\uFFFD0"))
        << hexOf(QStringLiteral("\uFFFD0"));
    QTest::newRow("a lead byte before 0xFF")
        << QList<QByteArray>{"81", "ff41"} << hexOf(QStringLiteral("\uFFFD\uF8F5A"))
        << hexOf(QStringLiteral("\uFFFD\uF8F5A"));
    // Read alone, a lead byte at the very end is dropped, as the converter drops it.
    QTest::newRow("a lead byte at the end")
        << QList<QByteArray>{"41", "c4"} << hexOf(QStringLiteral("A"))
        << hexOf(QStringLiteral("A"));
}

void TestGbk::piecesKeepASplitCharacter()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, whole);
    QFETCH(QString, alone);
    Gbk::StreamDecoder stream;
    QString read;
    QByteArray all;
    for (const QByteArray &piece : pieces) {
        read += stream.decode(QByteArray::fromHex(piece));
        all += QByteArray::fromHex(piece);
    }
    QCOMPARE(hexOf(read), whole);
    QCOMPARE(hexOf(Gbk::decode(all)), alone);
    // A reset forgets a lead byte that waits.
    stream.reset();
    QCOMPARE(stream.decode(QByteArray::fromHex("c4")), QString());
    stream.reset();
    QCOMPARE(stream.decode("A"), QStringLiteral("A"));
}

void TestGbk::tableReadsEveryPairAsTheConverter()
{
    if (!converterThere())
        QSKIP("this Qt has no GBK converter to compare the table with");
    // Every byte alone, every pair, and every pair with a byte after it that may be
    // read again (a lead byte whose trail is not one).
    for (int a = 0; a < 256; ++a) {
        const QByteArray one(1, char(a));
        QCOMPARE(Gbk936::decode(one), converterDecode(one));
        for (int b = 0; b < 256; ++b) {
            QByteArray two(1, char(a));
            two += char(b);
            const QString table = Gbk936::decode(two);
            const QString converter = converterDecode(two);
            if (table != converter)
                QFAIL(qPrintable(
                    QStringLiteral("%1: table %2, converter %3")
                        .arg(QString::fromLatin1(two.toHex()), hexOf(table), hexOf(converter))));
            if (a >= 0x81 && a <= 0xFE && (b < 0x40 || b == 0x7F || b == 0xFF)) {
                const QByteArray three = two + "\xa1\xa1";
                QCOMPARE(hexOf(Gbk936::decode(three)), hexOf(converterDecode(three)));
            }
        }
    }
}

void TestGbk::tableWritesEveryCharacterAsTheConverter()
{
    if (!converterThere())
        QSKIP("this Qt has no GBK converter to compare the table with");
    // Gbk::encode is the converter where there is one; every character of the basic
    // plane, each alone and all in one text, and pairs of surrogates.
    QString all;
    for (int u = 0; u < 0x10000; ++u) {
        const QString one{QChar(char16_t(u))};
        all += one;
        if (Gbk936::encode(one) != Gbk::encode(one))
            QFAIL(qPrintable(QStringLiteral("U+%1: table %2, converter %3")
                                 .arg(u, 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(Gbk936::encode(one).toHex()),
                                      QString::fromLatin1(Gbk::encode(one).toHex()))));
    }
    QVERIFY(Gbk936::encode(all) == Gbk::encode(all));
    QString astral = QStringLiteral("a\U00020000b\U0001F600c");
    astral.insert(astral.size() - 1, QChar(0xDC00)); // a lone low surrogate
    QCOMPARE(Gbk936::encode(astral), Gbk::encode(astral));
}

void TestGbk::tableReadsTheCorpusAsTheConverter()
{
    if (!converterThere())
        QSKIP("this Qt has no GBK converter to compare the table with");
    // The fuzz corpus, and a long stretch of every byte value in a scrambled order,
    // read whole and in pieces of every size from 1 to 9.
    QList<QByteArray> inputs;
    const QDir corpus(QStringLiteral(LARKSPAN_SOURCE_DIR "/fuzz/corpus/fuzz_gbk"));
    for (const QString &name : corpus.entryList(QDir::Files)) {
        QFile f(corpus.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        inputs << f.readAll();
    }
    QVERIFY(!inputs.isEmpty());
    QByteArray scrambled;
    for (quint32 x = 1; scrambled.size() < 200000;) {
        x = x * 1103515245u + 12345u;
        scrambled += char(x >> 23);
    }
    inputs << scrambled;
    for (const QByteArray &bytes : std::as_const(inputs)) {
        QCOMPARE(Gbk936::decode(bytes), converterDecode(bytes));
        for (qsizetype piece = 1; piece <= 9; ++piece)
            QCOMPARE(tableInPieces(bytes, piece), converterInPieces(bytes, piece));
        const QString typed(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
        QCOMPARE(Gbk936::encode(typed), Gbk::encode(typed));
    }
}

QTEST_GUILESS_MAIN(TestGbk)
#include "tst_gbk.moc"
