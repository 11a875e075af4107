// The lines of a program with no window: their two forms (a terminal's, with the
// local time; the journal's, with its priority), and a message that repeats written
// once a second at most with the count of those left out.
#include "platform/LineAlerts.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// What was written, line by line.
QStringList linesOf(const QBuffer &out)
{
    QStringList lines = QString::fromUtf8(out.data()).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// How many occurrences a line stands for: itself and those it says were left out.
qint64 occurrences(const QString &line)
{
    static const QRegularExpression leftOut(
        QStringLiteral(" \\((\\d+) more like this left out\\)$"));
    const QRegularExpressionMatch m = leftOut.match(line);
    return 1 + (m.hasMatch() ? m.captured(1).toLongLong() : 0);
}

} // namespace

class TestLineAlerts : public QObject {
    Q_OBJECT
private slots:
    void forms_data();
    void forms();
    void repeats_data();
    void repeats();
    void floodIsCountedWhole();
    void heldLineComesByItself();
};

void TestLineAlerts::forms_data()
{
    QTest::addColumn<bool>("journal");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line"); // after the time, in the plain form

    QTest::newRow("plain warning") << false << "warning"
                                   << "5000端口已经被占用"
                                   << "warning: 5000端口已经被占用";
    QTest::newRow("plain error") << false << "error"
                                 << "gone"
                                 << "error: gone";
    QTest::newRow("journal warning") << true << "warning"
                                     << "5000端口已经被占用"
                                     << "<4>warning: 5000端口已经被占用";
    QTest::newRow("journal error") << true << "error"
                                   << "gone"
                                   << "<3>error: gone";
    QTest::newRow("journal information") << true << "information"
                                         << "note"
                                         << "<6>information: note";
    // The journal would take each line of a text as a message of its own.
    QTest::newRow("journal, a text of lines") << true << "warning"
                                              << "one\r\ntwo\nthree\rfour"
                                              << "<4>warning: one two three four";
}

void TestLineAlerts::forms()
{
    QFETCH(bool, journal);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, line);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    LineAlerts alerts(&out, journal ? LineAlerts::Form::Journal : LineAlerts::Form::Plain);
    if (kind == QLatin1String("warning"))
        alerts.warning(text);
    else if (kind == QLatin1String("error"))
        alerts.error(text);
    else
        alerts.information(text);

    const QStringList lines = linesOf(out);
    QCOMPARE(lines.size(), 1);
    if (journal) {
        QCOMPARE(lines[0], line); // no time: the journal adds its own
    } else {
        const qsizetype space = lines[0].indexOf(QLatin1Char(' '));
        QVERIFY2(QDateTime::fromString(lines[0].left(space), Qt::ISODateWithMs).isValid(),
                 qPrintable(lines[0]));
        QCOMPARE(lines[0].mid(space + 1), line);
    }
}

void TestLineAlerts::repeats_data()
{
    // Steps on a clock of the test's own: "<ms> w <text>" a warning, "<ms> e <text>"
    // an error, "<ms> held" the timer's turn. The journal's form, so lines carry no time.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("a burst, then its second ends")
        << QStringList{"0 w x", "10 w x", "20 w x", "30 w x", "999 held", "1000 held"}
        << QStringList{"<4>warning: x", "<4>warning: x (2 more like this left out)"};
    QTest::newRow("one held back is written late, alone")
        << QStringList{"0 w x", "500 w x", "1000 held"}
        << QStringList{"<4>warning: x", "<4>warning: x"};
    QTest::newRow("the next one after its second says what was left out")
        << QStringList{"0 w x", "100 w x", "200 w x", "1500 w x"}
        << QStringList{"<4>warning: x", "<4>warning: x (2 more like this left out)"};
    QTest::newRow("a second apart, each is written")
        << QStringList{"0 w x", "1000 w x", "2000 w x"}
        << QStringList{"<4>warning: x", "<4>warning: x", "<4>warning: x"};
    QTest::newRow("other texts are other messages")
        << QStringList{"0 w a", "1 w b", "2 w a", "3 w b", "4 w c", "1001 held"}
        << QStringList{"<4>warning: a", "<4>warning: b", "<4>warning: c", "<4>warning: a",
                       "<4>warning: b"};
    QTest::newRow("the same text of another kind is another message")
        << QStringList{"0 w x", "1 e x"} << QStringList{"<4>warning: x", "<3>error: x"};
    QTest::newRow("nothing held, the timer writes nothing")
        << QStringList{"0 w x", "5000 held"} << QStringList{"<4>warning: x"};
    // The program ends within the second: what was held is written, not lost.
    QTest::newRow("held at the end")
        << QStringList{"0 w x", "10 w x", "20 w x", "30 end"}
        << QStringList{"<4>warning: x", "<4>warning: x (1 more like this left out)"};
}

void TestLineAlerts::repeats()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    qint64 now = 0;
    auto alerts =
        std::make_unique<LineAlerts>(&out, LineAlerts::Form::Journal, [&now] { return now; });
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        now = parts[0].toLongLong();
        if (parts[1] == QLatin1String("held"))
            alerts->writeHeld();
        else if (parts[1] == QLatin1String("end"))
            alerts.reset();
        else if (parts[1] == QLatin1String("w"))
            alerts->warning(parts[2]);
        else
            alerts->error(parts[2]);
    }
    const QStringList written = linesOf(out);
    QCOMPARE(written, lines);
}

void TestLineAlerts::floodIsCountedWhole()
{
    // A destination that refuses every datagram: a warning each millisecond for 2.5 s,
    // the timer turning as often. A line a second, and every one of them accounted for.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    qint64 now = 0;
    LineAlerts alerts(&out, LineAlerts::Form::Journal, [&now] { return now; });
    for (now = 0; now < 2500; ++now) {
        alerts.warning(QStringLiteral("refused"));
        alerts.writeHeld();
    }
    for (; now <= 4000; ++now)
        alerts.writeHeld();

    const QStringList lines = linesOf(out);
    QCOMPARE(lines.size(), 4); // at 0, 1000, 2000 and the held ones at 3000
    qint64 counted = 0;
    for (const QString &line : lines) {
        QVERIFY2(line.startsWith(QLatin1String("<4>warning: refused")), qPrintable(line));
        counted += occurrences(line);
    }
    QCOMPARE(counted, 2500);
}

void TestLineAlerts::heldLineComesByItself()
{
    // The system's clock and the real timer: what a burst held back is written when
    // its second ends, with no further message to carry it.
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    LineAlerts alerts(&out, LineAlerts::Form::Journal);
    for (int i = 0; i < 5; ++i)
        alerts.warning(QStringLiteral("refused"));
    QCOMPARE(linesOf(out), QStringList{"<4>warning: refused"});
    QTRY_COMPARE_WITH_TIMEOUT(linesOf(out).size(), 2, 5000);
    QCOMPARE(linesOf(out)[1], QStringLiteral("<4>warning: refused (3 more like this left out)"));
}

QTEST_GUILESS_MAIN(TestLineAlerts)
#include "tst_linealerts.moc"
