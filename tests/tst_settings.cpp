// Loading and saving the per-copy settings, on a real settings file.
#include "controls/CheckGroup.h"
#include "controls/RadioGroup.h"
#include "platform/SettingsKey.h"
#include "settings/SettingsStore.h"
#include "support/TestEnv.h"
#include "support/TestMain.h"
#include "ui/WindowGeometry.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QWindow>

// Starts the real main window on a settings file and compares what its controls show with what the
// file holds. The usual path is prepare(), which lets a first window write the defaults of copy 0
// and then edits the stored values, followed by a second startWindow() that loads them. A
// StoredSettings opened afterwards reads back what the load or a save left behind. A test creates
// its TestEnv before it touches the settings, and RecordingAlerts collects the messages that a
// start raises. The tests separate values that reset everything, values that are clamped or left
// empty, and the moments at which edits are saved.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void freshProfileWritesAndLoadsDefaults();
    void damagedValueResetsEveryGroup_data();
    void damagedValueResetsEveryGroup();
    void unreadableSettingsAreKeptBeforeTheDefaults_data();
    void unreadableSettingsAreKeptBeforeTheDefaults();
    void missingTextOnlyEmptiesItsControl();
    void itemIndexIsClamped_data();
    void itemIndexIsClamped();
    void roleFlags_data();
    void roleFlags();
    void storedClientRoleReadsServerAfterLoad();
    void closeSavesIOAndWindowOnly();
    void entriesSaveOnlyAfterTheListLoaded();
    void editedEntryClearsHexFlagAndSaves();

private:
    // Writes the defaults of copy 0, then lets `change` edit the file.
    template <typename F> void prepare(F change);
};

template <typename F> void TestSettings::prepare(F change)
{
    {
        RecordingAlerts alerts;
        auto w = startWindow(alerts); // the first start writes the defaults
        // Closing saves the window and IO values, so it has to happen before `change` runs. A
        // window still open during the edit would later write its own values over the edited ones.
        w->close();
    }
    StoredSettings file;
    change(file);
    // Writes the edits out now, so that the next window, and a test that reads the raw file, find
    // them.
    file.sync();
}

void TestSettings::freshProfileWritesAndLoadsDefaults()
{
    TestEnv env;
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    const MainControls &c = w->controls();

    // The stored names checked below begin with "0/", which holds only for copy 0.
    QCOMPARE(w->copyNumber(), 0);
    QCOMPARE(w->width(), 742);
    QCOMPARE(w->height(), 558);
    QCOMPARE(c.edt[0]->text(), QStringLiteral("Korvex科技"));
    QCOMPARE(c.edt[1]->text(), QStringLiteral("Korvex Tech"));
    QCOMPARE(c.edt[2]->text(), QStringLiteral("Larkspan V3.1"));
    QCOMPARE(c.edt[3]->text(), QStringLiteral("4B 6F 72 76 65 78"));
    QCOMPARE(c.edt[4]->text(), QString());
    // Controls count from 0 but stored names count from 1: the flag at index 3 is
    // "0/Datalist/cb4". The fourth text is the one default written as hex, so it alone starts
    // flagged.
    for (int i = 0; i < MainControls::kEntries; ++i)
        QCOMPARE(c.cb[i]->isChecked(), i == 3);
    QCOMPARE(c.edtRemoteIP->text(), QStringLiteral("192.168.0.1"));
    QCOMPARE(c.edtUDPRemotePort->text(), QStringLiteral("10001"));
    QVERIFY(c.rbServer->isChecked());
    QCOMPARE(c.rgSendOption->itemIndex(), 0);
    QVERIFY(alerts.messages.isEmpty());

    // Read while the window is still open, so these values come from the start itself and not from
    // the save at closing.
    StoredSettings file;
    QCOMPARE(file.value("Counter").toInt(), 0);
    QCOMPARE(file.value("0/Run").toInt(), 1);
    QCOMPARE(file.value("0/Win/WinWidth").toInt(), 742);
    QCOMPARE(file.value("0/Datalist/cb4").toInt(), 1);
    QCOMPARE(file.value("0/Datalist/edt1").toString(), QStringLiteral("Korvex科技"));
}

void TestSettings::damagedValueResetsEveryGroup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value"); // invalid: remove the value
    QTest::newRow("cb7 missing") << "0/Datalist/cb7" << QVariant();
    QTest::newRow("WinWidth missing") << "0/Win/WinWidth" << QVariant();
    // This one fails late: the window, binding and list values have been read by then, so the
    // reset must replace values that were already accepted.
    QTest::newRow("SendOption is text") << "0/IO/SendOption" << QVariant("two");
    // 4294967296 is 2^32, one more than 32 bits can hold. It consists of digits only, yet it
    // counts as damaged like a text does.
    QTest::newRow("HexDisplay beyond 32 bits") << "0/IO/HexDisplay" << QVariant("4294967296");
}

void TestSettings::damagedValueResetsEveryGroup()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    TestEnv env;
    // Three valid values that differ from the defaults, in three groups. They must disappear
    // although only `key` is damaged: with WinWidth removed, the port must still go from 2345 back
    // to 10000.
    prepare([&](QSettings &f) {
        f.setValue("0/Binding/TCPPort", "2345");
        f.setValue("0/Datalist/edt9", "kept?");
        f.setValue("0/IO/InboundTCP", 2);
        if (value.isValid())
            f.setValue(key, value);
        else
            f.remove(key);
    });

    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    const MainControls &c = w->controls();
    QCOMPARE(c.edtPort->text(), QStringLiteral("10000"));
    QCOMPARE(c.edt[8]->text(), QString());
    QCOMPARE(c.rgInboundTCP->itemIndex(), 0);
    QCOMPARE(w->width(), 742);
    QCOMPARE(alerts.messages.size(), 1); // the copy kept of what was stored
    // Checks that the reset reached the file too; otherwise the next start would load 2345 again.
    StoredSettings file;
    QCOMPARE(file.value("0/Binding/TCPPort").toString(), QStringLiteral("10000"));
}

namespace {

// The copies kept of the settings: files beside the settings file, or on Windows the
// exports of the registry key.
QStringList besideSettings(const TestEnv &env)
{
#ifdef Q_OS_WIN
    Q_UNUSED(env);
    return QDir(SettingsKey::keptCopyFolder())
        .entryList({QLatin1String(SettingsKey::application()) + QStringLiteral(".*.reg")},
                   QDir::Files);
#else
    const QFileInfo settings(env.configFile());
    // Hidden files are listed too, because a copy whose name starts with a dot would otherwise go
    // unnoticed. Whatever remains besides the settings file counts as a kept copy.
    QStringList files = settings.dir().entryList(QDir::Files | QDir::Hidden);
    files.removeAll(settings.fileName());
    return files;
#endif
}

#ifdef Q_OS_WIN
// The values of a registry export by their settings paths ("0/Win/WinWidth"), each as
// the export writes it ("dword:000002e6", "\"text\"").
QMap<QString, QString> exportedValues(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // FF FE is the byte order mark of little-endian UTF-16. Without it the result is an empty map,
    // so the caller's comparisons fail instead of working on misread text.
    if (!bytes.startsWith("\xff\xfe"))
        return {};
    // Skips the two mark bytes and counts two bytes per character: a file of 102 bytes gives 50
    // characters.
    const QString text(reinterpret_cast<const QChar *>(bytes.constData() + 2),
                       (bytes.size() - 2) / 2);
    const QString root = QStringLiteral("[HKEY_CURRENT_USER\\Software\\%1\\%2")
                             .arg(QLatin1String(SettingsKey::organization()),
                                  QLatin1String(SettingsKey::application()));
    QMap<QString, QString> values;
    QString key;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(root) && line.endsWith(QLatin1Char(']'))) {
            // Turns a key header into a path prefix. What follows the root in "...\0\Win]" is
            // "\0\Win", which becomes "/0/Win" and then "0/Win/". The root key itself leaves an
            // empty prefix.
            key = line.mid(root.size(), line.size() - root.size() - 1);
            key.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (key.startsWith(QLatin1Char('/')))
                key = key.mid(1) + QLatin1Char('/');
        } else if (const qsizetype eq = line.indexOf(QStringLiteral("\"="));
                   line.startsWith(QLatin1Char('"')) && eq > 0) {
            // In "WinWidth"=dword:000002e6 the closing quote is at index 9, so the name is the 8
            // characters from index 1 and the value starts at index 11. With the prefix, the entry
            // is "0/Win/WinWidth".
            values.insert(key + line.mid(1, eq - 1), line.mid(eq + 2));
        }
    }
    return values;
}

// Builds the text an export has for a value: the integer 1 becomes dword:00000001, other values go
// between quotes. Nothing is escaped, so it suits only texts without quotes or backslashes, such
// as those stored below.
QString exported(const QVariant &value)
{
    if (value.typeId() == QMetaType::Int)
        return QStringLiteral("dword:%1").arg(value.toUInt(), 8, 16, QLatin1Char('0'));
    return QLatin1Char('"') + value.toString() + QLatin1Char('"');
}
#endif

// Looks the window up among the top-level widgets because a box can appear while startWindow() is
// still running, before the test holds a pointer to it. A window without a native handle yet
// counts as not exposed.
bool mainWindowExposed()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmMain *>(top))
            return top->windowHandle() && top->windowHandle()->isExposed();
    return false;
}

} // namespace

void TestSettings::unreadableSettingsAreKeptBeforeTheDefaults_data()
{
    QTest::addColumn<QString>("key"); // empty: a first start, nothing stored
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("kept");
    QTest::newRow("width not a number") << "0/Win/WinWidth" << QVariant("abc") << true;
    // Read after the role, which the load rewrites as server.
    QTest::newRow("send option not a number") << "0/IO/SendOption" << QVariant("two") << true;
    // 99999 can be read as a number, so it is clamped and not treated as damage: no copy, no
    // message, and the other values stay.
    QTest::newRow("width out of range") << "0/Win/WinWidth" << QVariant(99999) << false;
    QTest::newRow("first start") << QString() << QVariant() << false;
}

void TestSettings::unreadableSettingsAreKeptBeforeTheDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, kept);
    TestEnv env;
    const bool firstStart = key.isEmpty();
    const auto entry = [](int k) { return QStringLiteral("entry %1").arg(k); };
    if (!firstStart)
        prepare([&](QSettings &f) {
            // Gives all twenty entries a text of their own, so that a copy lacking part of the
            // list, or holding defaults, is noticed.
            for (int k = 1; k <= MainControls::kEntries; ++k)
                f.setValue(QStringLiteral("0/Datalist/edt%1").arg(k), entry(k));
            f.setValue("0/Binding/TCPPort", "2345");
            // A load rewrites the stored role as server. Finding the client role in the copy
            // therefore shows that it was taken before that rewrite.
            f.setValue("0/Binding/ServerChecked", 0);
            f.setValue("0/Binding/ClientChecked", 1);
            f.setValue(key, value);
        });
    QByteArray asPrepared;
#ifndef Q_OS_WIN
    // Adds a comment line to the raw file. QSettings drops such lines when it rewrites a file, so
    // finding the same bytes in the copy proves that the file was copied and not written anew from
    // its values.
    if (QFile file(env.configFile()); !firstStart && file.open(QIODevice::ReadWrite)) {
        file.seek(file.size());
        file.write("; a note of the user's, which the settings library would drop\n");
        file.seek(0);
        asPrepared = file.readAll();
    }
#endif

    RecordingAlerts alerts;
    QList<bool> exposedAtBox;
    // Samples the window's state at the moment the box appears; after startWindow() returns, the
    // order of the two could no longer be told.
    alerts.onBox = [&] { exposedAtBox << mainWindowExposed(); };
    auto w = startWindow(alerts);
    const MainControls &c = w->controls();
    const QStringList beside = besideSettings(env);

    // For these rows the start must be silent and leave no copy, whether the stored values were
    // usable or there were none.
    if (!kept) {
        QVERIFY2(alerts.messages.isEmpty(), qPrintable(alerts.texts().join(" | ")));
        QVERIFY2(beside.isEmpty(), qPrintable(beside.join(" | ")));
        if (!firstStart) { // loaded as stored, the size clamped
            QCOMPARE(c.edt[19]->text(), entry(20));
            QVERIFY(w->width() < 99999);
        }
        return;
    }

    QCOMPARE(beside.size(), 1);
    // Outside Windows the name was found in the settings file's own folder, so opening it through
    // keptCopyFolder() also requires the two folders to be the same.
    const QString copy = QDir(SettingsKey::keptCopyFolder()).filePath(beside[0]);
#ifdef Q_OS_WIN
    // An export of the whole key as it was.
    const QMap<QString, QString> stored = exportedValues(copy);
    for (int k = 1; k <= MainControls::kEntries; ++k)
        QCOMPARE(stored.value(QStringLiteral("0/Datalist/edt%1").arg(k)), exported(entry(k)));
    QCOMPARE(stored.value("0/Binding/TCPPort"), exported(QStringLiteral("2345")));
    QCOMPARE(stored.value("0/Binding/ClientChecked"), exported(1));
    QCOMPARE(stored.value(key), exported(value));
#else
    // The whole file as it was, beside it, under a name the settings never read.
    QFile copyFile(copy);
    QVERIFY(copyFile.open(QIODevice::ReadOnly));
    QCOMPARE(copyFile.readAll(), asPrepared);
    QSettings stored(copy, QSettings::IniFormat);
    for (int k = 1; k <= MainControls::kEntries; ++k)
        QCOMPARE(stored.value(QStringLiteral("0/Datalist/edt%1").arg(k)).toString(), entry(k));
    QCOMPARE(stored.value("0/Binding/TCPPort").toString(), QStringLiteral("2345"));
    QCOMPARE(stored.value("0/Binding/ClientChecked").toInt(), 1);
    QCOMPARE(stored.value(key), value);
#endif

    // Told once, with the copy's path, once the window is on the screen.
    QCOMPARE(alerts.messages.size(), 1);
    QCOMPARE(alerts.messages[0].kind, QStringLiteral("information"));
    QCOMPARE(alerts.messages[0].text,
             QStringLiteral("设置中有无法读取的值，已改用默认设置。原来的设置已保存为：\r") +
                 QDir::toNativeSeparators(copy));
    // One element says that there was a single box, and its value that the window was already
    // exposed then.
    QCOMPARE(exposedAtBox, QList<bool>{true});

    // The defaults are loaded and stored.
    QCOMPARE(c.edt[0]->text(), QStringLiteral("Korvex科技"));
    // The last entry was stored as "entry 20", while its default is empty. An empty control shows
    // that the reset reached the end of the list.
    QCOMPARE(c.edt[19]->text(), QString());
    QCOMPARE(c.edtPort->text(), QStringLiteral("10000"));
    QCOMPARE(w->width(), 742);
    StoredSettings file;
    QCOMPARE(file.value("0/Datalist/edt20").toString(), QString());
    QCOMPARE(file.value("0/Win/WinWidth").toInt(), 742);

    // The next start loads the defaults without a word.
    w.reset();
    RecordingAlerts again;
    auto next = startWindow(again);
    QVERIFY(again.messages.isEmpty());
    // Still one copy: the second start found readable defaults and had nothing to keep.
    QCOMPARE(besideSettings(env).size(), 1);
}

void TestSettings::missingTextOnlyEmptiesItsControl()
{
    TestEnv env;
    // The two values set here differ from the defaults and serve as witnesses. If a missing text
    // caused a reset, entry 8 would be empty and the port 10000.
    prepare([](QSettings &f) {
        f.setValue("0/Datalist/edt8", "stays");
        f.setValue("0/Binding/TCPPort", "2345");
        f.remove("0/Datalist/edt7");
        f.remove("0/Binding/UDPRemoteIP");
    });
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    const MainControls &c = w->controls();
    QCOMPARE(c.edt[6]->text(), QString());
    QCOMPARE(c.edtUDPRemoteIP->text(), QString()); // not the design-time 127.0.0.1
    QCOMPARE(c.edt[7]->text(), QStringLiteral("stays"));
    QCOMPARE(c.edtPort->text(), QStringLiteral("2345"));
}

void TestSettings::itemIndexIsClamped_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    // The last item has index 2, so 7 becomes 2. Negative numbers become -1, the index for no
    // selection. Neither case counts as damage.
    QTest::newRow("7 is the last item") << 7 << 2;
    QTest::newRow("-3 selects none") << -3 << -1;
    QTest::newRow("1 as stored") << 1 << 1;
}

void TestSettings::itemIndexIsClamped()
{
    QFETCH(int, stored);
    QFETCH(int, shown);
    TestEnv env;
    prepare([&](QSettings &f) {
        f.setValue("0/IO/SendOption", stored);
        f.setValue("0/IO/InboundUDP", stored);
    });
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    QCOMPARE(w->controls().rgSendOption->itemIndex(), shown);
    QCOMPARE(w->controls().rgInboundUDP->itemIndex(), shown);
}

void TestSettings::roleFlags_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("client");
    QTest::addColumn<bool>("serverSet");
    QTest::addColumn<bool>("clientSet");
    QTest::newRow("server") << 1 << 0 << true << false;
    QTest::newRow("client") << 0 << 1 << false << true;
    // The two buttons cannot both be checked, and the client flag, which is read after the server
    // flag, decides.
    QTest::newRow("both: client wins") << 1 << 1 << false << true;
    // Two zeros are valid and leave both buttons unchecked; the load does not fall back to the
    // server default.
    QTest::newRow("neither") << 0 << 0 << false << false;
}

void TestSettings::roleFlags()
{
    QFETCH(int, server);
    QFETCH(int, client);
    QFETCH(bool, serverSet);
    QFETCH(bool, clientSet);
    TestEnv env;
    prepare([&](QSettings &f) {
        f.setValue("0/Binding/ServerChecked", server);
        f.setValue("0/Binding/ClientChecked", client);
    });
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    const MainControls &c = w->controls();
    QCOMPARE(c.rbServer->isChecked(), serverSet);
    QCOMPARE(c.rbClient->isChecked(), clientSet);
    // isHidden() reports a panel's own hidden state, whereas isVisible() would also depend on its
    // parents being shown.
    if (clientSet) { // the client role's layout
        QVERIFY(!c.pnClientIO->isHidden());
        QVERIFY(c.pnServerIO->isHidden());
        QVERIFY(c.pnConnectionList->isHidden());
        QVERIFY(c.edtRemoteIP->isEnabled());
    }
}

void TestSettings::storedClientRoleReadsServerAfterLoad()
{
    TestEnv env;
    prepare([](QSettings &f) {
        f.setValue("0/Binding/ServerChecked", 0);
        f.setValue("0/Binding/ClientChecked", 1);
    });
    {
        RecordingAlerts alerts;
        auto w = startWindow(alerts);
        QVERIFY(w->controls().rbClient->isChecked());
        // The window shows the client role while the file already says server. As the window is
        // still open, the rewrite belongs to the load and not to closing.
        StoredSettings file;
        QCOMPARE(file.value("0/Binding/ServerChecked").toInt(), 1);
        QCOMPARE(file.value("0/Binding/ClientChecked").toInt(), 0);
        w->close(); // no bind attempt in between
    }
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    QVERIFY(w->controls().rbServer->isChecked());
}

void TestSettings::closeSavesIOAndWindowOnly()
{
    TestEnv env;
    {
        RecordingAlerts alerts;
        auto w = startWindow(alerts);
        const MainControls &c = w->controls();
        // Changes three IO values, two binding values and the window size without saving anything
        // explicitly. Closing must store the first three and the size and leave the binding values
        // as they were.
        c.rgSendOption->setItemIndex(2);
        c.cgClientIO->setChecked(1, true);
        c.cbAutoClear->setChecked(true);
        c.edtUDPRemoteIP->setText("10.1.2.3");
        c.edtPort->setText("4321");
        w->resize(800, 600);
        w->close();
    }
    StoredSettings file;
    QCOMPARE(file.value("0/IO/SendOption").toInt(), 2);
    // The number in this name is the index of the check box itself, counted from 0, unlike the
    // list entries, whose names count from 1.
    QCOMPARE(file.value("0/IO/ClientIO1").toInt(), 1);
    QCOMPARE(file.value("0/IO/AutoClear").toInt(), 1);
    QCOMPARE(file.value("0/Win/WinWidth").toInt(), 800);
    QCOMPARE(file.value("0/Win/WinHeigh").toInt(), 600);
    QCOMPARE(file.value("0/Binding/UDPRemoteIP").toString(), QStringLiteral("192.168.0.1"));
    QCOMPARE(file.value("0/Binding/TCPPort").toString(), QStringLiteral("10000"));

    // The saved geometry comes back, panel tops included.
    const int udpTop = file.value("0/Win/ReceiveUDPTop").toInt();
    const int bottomTop = file.value("0/Win/BottomTop").toInt();
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    QCOMPARE(w->size(), QSize(800, 600));
    // QTRY_COMPARE keeps processing events until the values match or time runs out, so the panels
    // may reach their places after startWindow() has returned.
    QTRY_COMPARE(w->geometryStore().bottomTop(), bottomTop);
    QTRY_COMPARE(w->geometryStore().receiveUDPTop(), udpTop);
    QCOMPARE(w->controls().rgSendOption->itemIndex(), 2);
}

void TestSettings::entriesSaveOnlyAfterTheListLoaded()
{
    TestEnv env;
    RecordingAlerts alerts;
    // Constructed directly, because startWindow() would show the window and so load the settings
    // before the first edit.
    TfrmMain w(&alerts); // not shown: nothing loaded yet
    w.controls().edt[6]->setText("early");
    // Until the load, a control does not hold its stored text, and saving it would overwrite the
    // entry. The file is opened anew here to see its present state.
    QVERIFY(!StoredSettings().contains("0/Datalist/edt7"));

    w.show();
    // Showing the window starts the load. Waiting for exposure makes sure that the edit below
    // comes after it.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.controls().edt[6]->setText("late");
    StoredSettings file;
    QCOMPARE(file.value("0/Datalist/edt7").toString(), QStringLiteral("late"));
    QCOMPARE(file.value("0/Datalist/cb7").toInt(), 0);
}

void TestSettings::editedEntryClearsHexFlagAndSaves()
{
    TestEnv env;
    RecordingAlerts alerts;
    auto w = startWindow(alerts);
    const MainControls &c = w->controls();
    QVERIFY(c.cb[3]->isChecked());
    // Appends a seventh byte to the six of the default text, so it can still be read as hex and
    // the flag stays.
    QTest::keyClicks(c.edt[3], " 4B");
    QVERIFY(c.cb[3]->isChecked()); // still hex text
    // G is not a hex digit, so the whole text stops being hex and the flag must go.
    QTest::keyClicks(c.edt[3], "G");
    QVERIFY(!c.cb[3]->isChecked());
    // The window is still open, so the text and the cleared flag were saved by the edit itself.
    StoredSettings file;
    QCOMPARE(file.value("0/Datalist/edt4").toString(), QStringLiteral("4B 6F 72 76 65 78 4BG"));
    QCOMPARE(file.value("0/Datalist/cb4").toInt(), 0);

    c.cb[0]->click(); // a flag the user sets on a text that is not hex is kept
    QVERIFY(c.cb[0]->isChecked());
    // The click alone saves the flag; neither closing nor a text edit is needed.
    QCOMPARE(StoredSettings().value("0/Datalist/cb1").toInt(), 1);
}

LARKSPAN_WIDGET_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
