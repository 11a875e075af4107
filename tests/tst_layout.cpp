// The window's layout and starting state as a user meets them: option groups set
// before any setting arrives, the client list's selection, texts shown whole.
#include "controls/CheckGroup.h"
#include "controls/CounterLabel.h"
#include "controls/RadioGroup.h"
#include "controls/TitledPanel.h"
#include "support/TestMain.h"
#include "support/WindowRig.h"
#include "ui/unitMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>

// Two kinds of test live here. Those that change settings, clients or counters build a WindowRig
// of their own; the width checks share m_rig, which initTestCase makes before the first _data slot
// runs and cleanupTestCase destroys. The shared window keeps the role the previous row left it in,
// so a width check calls setRole before it measures. Measuring goes through needed, for one
// control's width, and clipping, which adds the control's surroundings.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void unreadableSettingsLeaveItemZero_data();
    void unreadableSettingsLeaveItemZero();
    void selectionIsEmptyAfterTheSelectedClientGoes_data();
    void selectionIsEmptyAfterTheSelectedClientGoes();

    void initTestCase();
    void cleanupTestCase();
    void textsShowWhole_data();
    void textsShowWhole();
    void editsLieOverTheirGaps_data();
    void editsLieOverTheirGaps();
    void statusBarTextsShowWhole();

private:
    void setRole(bool server);

    // One window at the default size for the checks of widths, with the I/O panel open.
    std::unique_ptr<WindowRig> m_rig;
};

namespace {

const char *const kDisconnected = "已经与远程TCP服务器断开连接";

// The width a control needs to show its caption whole; 0 for one without a caption.
int needed(const QWidget *w)
{
    // The order of the casts matters: push and tool buttons are also QAbstractButtons, so they
    // must be caught before the general branch, which trusts the size hint.
    if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
        if (edit->text().isEmpty())
            return 0;
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        const QMargins m = edit->textMargins();
        // The text plus the frame and 2 px more on both sides: a text of 40 px with a frame of 1
        // px and no text margins needs 40 + 2 * 3 = 46 px.
        return edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * (frame + 2) + m.left() +
               m.right();
    }
    // A push button's size hint is at least 80 px whatever its text; its text needs
    // the room beside the frame the style draws it in.
    if (auto *button = qobject_cast<const QPushButton *>(w)) {
        if (button->text().isEmpty())
            return 0;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        // Some styles reserve extra room around default and auto-default buttons. Without these
        // flags the contents rectangle could come out larger than the one really drawn.
        if (button->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        const QRect room =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        // The button's width less its contents width is what the frame takes. A button of 80 px
        // with 70 px of contents and a text of 65 px needs 75 px, so it fits.
        return button->fontMetrics().horizontalAdvance(button->text()) + button->width() -
               room.width();
    }
    if (auto *button = qobject_cast<const QToolButton *>(w)) {
        // An icon-only button does not draw its text, so there is nothing that could be cut.
        if (button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return 0;
        const int frame =
            button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        return button->fontMetrics().horizontalAdvance(button->text()) + 2 * frame;
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text().isEmpty() ? 0 : button->sizeHint().width();
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return group->title().isEmpty() ? 0 : group->minimumSizeHint().width();
    // Other kinds of widget count as having no caption, which keeps them out of the table rows and
    // out of the overlap check.
    return 0;
}

// A readable name for a table row: the inventory name, or the nearest named
// ancestor and the control's kind.
QString nameOf(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    // An unnamed label "Port" in a panel named "box" becomes box/QLabel "Port". Without a named
    // ancestor just the class name is left, which need not be unique.
    QString path = QLatin1String(w->metaObject()->className());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->objectName().isEmpty()) {
            QString text;
            if (auto *b = qobject_cast<const QAbstractButton *>(w))
                text = b->text().simplified();
            else if (auto *l = qobject_cast<const QLabel *>(w))
                text = l->text();
            return p->objectName() + QLatin1Char('/') + path + QStringLiteral(" \"") + text +
                   QLatin1Char('"');
        }
    }
    return path;
}

// Looks through the whole chain of parents, not just the nearest one. Content of a scroll area may
// rightly lie above or below the visible part, so clipping skips its vertical check for such
// controls.
bool insideScrolledArea(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QScrollArea *>(p))
            return true;
    return false;
}

// Why `w` does not show its caption whole at its place, or empty when it does.
QString clipping(const QWidget *w, const QWidget *window)
{
    // The checks run from the control itself to its ancestors and then its siblings, and the first
    // problem found is the one reported.
    const int need = needed(w);
    if (need > w->width())
        return QStringLiteral("needs %1 px, has %2").arg(need).arg(w->width());
    // Both rectangles are mapped to the window, since the positions of widgets with different
    // parents cannot be compared directly.
    const QRect own(w->mapTo(window, QPoint(0, 0)), w->size());
    const bool scrolled = insideScrolledArea(w);
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        const QRect room(p->mapTo(window, QPoint(0, 0)), p->size());
        // The sides are checked in scroll areas too: a caption that can be read only by scrolling
        // sideways counts as cut.
        if (own.left() < room.left() || own.right() > room.right())
            return QStringLiteral("cut at the side by %1").arg(nameOf(p));
        if (!scrolled && (own.top() < room.top() || own.bottom() > room.bottom()))
            return QStringLiteral("cut at the top or bottom by %1").arg(nameOf(p));
    }
    // Siblings share a parent, so their geometries compare without mapping. This needs `w` to have
    // a parent, which a control found inside the window has.
    for (const QObject *o : w->parentWidget()->children()) {
        auto *sibling = qobject_cast<const QWidget *>(o);
        // Edits lie over the gaps in texts, and one inventory edit touches its
        // label's last pixel row; the gaps are checked on their own.
        if (sibling && sibling != w && sibling->isVisible() && needed(sibling) > 0 &&
            !qobject_cast<const QLineEdit *>(sibling) && !qobject_cast<const QLineEdit *>(w) &&
            sibling->geometry().intersects(w->geometry()))
            return QStringLiteral("overlaps %1").arg(nameOf(sibling));
    }
    // Callers compare this with an empty string instead of testing a flag, so a failing test
    // prints the reason.
    return QString();
}

} // namespace

void TestLayout::unreadableSettingsLeaveItemZero_data()
{
    QTest::addColumn<bool>("folder"); // a folder in the file's place, or a file nobody may read
    QTest::newRow("a folder in the settings file's place") << true;
    QTest::newRow("a settings file without read permission") << false;
}

void TestLayout::unreadableSettingsLeaveItemZero()
{
#ifdef Q_OS_WIN
    QSKIP("no settings file on Windows: the settings are in the registry");
#endif
    QFETCH(bool, folder);
    bool readable = false;
    WindowRig rig([&](const TestEnv &env) {
        const QString file = env.configFile();
        // Opening a file for writing does not create missing folders, so the parent folder has to
        // exist first.
        QDir().mkpath(QFileInfo(file).path());
        if (folder) {
            // Makes a folder under the settings file's own name, so that opening it as a file
            // fails.
            QDir().mkpath(file);
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[0]\nRun=true\n");
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::WriteOwner));
            // Tries the permission out instead of assuming that it holds; the result decides below
            // whether the row can be tested at all.
            readable = f.open(QIODevice::ReadOnly);
        }
    });
    // The skip stands here because QSKIP returns only from the function it is in; inside the
    // lambda the test would carry on.
    if (readable)
        QSKIP("the superuser reads a file whatever its permissions");
    const MainControls &c = rig.c;
    // The store was not read: the send list keeps its design-time texts.
    QCOMPARE(c.edt[2]->text(), QStringLiteral("Morvane 专业版 V2.0"));
    for (RadioGroup *g : {c.rgSendOption, c.rgInboundTCP, c.rgInboundUDP})
        QCOMPARE(g->itemIndex(), 0);

    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    QTcpSocket *client = rig.addClient();
    QVERIFY2(client, rig.failure());

    // Item 0 of the send option: to the TCP side, then the UDP side.
    c.mmSendData->setPlainText(QStringLiteral("ping"));
    c.btnSendData->click();
    QCOMPARE(WindowRig::received(client, 4), QByteArray("ping"));
    QCOMPARE(rig.datagram(), QByteArray("ping"));

    // Item 0 of both forwarding options: everything crosses to the other side.
    rig.sendDatagram("from udp");
    QCOMPARE(WindowRig::received(client, 8), QByteArray("from udp"));
    client->write("from tcp");
    QCOMPARE(rig.datagram(), QByteArray("from tcp"));
    QCOMPARE(rig.alerts.texts(), QStringList());
}

void TestLayout::selectionIsEmptyAfterTheSelectedClientGoes_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("leaving");
    QTest::addColumn<bool>("byMenu"); // "断开选定的客户端" instead of the peer closing
    QTest::newRow("first entry closes") << 0 << 0 << false;
    QTest::newRow("middle entry closes") << 1 << 1 << false;
    QTest::newRow("last entry closes") << 2 << 2 << false;
    // The menu acts on the selection and not on `leaving`, so a row with byMenu set must have both
    // numbers equal. Otherwise the wrong socket would be erased from `clients` below.
    QTest::newRow("middle entry dropped by the menu") << 1 << 1 << true;
    QTest::newRow("an entry not selected closes") << 0 << 2 << false;
}

void TestLayout::selectionIsEmptyAfterTheSelectedClientGoes()
{
    QFETCH(int, selected);
    QFETCH(int, leaving);
    QFETCH(bool, byMenu);
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QVERIFY2(rig.bind(), rig.failure());
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(rig.connectClient());
        QVERIFY2(clients.back(), rig.failure());
    }
    QListWidget *list = rig.c.lbTCPClient;
    // The client is remembered by its text, since row numbers shift when an earlier entry goes.
    const QString chosen = rig.entryOf(*clients[size_t(selected)]);
    rig.select(chosen);
    QCOMPARE(list->selectedItems().size(), 1);

    if (byMenu)
        rig.c.miSelectConnect->trigger();
    else
        clients[size_t(leaving)]->disconnectFromHost();
    // The disconnection reaches the list through the event loop, so the count is polled; reading
    // it at once could still give 3.
    QTRY_COMPARE(list->count(), 2);

    QStringList selectedTexts;
    for (const QListWidgetItem *item : list->selectedItems())
        selectedTexts << item->text();
    if (selected == leaving) {
        QCOMPARE(selectedTexts, QStringList());
        // Checked besides the selection because Qt's item views move the current item to a
        // neighbour when its row is removed. A current row left on that neighbour would look like
        // a choice the user never made.
        QCOMPARE(list->currentRow(), -1);
    } else {
        QCOMPARE(selectedTexts, QStringList{chosen});
    }

    // A send with broadcast unticked goes to the selected client, or with none
    // selected to the first entry, which becomes selected.
    clients.erase(clients.begin() + leaving);
    const QString target = selected == leaving ? list->item(0)->text() : chosen;
    rig.c.cbBroadcast->setChecked(false);
    rig.send(QStringLiteral("one"), 1);
    QCOMPARE(list->currentItem() ? list->currentItem()->text() : QString(), target);
    // The remaining clients are all looked at, so a send that reached the right one and also
    // another would fail. The client that left was erased first, as it has no entry to look up.
    for (const auto &client : clients) {
        if (rig.entryOf(*client) == target)
            QCOMPARE(WindowRig::received(client.get(), 3), QByteArray("one"));
        else
            QVERIFY(WindowRig::quiet(client.get()));
    }
    QCOMPARE(rig.alerts.texts(), QStringList());
}

void TestLayout::initTestCase()
{
    m_rig = std::make_unique<WindowRig>();
    // A fresh profile: the window opens at its default size.
    QCOMPARE(m_rig->w->size(), QSize(742, 558));
    // Opened before any rows are gathered, because textsShowWhole_data lists only controls that
    // are visible at that moment.
    m_rig->c.pnIOSetting->setRolled(false);
}

void TestLayout::cleanupTestCase()
{
    // Destroys the window at the end of the run instead of leaving it to the test object's
    // destructor; widgets must be gone before the QApplication is.
    m_rig.reset();
}

// Switches the shared window's role and returns with its layout settled. It clicks the radio
// button, so whatever hangs on a user's click runs as well, and does nothing when the role is
// already set, which makes it cheap to call for each row.
void TestLayout::setRole(bool server)
{
    if ((server ? m_rig->c.rbServer : m_rig->c.rbClient)->isChecked())
        return;
    (server ? m_rig->c.rbServer : m_rig->c.rbClient)->click();
    // Layouts are redone through posted LayoutRequest events. Without delivering them here, the
    // caller would measure the positions of the previous role.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void TestLayout::textsShowWhole_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QWidget *>("control");
    // Every control with a caption that each role shows.
    for (bool server : {true, false}) {
        // The role comes first, since visibility depends on it. The loop ends in the client role,
        // so the first server row switches back.
        setRole(server);
        const QList<QWidget *> all = m_rig->w->findChildren<QWidget *>();
        for (QWidget *w : all) {
            // The row stores a bare pointer, which stays valid because m_rig outlives the rows.
            // The role in the name keeps apart the two rows of a control that both roles show.
            if (w->isVisible() && needed(w) > 0)
                QTest::addRow("%s: %s", server ? "server" : "client", qPrintable(nameOf(w)))
                    << server << w;
        }
    }
}

void TestLayout::textsShowWhole()
{
    QFETCH(bool, server);
    QFETCH(QWidget *, control);
    setRole(server);
    QVERIFY(control->isVisible());
    QCOMPARE(clipping(control, m_rig->w.get()), QString());
}

void TestLayout::editsLieOverTheirGaps_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("edit");
    QTest::newRow("cycle send") << "cbCycleSend"
                                << "edtCycleTimer";
    QTest::newRow("auto send") << "lbInteval"
                               << "edtTimer";
}

void TestLayout::editsLieOverTheirGaps()
{
    QFETCH(QString, owner);
    QFETCH(QString, edit);
    setRole(true);
    auto *o = m_rig->w->findChild<QWidget *>(owner);
    auto *e = m_rig->w->findChild<QLineEdit *>(edit);
    QVERIFY(o && e);
    QString text;
    int textLeft = 0;
    // A check box's text starts after its indicator, at a place the style decides; a label's
    // starts at its contents edge plus its margin. Both are offsets inside the owner, to which
    // o->x() is added below.
    if (auto *box = qobject_cast<QCheckBox *>(o)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = text = box->text();
        textLeft = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).left();
    } else {
        auto *label = qobject_cast<QLabel *>(o);
        text = label->text();
        textLeft = label->contentsRect().left() + label->margin();
    }
    // The words before and after the spaces stay uncovered.
    const QFontMetrics fm = o->fontMetrics();
    // The run of spaces in the caption is the gap for the edit. In "every      ms" the first
    // section is "every" and the last is "ms".
    const QString before = text.section(QLatin1Char(' '), 0, 0);
    const QString after = text.section(QLatin1Char(' '), -1);
    const int wordsEnd = o->x() + textLeft + fm.horizontalAdvance(before);
    // The last word's left edge is found from the end of the text. With the owner at 10, the text
    // starting 20 px in, 120 px long and ending in a word of 18 px, it is 10 + 20 + 120 - 18 =
    // 132. The edit's x is compared with this directly, so edit and owner must share a parent.
    const int lastWord =
        o->x() + textLeft + fm.horizontalAdvance(text) - fm.horizontalAdvance(after);
    QVERIFY2(e->x() >= wordsEnd, qPrintable(QStringLiteral("%1 covers \"%2\"").arg(edit, before)));
    // QRect::right() is the last pixel the edit covers, so it has to be strictly less: 131 passes
    // against 132.
    QVERIFY2(e->geometry().right() < lastWord,
             qPrintable(QStringLiteral("%1 covers \"%2\"").arg(edit, after)));
    QVERIFY(e->width() >= 30); // room for a four-digit interval
}

void TestLayout::statusBarTextsShowWhole()
{
    // A window of its own, because the connection and the long counts would otherwise change what
    // the shared one shows.
    WindowRig rig;
    QVERIFY2(rig.startPeers(), rig.failure());
    QTcpSocket *server = rig.connectAsClient();
    QVERIFY2(server, rig.failure());
    server->disconnectFromHost();
    // The closing is noticed through the event loop, so the text is waited for. It has to be there
    // before the width check, or a different text would be measured.
    QTRY_COMPARE(rig.c.pnStatus->text(), QString::fromUtf8(kDisconnected));
    QCOMPARE(clipping(rig.c.pnStatus, rig.w.get()), QString());

    // A count of a long session widens its field instead of being cut.
    rig.c.lbRX->setText(QStringLiteral("1234567890"));
    rig.c.lbUDPTX->setText(QStringLiteral("9876543210"));
    // Setting a text only asks for a new layout, which happens later in the event loop; the width
    // is therefore polled until it has caught up with the size hint.
    for (QWidget *count :
         {static_cast<QWidget *>(rig.c.lbRX), static_cast<QWidget *>(rig.c.lbUDPTX)})
        QTRY_VERIFY2(count->width() >= count->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 has %2 of %3 px")
                                    .arg(count->objectName())
                                    .arg(count->width())
                                    .arg(count->sizeHint().width())));
    // The widened counts must not take their room from the captions, so these are checked again
    // for being cut or overlapped.
    for (QWidget *caption :
         {static_cast<QWidget *>(rig.c.lbTCPRX), static_cast<QWidget *>(rig.c.lbUDPT)})
        QCOMPARE(clipping(caption, rig.w.get()), QString());
}

LARKSPAN_WIDGET_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
