// Stored window sizes and panel tops out of any sensible range still give a window
// that shows every panel on the screen, and what is saved is what the window had.
#include "controls/TitledPanel.h"
#include "controls/pane/ReceivePane.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"
#include "ui/WindowGeometry.h"
#include "ui/unitMain.h"

#include <QFrame>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWindow>
#include <climits>
#include <initializer_list>

class TestWindowSize : public QObject {
    Q_OBJECT
private slots:
    void storedSizeIsClamped_data();
    void storedSizeIsClamped();
    void storedPanelTopsKeepEveryPanel_data();
    void storedPanelTopsKeepEveryPanel();

private:
    // Writes the defaults of copy 0, then stores these values in the window group.
    static void store(const QVariantMap &win);
};

namespace {

// Why the window fails to show every panel; empty when it shows them all.
QString panelsShown(TfrmMain &w)
{
    const MainControls &c = w.controls();
    const QRect window = w.rect();
    QStringList faults;
    for (QWidget *panel : std::initializer_list<QWidget *>{c.pnSend, c.pnLeft, c.pnReceiveTCP,
                                                           c.pnReceiveUDP, c.pnBottom, c.sbMain}) {
        const QRect at(panel->mapTo(&w, QPoint(0, 0)), panel->size());
        if (!panel->isVisible() || at.isEmpty() || !window.contains(at))
            faults << QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                          .arg(panel->objectName())
                          .arg(at.x())
                          .arg(at.y())
                          .arg(at.width())
                          .arg(at.height())
                          .arg(window.width())
                          .arg(window.height());
    }
    // Each pane has a row of text to show.
    for (ReceivePane *pane : {c.mmReceive, c.mmReceiveUDP})
        if (pane->height() < pane->fontMetrics().height())
            faults << pane->objectName() + QStringLiteral(" %1 high").arg(pane->height());
    return faults.join(QStringLiteral("; "));
}

} // namespace

void TestWindowSize::store(const QVariantMap &win)
{
    {
        RecordingAlerts alerts;
        auto first = startWindow(alerts); // writes the defaults
        first->close();
    }
    StoredSettings file;
    for (auto it = win.cbegin(); it != win.cend(); ++it)
        file.setValue(QStringLiteral("0/Win/") + it.key(), it.value());
}

void TestWindowSize::storedSizeIsClamped_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("negative width, zero height") << -5 << 0;
    QTest::newRow("zero width") << 0 << 400;
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("most negative") << INT_MIN << INT_MIN;
    QTest::newRow("huge") << INT_MAX << INT_MAX;
    QTest::newRow("wider than the screen") << 5000 << 300;
    QTest::newRow("taller than the screen") << 600 << 5000;
}

void TestWindowSize::storedSizeIsClamped()
{
    QFETCH(int, width);
    QFETCH(int, height);
    TestEnv env;
    store({{"WinWidth", width}, {"WinHeigh", height}});

    QSize had;
    {
        RecordingAlerts alerts;
        auto w = startWindow(alerts);
        QVERIFY(w->windowHandle()->isExposed());
        // No larger than the screen, and placed on it with its title bar.
        const QRect area = w->screen()->availableGeometry();
        QVERIFY(w->width() <= area.width() && w->height() <= area.height());
        const QRect frame = w->windowHandle()->frameGeometry();
        QVERIFY2(area.contains(frame.topLeft()) && area.intersects(w->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(frame.x())
                                .arg(frame.y())
                                .arg(frame.width())
                                .arg(frame.height())));
        const QString shown = panelsShown(*w);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        // A number within range on one side is kept as stored.
        const QSize least = w->geometryStore().minimumUsable();
        if (width >= least.width() && width <= area.width())
            QCOMPARE(w->width(), width);
        if (height >= least.height() && height <= area.height())
            QCOMPARE(w->height(), height);
        had = w->size();
        w->close();
    }
    // What is saved is the size the window had, and the next start has it again.
    StoredSettings file;
    QCOMPARE(QSize(file.value("0/Win/WinWidth").toInt(), file.value("0/Win/WinHeigh").toInt()),
             had);
    RecordingAlerts alerts;
    auto again = startWindow(alerts);
    QCOMPARE(again->size(), had);
}

void TestWindowSize::storedPanelTopsKeepEveryPanel_data()
{
    QTest::addColumn<int>("receiveUDPTop");
    QTest::addColumn<int>("bottomTop");
    QTest::newRow("both far above") << -100000 << -100000;
    QTest::newRow("both far below") << 100000 << 100000;
    QTest::newRow("extremes, crossed") << INT_MAX << INT_MIN;
    QTest::newRow("extremes") << INT_MIN << INT_MAX;
    QTest::newRow("bottom panel at the window's foot") << -1 << 558;
    QTest::newRow("UDP pane at its panel's foot, bottom panel at the top") << 2000 << 1;
}

void TestWindowSize::storedPanelTopsKeepEveryPanel()
{
    QFETCH(int, receiveUDPTop);
    QFETCH(int, bottomTop);
    TestEnv env;
    store({{"ReceiveUDPTop", receiveUDPTop}, {"BottomTop", bottomTop}});

    int savedUdpTop = 0;
    int savedBottomTop = 0;
    {
        RecordingAlerts alerts;
        auto w = startWindow(alerts);
        WindowGeometry &g = w->geometryStore();
        // Applied once laid out: then the tops read back from the panels themselves.
        QTRY_VERIFY(g.receiveUDPTop() != receiveUDPTop && g.bottomTop() != bottomTop);
        const QString shown = panelsShown(*w);
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        savedUdpTop = g.receiveUDPTop();
        savedBottomTop = g.bottomTop();
        w->close();
    }
    // The tops saved are where the panels were, inside the window.
    StoredSettings file;
    QCOMPARE(file.value("0/Win/ReceiveUDPTop").toInt(), savedUdpTop);
    QCOMPARE(file.value("0/Win/BottomTop").toInt(), savedBottomTop);
    QVERIFY(savedBottomTop > 0 && savedBottomTop < file.value("0/Win/WinHeigh").toInt());
    QVERIFY(savedUdpTop > 0);
}

LARKSPAN_WIDGET_TEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
