// The real message boxes: the Chinese OK button, and no stack of identical boxes.
#include "controls/MessageBoxAlerts.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

} // namespace

class TestAlerts : public QObject {
    Q_OBJECT
private slots:
    void okButtonReadsChinese();
    void sameTextDoesNotNest();
    void shownBoxDoesNotWait();
};

void TestAlerts::okButtonReadsChinese()
{
    QVERIFY2(installChineseTranslation(), "Qt's zh_CN translation is missing");
    MessageBoxAlerts alerts(nullptr);
    QString okText;
    QString shown;
    QTimer::singleShot(0, [&] {
        const auto boxes = openBoxes();
        QCOMPARE(boxes.size(), 1);
        okText = boxes[0]->button(QMessageBox::Ok)->text();
        shown = boxes[0]->text();
        boxes[0]->button(QMessageBox::Ok)->click();
    });
    alerts.warning(QStringLiteral("第一行\r第二行"));
    QVERIFY2(okText.contains(QStringLiteral("确定")), qPrintable(okText));
    QCOMPARE(shown, QStringLiteral("第一行\n第二行")); // a lone CR breaks the line
}

void TestAlerts::sameTextDoesNotNest()
{
    MessageBoxAlerts alerts(nullptr);
    int boxesWhileNested = -1;
    QTimer::singleShot(0, [&] {
        // A flood failing the same way: the same text returns at once...
        alerts.warning(QStringLiteral("数据发往UDP网络失败"));
        // ...while another text still opens a box of its own.
        QTimer::singleShot(0, [&] {
            boxesWhileNested = int(openBoxes().size());
            for (QMessageBox *box : openBoxes())
                box->button(QMessageBox::Ok)->click();
        });
        alerts.information(QStringLiteral("请先绑定接口"));
        for (QMessageBox *box : openBoxes())
            box->button(QMessageBox::Ok)->click();
    });
    alerts.warning(QStringLiteral("数据发往UDP网络失败"));
    QCOMPARE(boxesWhileNested, 2);
    QVERIFY(openBoxes().isEmpty());

    // Once closed, the same text opens a box again.
    bool shownAgain = false;
    QTimer::singleShot(0, [&] {
        shownAgain = openBoxes().size() == 1;
        openBoxes().value(0)->button(QMessageBox::Ok)->click();
    });
    alerts.warning(QStringLiteral("数据发往UDP网络失败"));
    QVERIFY(shownAgain);
}

void TestAlerts::shownBoxDoesNotWait()
{
    // A box shown for the bridge returns at once, with no loop of its own; what waits
    // for it runs once, when the user closes it.
    int closed = 0;
    auto alerts = std::make_unique<MessageBoxAlerts>(nullptr);
    const QString text = QStringLiteral("转发到已连接的TCP客户端失败");
    QVERIFY(!alerts->show(Alerts::Kind::Warning, text, [&] { ++closed; }));
    QTRY_COMPARE(openBoxes().size(), 1);
    QCOMPARE(openBoxes()[0]->text(), text);
    QCOMPARE(openBoxes()[0]->windowTitle(), QStringLiteral("警告"));
    // The same text again while it is open: nothing to wait for, no second box.
    QVERIFY(alerts->show(Alerts::Kind::Warning, text, [&] { closed += 100; }));
    QCOMPARE(openBoxes().size(), 1);
    QCOMPARE(closed, 0);
    openBoxes()[0]->button(QMessageBox::Ok)->click();
    QCOMPARE(closed, 1);
    QTRY_VERIFY(openBoxes().isEmpty());

    // Boxes open when the window goes are closed without running what waited.
    QVERIFY(!alerts->show(Alerts::Kind::Information, text, [&] { closed += 10; }));
    QTRY_COMPARE(openBoxes().size(), 1);
    alerts.reset();
    QVERIFY(openBoxes().isEmpty());
    QCOMPARE(closed, 1);
}

LARKSPAN_WIDGET_TEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
