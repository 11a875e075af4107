/*
 * Keeps each copy's settings as groups of named values under a key made from the copy's number,
 * beside one counter that belongs to no single copy. The constructor builds a table per group, in
 * which the default of a value also fixes the type it is stored as. Loading and saving walk these
 * tables: a load shows the host each value as it is read, a save asks the host for the current
 * ones. List entries can be saved only once a load has read the whole list group.
 */
#include "settings/SettingsStore.h"

#include "platform/SettingsKey.h"

#include <QDateTime>

namespace {

const QString kCounter = QStringLiteral("Counter");
const QString kRun = QStringLiteral("Run");
const QString kWin = QStringLiteral("/Win");
const QString kBinding = QStringLiteral("/Binding");
const QString kDatalist = QStringLiteral("/Datalist");
const QString kIO = QStringLiteral("/IO");

const char *const kDefaultEntries[] = {"Korvex科技", "Korvex Tech", "Larkspan V3.1",
                                       "4B 6F 72 76 65 78"};

using Value = SettingsValue;

// The last argument only selects the type to read; its value is ignored. A failed read gives
// nullopt instead of the default, so load can stop there.
std::optional<Value> readValue(const SettingsKey &key, const QString &name, const Value &like)
{
    if (std::holds_alternative<qint32>(like)) {
        if (const auto v = key.readInteger(name))
            return Value(*v);
    } else if (std::holds_alternative<bool>(like)) {
        if (const auto v = key.readBool(name))
            return Value(*v);
    } else if (const auto v = key.readText(name)) {
        return Value(*v);
    }
    return std::nullopt;
}

void writeValue(SettingsKey &key, const QString &name, const Value &value)
{
    if (const auto *n = std::get_if<qint32>(&value))
        key.writeInteger(name, *n);
    else if (const auto *b = std::get_if<bool>(&value))
        key.writeBool(name, *b);
    else
        key.writeText(name, std::get<QString>(value));
}

} // namespace

SettingsStore::SettingsStore(SettingsValues &values) : m_values(values)
{
    // The names are the stored names, letter for letter. Respelling one, or adding a row, makes
    // load fail for copies whose settings were saved without it.
    m_win = {{"WinWidth", qint32(742)},
             {"WinHeigh", qint32(558)},
             {"ReceiveUDPTop", qint32(112)},
             {"BottomTop", qint32(348)}};
    m_role = {{"ServerChecked", true}, {"ClientChecked", false}};
    m_binding = {
        {"TCPRemoteIP", QStringLiteral("192.168.0.1")},
        {"TCPPort", QStringLiteral("10000")},
        {"UDPPort", QStringLiteral("10000")},
        {"UDPRemoteIP", QStringLiteral("192.168.0.1")},
        {"UDPRemotePort", QStringLiteral("10001")},
    };
    for (int k = 1; k <= kListEntries; ++k) {
        const QString text = k <= 4 ? QString::fromUtf8(kDefaultEntries[k - 1]) : QString();
        m_list.push_back({QStringLiteral("edt%1").arg(k), text});
    }
    // The flags follow all the texts, so entry k has its text at index k - 1 and its flag at
    // kListEntries + k - 1; SaveSendListEntry relies on this layout. Only entry 4 starts ticked,
    // since its sample text is written as hex bytes.
    for (int k = 1; k <= kListEntries; ++k)
        m_list.push_back({QStringLiteral("cb%1").arg(k), k == 4});
    m_io = {
        {"SendOption", qint32(0)}, {"ClientIO0", false},      {"ClientIO1", false},
        {"InboundUDP", qint32(0)}, {"InboundTCP", qint32(0)}, {"AutoClear", false},
        {"HexDisplay", false},
    };
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::copyKey(int copy)
{
    return QString::number(copy);
}

void SettingsStore::write(SettingsKey &key, const Fields &fields, bool fallbacks) const
{
    for (const Field &f : fields) {
        // With fallbacks set, the host is not asked at all, so defaults can be written whatever it
        // currently shows.
        const Value v = fallbacks ? f.fallback : m_values.current(f.name);
        // Written as another type, the value would fail the next load.
        if (v.index() != f.fallback.index())
            qFatal("settings: the value of %s is not of its stored type", qPrintable(f.name));
        writeValue(key, f.name, v);
    }
}

bool SettingsStore::load(const SettingsKey &key, const Fields &fields)
{
    for (const Field &f : fields) {
        const auto v = readValue(key, f.name, f.fallback);
        if (!v)
            return false;
        // Shown at once, not collected first, so a failure further on leaves the earlier values
        // already on display.
        m_values.show(f.name, *v);
    }
    return true;
}

void SettingsStore::WriteDefaultSettings(int copy)
{
    const QString base = copyKey(copy);
    if (SettingsKey key(base + kWin); key.isOpen())
        write(key, m_win, true);
    if (SettingsKey key(base + kBinding); key.isOpen()) {
        write(key, m_role, true);
        write(key, m_binding, true);
    }
    if (SettingsKey key(base + kDatalist); key.isOpen())
        write(key, m_list, true);
    if (SettingsKey key(base + kIO); key.isOpen())
        write(key, m_io, true);
    // Set after the groups, so a first start that ends before this point leaves the copy unmarked,
    // and CopyNumbering writes the defaults again when it next gives out that number.
    if (SettingsKey key(base); key.isOpen())
        key.writeBool(kRun, true);
}

bool SettingsStore::LoadSettings(int copy)
{
    const QString base = copyKey(copy);
    // A group whose key does not open is skipped and does not fail the load; only an open group
    // with an unreadable value does.
    if (SettingsKey key(base + kWin); key.isOpen() && !load(key, m_win))
        return false;
    if (SettingsKey key(base + kBinding); key.isOpen()) {
        if (!load(key, m_role))
            return false;
        // The stored role reads as server until the next bind attempt saves it.
        write(key, m_role, true);
        if (!load(key, m_binding))
            return false;
    }
    if (SettingsKey key(base + kDatalist); key.isOpen()) {
        // Cleared before the values are shown, so a save requested during the load, or after it
        // failed midway, cannot write a half-filled list over the stored one.
        m_listLoaded = false;
        if (!load(key, m_list))
            return false;
        m_listLoaded = true;
    }
    if (SettingsKey key(base + kIO); key.isOpen() && !load(key, m_io))
        return false;
    return true;
}

bool SettingsStore::PeekBindingAndIO(int copy)
{
    const QString base = copyKey(copy);
    if (!HasStoredSettings(copy))
        return false;
    const SettingsKey binding(base + kBinding);
    const SettingsKey io(base + kIO);
    // Here a key that does not open counts as failure, unlike in LoadSettings. The chain stops at
    // the first group that fails, and groups before it stay shown.
    return binding.isOpen() && io.isOpen() && load(binding, m_role) && load(binding, m_binding) &&
           load(io, m_io);
}

bool SettingsStore::HasStoredSettings(int copy)
{
    SettingsKey key(copyKey(copy));
    return key.isOpen() && key.hasValues();
}

std::optional<QByteArray> SettingsStore::TakeSnapshot()
{
    return SettingsKey::readFile();
}

std::optional<QString> SettingsStore::KeepSnapshot(const QByteArray &snapshot)
{
    return SettingsKey::writeBeside(snapshot, QDateTime::currentDateTime());
}

void SettingsStore::SaveWindowSettings(int copy)
{
    if (SettingsKey key(copyKey(copy) + kWin); key.isOpen())
        write(key, m_win, false);
}

void SettingsStore::SaveBindingSettings(int copy)
{
    if (SettingsKey key(copyKey(copy) + kBinding); key.isOpen()) {
        write(key, m_role, false);
        write(key, m_binding, false);
    }
}

void SettingsStore::SaveSendListEntry(int copy, int entry)
{
    if (!m_listLoaded)
        return;
    SettingsKey key(copyKey(copy) + kDatalist);
    if (!key.isOpen())
        return;
    // Entry 3 takes index 2 for its text and index 22 for its flag. Both are written, whichever of
    // them changed.
    write(key, {m_list[size_t(entry - 1)], m_list[size_t(kListEntries + entry - 1)]}, false);
}

void SettingsStore::SaveIOSettings(int copy)
{
    if (SettingsKey key(copyKey(copy) + kIO); key.isOpen())
        write(key, m_io, false);
}

std::optional<qint32> SettingsStore::ReadCopyCounter()
{
    SettingsKey key(QString{});
    return key.readInteger(kCounter);
}

// Takes the value the caller has read instead of reading again, so the stored counter and the
// number CopyNumbering returns come from the same reading.
void SettingsStore::IncrementCopyCounter(qint32 counter)
{
    SettingsKey key(QString{});
    if (key.isOpen())
        key.writeInteger(kCounter, counter + 1);
}

void SettingsStore::ResetCopyCounter()
{
    SettingsKey key(QString{});
    if (key.isOpen())
        key.writeInteger(kCounter, 0);
}

void SettingsStore::DecrementCopyCounter()
{
    const auto counter = ReadCopyCounter();
    SettingsKey key(QString{});
    // A missing or zero counter is left alone; 3 becomes 2.
    if (key.isOpen() && counter && *counter > 0)
        key.writeInteger(kCounter, *counter - 1);
}

bool SettingsStore::IsCopyInitialized(int copy)
{
    SettingsKey key(copyKey(copy));
    if (!key.isOpen())
        return false;
    // A missing run mark counts as not initialized.
    return key.readBool(kRun).value_or(false);
}
