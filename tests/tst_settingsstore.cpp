// The settings store with no window: plain values by name, a real settings file in
// a folder of the test's own. Pins the file's groups, names, types and order.
#include "platform/SettingsKey.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsValues.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Runs the settings store against a map of plain values and compares both the settings file and
// the sequence of values it shows. storedValues() is the table behind it: the tests derive the
// expected names, types, defaults and reading order from it. PlainValues stands in for the window,
// handing out current values for a save and recording what a load shows. initTestCase() points
// QSettings at a temporary folder before anything is stored, and init() then empties the settings
// ahead of each test row. storeFile() opens the same settings separately, to inspect or damage
// them between two uses of the store.
constexpr int kCopy = 2;

// Every stored value in the order the store reads it, with what a new copy starts with.
struct Stored {
    QString group;
    QString name;
    SettingsValue fallback;
};

// The order matters: a load that fails is expected to have shown exactly the values listed before
// the bad one. A new setting belongs at the place where the store reads it, with the type it is
// shown as.
QList<Stored> storedValues()
{
    const QString win = QStringLiteral("Win"), binding = QStringLiteral("Binding"),
                  list = QStringLiteral("Datalist"), io = QStringLiteral("IO");
    QList<Stored> all = {
        {win, "WinWidth", qint32(742)},
        {win, "WinHeigh", qint32(558)},
        {win, "ReceiveUDPTop", qint32(112)},
        {win, "BottomTop", qint32(348)},
        {binding, "ServerChecked", true},
        {binding, "ClientChecked", false},
        {binding, "TCPRemoteIP", QStringLiteral("192.168.0.1")},
        {binding, "TCPPort", QStringLiteral("10000")},
        {binding, "UDPPort", QStringLiteral("10000")},
        {binding, "UDPRemoteIP", QStringLiteral("192.168.0.1")},
        {binding, "UDPRemotePort", QStringLiteral("10001")},
    };
    const QStringList entries = {QStringLiteral("Korvex科技"), QStringLiteral("Korvex Tech"),
                                 QStringLiteral("Larkspan V3.1"),
                                 QStringLiteral("4B 6F 72 76 65 78")};
    // value() returns an empty text beyond the end of the list, so entries 5 to 20 start empty.
    for (int k = 1; k <= 20; ++k)
        all.append({list, QStringLiteral("edt%1").arg(k), entries.value(k - 1)});
    // The flags follow after all twenty texts, not in pairs with them, so a bad flag is met only
    // when every text has been shown.
    for (int k = 1; k <= 20; ++k)
        all.append({list, QStringLiteral("cb%1").arg(k), k == 4});
    all += QList<Stored>{
        {io, "SendOption", qint32(0)}, {io, "ClientIO0", false},      {io, "ClientIO1", false},
        {io, "InboundUDP", qint32(0)}, {io, "InboundTCP", qint32(0)}, {io, "AutoClear", false},
        {io, "HexDisplay", false},
    };
    return all;
}

// A value unlike the fallback, of the same type; texts with a comma, which the file
// must keep as one text.
SettingsValue otherValue(const Stored &s)
{
    // Adding 2 changes any number in the table: a width of 742 becomes 744, an option of 0 becomes
    // 2.
    if (const auto *n = std::get_if<qint32>(&s.fallback))
        return qint32(*n + 2);
    if (const auto *b = std::get_if<bool>(&s.fallback))
        return !*b;
    return QStringLiteral("%1 值, 二").arg(s.name);
}

// As the file holds it: integers and switches as numbers.
QString fileForm(const SettingsValue &v)
{
    if (const auto *n = std::get_if<qint32>(&v))
        return QString::number(*n);
    if (const auto *b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("1") : QStringLiteral("0");
    return std::get<QString>(v);
}

// The type is part of the text, so a switch shown as a number is noticed: "AutoClear = int 0"
// differs from "AutoClear = bool 0", although the file holds 0 for both.
QString described(const QString &name, const SettingsValue &v)
{
    const char *type = std::holds_alternative<qint32>(v) ? "int"
                       : std::holds_alternative<bool>(v) ? "bool"
                                                         : "text";
    return QStringLiteral("%1 = %2 %3").arg(name, QLatin1String(type), fileForm(v));
}

QString path(const Stored &s)
{
    // Gives names such as "2/Win/WinWidth", with the copy's number as the outermost group.
    return QStringLiteral("%1/%2/%3").arg(kCopy).arg(s.group, s.name);
}

// The file the store keeps, opened as the store opens it.
std::unique_ptr<QSettings> storeFile()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       SettingsKey::organization(), SettingsKey::application());
}

// The host's values by name, and every value shown, in order.
class PlainValues : public SettingsValues {
public:
    // `pick` chooses the starting values: fallbackOf for a host that holds the defaults,
    // otherValue for one that differs from them everywhere.
    explicit PlainValues(const QList<Stored> &values, SettingsValue (*pick)(const Stored &))
    {
        for (const Stored &s : values)
            now.insert(s.name, pick(s));
    }
    SettingsValue current(const QString &name) const override
    {
        // For an unknown name QHash would quietly return a default-constructed value. Aborting
        // exposes a name that the table lacks.
        if (!now.contains(name))
            qFatal("no value named %s", qPrintable(name));
        return now.value(name);
    }
    void show(const QString &name, const SettingsValue &value) override
    {
        shown << described(name, value);
        // A shown value also becomes the current one, as in a control, so a save after a load
        // starts from what was loaded.
        now.insert(name, value);
    }

    QHash<QString, SettingsValue> now;
    QStringList shown;
};

SettingsValue fallbackOf(const Stored &s)
{
    return s.fallback;
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsWrittenAndShownInOrder();
    void saveWritesItsValuesAndLoadsBack_data();
    void saveWritesItsValuesAndLoadsBack();
    void loadStopsAtTheFirstBadValue_data();
    void loadStopsAtTheFirstBadValue();

private:
    // A member, so the folder lasts for all tests and is removed along with the test object.
    QTemporaryDir m_dir;
};

void TestSettingsStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString config = m_dir.filePath("config");
    QVERIFY(QDir().mkpath(config));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    // QSettings reads XDG_CONFIG_HOME once per process; point it here explicitly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
}

// Qt Test calls this before every test function and every data row, so no row depends on what an
// earlier one stored.
void TestSettingsStore::init()
{
    const auto file = storeFile();
    file->clear();
    file->sync();
}

void TestSettingsStore::defaultsWrittenAndShownInOrder()
{
    const QList<Stored> all = storedValues();
    // The host starts with values unlike the defaults. If writing the defaults took the host's
    // values instead, the file would hold a width of 744 and not 742.
    PlainValues values(all, otherValue);
    SettingsStore store(values);
    store.WriteDefaultSettings(kCopy);

    const auto file = storeFile();
    QStringList expected;
    for (const Stored &s : all) {
        QCOMPARE(file->value(path(s)).toString(), fileForm(s.fallback));
        expected << described(s.name, s.fallback);
    }
    QCOMPARE(file->value(QStringLiteral("%1/Run").arg(kCopy)).toString(), QStringLiteral("1"));
    // Nothing stored beyond the known names and the copy's mark.
    QCOMPARE(file->allKeys().size(), all.size() + 1);

    QVERIFY(store.LoadSettings(kCopy));
    QCOMPARE(values.shown, expected);
    QVERIFY(store.ListLoaded());
}

void TestSettingsStore::saveWritesItsValuesAndLoadsBack_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QStringList>("names"); // what the save writes

    // The names come from the table, so a setting added there is also expected from its group's
    // save.
    QStringList win, binding, io;
    for (const Stored &s : storedValues()) {
        if (s.group == "Win")
            win << s.name;
        else if (s.group == "Binding")
            binding << s.name;
        else if (s.group == "IO")
            io << s.name;
    }
    QTest::newRow("window") << "window" << win;
    QTest::newRow("binding") << "binding" << binding;
    QTest::newRow("io") << "io" << io;
    // The number in "entry 7" is cut out again by the test and passed to the store. Saving one
    // entry must write both its text and its flag.
    for (int k = 1; k <= 20; ++k)
        QTest::addRow("entry %d", k)
            << QStringLiteral("entry %1").arg(k)
            << QStringList{QStringLiteral("edt%1").arg(k), QStringLiteral("cb%1").arg(k)};
}

void TestSettingsStore::saveWritesItsValuesAndLoadsBack()
{
    QFETCH(QString, save);
    QFETCH(QStringList, names);
    const QList<Stored> all = storedValues();

    {
        PlainValues values(all, fallbackOf);
        SettingsStore store(values);
        store.WriteDefaultSettings(kCopy);
        QVERIFY(store.LoadSettings(kCopy)); // entries save only once the list has loaded
        // Every value changes, not just those about to be saved, so a save that writes beyond its
        // own group shows up in the file.
        for (const Stored &s : all)
            values.now.insert(s.name, otherValue(s));
        if (save == "window")
            store.SaveWindowSettings(kCopy);
        else if (save == "binding")
            store.SaveBindingSettings(kCopy);
        else if (save == "io")
            store.SaveIOSettings(kCopy);
        else
            store.SaveSendListEntry(kCopy, save.section(' ', 1).toInt());
    }

    QStringList expected;
    {
        const auto file = storeFile();
        for (const Stored &s : all) {
            // Values outside the save must still be the defaults. That includes the role, as the
            // load above rewrote it to 1 and 0, which are its defaults as well.
            const SettingsValue v = names.contains(s.name) ? otherValue(s) : s.fallback;
            QCOMPARE(file->value(path(s)).toString(), fileForm(v));
            expected << described(s.name, v);
        }
    }

    // A new start shows what was saved, every value as its own type.
    PlainValues fresh(all, fallbackOf);
    SettingsStore store(fresh);
    QVERIFY(store.LoadSettings(kCopy));
    // After the binding save the stored role was client, and it is shown that way; the file is set
    // back to server by the same load.
    QCOMPARE(fresh.shown, expected);
    // The stored role reads as server after any load, whatever was saved.
    const auto file = storeFile();
    QCOMPARE(file->value(QStringLiteral("%1/Binding/ServerChecked").arg(kCopy)).toString(),
             QStringLiteral("1"));
    QCOMPARE(file->value(QStringLiteral("%1/Binding/ClientChecked").arg(kCopy)).toString(),
             QStringLiteral("0"));
}

void TestSettingsStore::loadStopsAtTheFirstBadValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("raw"); // invalid: the value is removed
    QTest::addColumn<bool>("stops");

    // Digits followed by other characters are no number. As this is the first value read, nothing
    // at all may be shown.
    QTest::newRow("first value not a number") << "WinWidth" << QVariant("742px") << true;
    QTest::newRow("role missing") << "ClientChecked" << QVariant() << true;
    QTest::newRow("text a list") << "TCPPort" << QVariant(QStringList{"1", "2"}) << true;
    QTest::newRow("text missing reads empty") << "edt5" << QVariant() << false;
    // 2147483648 is one more than the largest signed 32-bit number. A switch is stored as a number
    // and has to fit that range too.
    QTest::newRow("switch out of range")
        << "cb20" << QVariant(QStringLiteral("2147483648")) << true;
    QTest::newRow("number padded") << "SendOption" << QVariant(QStringLiteral(" 1")) << true;
    // Everything before it has been shown by then, yet the load must still report failure.
    QTest::newRow("last value missing") << "HexDisplay" << QVariant() << true;
}

void TestSettingsStore::loadStopsAtTheFirstBadValue()
{
    QFETCH(QString, name);
    QFETCH(QVariant, raw);
    QFETCH(bool, stops);
    const QList<Stored> all = storedValues();

    {
        PlainValues values(all, fallbackOf);
        SettingsStore(values).WriteDefaultSettings(kCopy);
    }
    {
        const auto file = storeFile();
        for (const Stored &s : all) {
            if (s.name != name)
                continue;
            if (raw.isValid())
                file->setValue(path(s), raw);
            else
                file->remove(path(s));
        }
    }

    QStringList expected;
    bool listLoaded = true;
    for (const Stored &s : all) {
        if (s.name == name && stops) {
            // The IO values are read after the list, so a bad SendOption leaves the list loaded,
            // while a bad cb20 stops within it.
            listLoaded = s.group == "IO";
            break;
        }
        // Reached for the named value only if it does not stop the load: the missing text of edt5
        // is shown as an empty text.
        expected << described(s.name, s.name == name ? SettingsValue(QString()) : s.fallback);
    }

    // Starts from values unlike the defaults, so what is shown must have come from the file.
    PlainValues values(all, otherValue);
    SettingsStore store(values);
    QCOMPARE(store.LoadSettings(kCopy), !stops);
    QCOMPARE(values.shown, expected);
    QCOMPARE(store.ListLoaded(), listLoaded);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
