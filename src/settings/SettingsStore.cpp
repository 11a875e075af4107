#include "settings/SettingsStore.h"

#include "controls/Assign.h"
#include "controls/CheckGroup.h"
#include "net/OptionItems.h"
#include "controls/RadioGroup.h"
#include "platform/SettingsKey.h"
#include "settings/WindowGeometry.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString kCounter = QStringLiteral("Counter");
const QString kRun = QStringLiteral("Run");
const QString kWin = QStringLiteral("/Win");
const QString kBinding = QStringLiteral("/Binding");
const QString kDatalist = QStringLiteral("/Datalist");
const QString kIO = QStringLiteral("/IO");

const char *const kDefaultEntries[] = {"Korvex科技", "Korvex Tech", "Larkspan V3.1",
                                       "4B 6F 72 76 65 78"};

using Value = SettingsStore::Value;
using Field = SettingsStore::Field;

Field textField(const QString &name, const QString &fallback, QLineEdit *edit)
{
    return {name, fallback, [edit] { return Value(edit->text()); },
            [edit](const Value &v) { Assign::text(edit, std::get<QString>(v)); }};
}

Field checkField(const QString &name, bool fallback, QCheckBox *box)
{
    return {name, fallback, [box] { return Value(box->isChecked()); },
            [box](const Value &v) { Assign::checked(box, std::get<bool>(v)); }};
}

Field radioField(const QString &name, bool fallback, QRadioButton *button)
{
    return {name, fallback, [button] { return Value(button->isChecked()); },
            [button](const Value &v) { Assign::radio(button, std::get<bool>(v)); }};
}

Field itemField(const QString &name, RadioGroup *group)
{
    return {name, qint32(0), [group] { return Value(qint32(group->itemIndex())); },
            [group](const Value &v) { group->setItemIndex(std::get<qint32>(v)); }};
}

Field clientIOField(const QString &name, CheckGroup *group, ClientIO item)
{
    return {name, false, [group, item] { return Value(group->isChecked(item)); },
            [group, item](const Value &v) { group->setChecked(item, std::get<bool>(v)); }};
}

Field geometryField(const QString &name, qint32 fallback, const std::function<int()> &get,
                    const std::function<void(int)> &set)
{
    return {name, fallback, [get] { return Value(qint32(get())); },
            [set](const Value &v) { set(std::get<qint32>(v)); }};
}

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

SettingsStore::SettingsStore(const Controls &c, WindowGeometry &geometry)
{
    WindowGeometry *g = &geometry;
    m_win = {
        geometryField(
            "WinWidth", 742, [g] { return g->width(); }, [g](int v) { g->setWidth(v); }),
        geometryField(
            "WinHeigh", 558, [g] { return g->height(); }, [g](int v) { g->setHeight(v); }),
        geometryField(
            "ReceiveUDPTop", 112, [g] { return g->receiveUDPTop(); },
            [g](int v) { g->setReceiveUDPTop(v); }),
        geometryField(
            "BottomTop", 348, [g] { return g->bottomTop(); }, [g](int v) { g->setBottomTop(v); }),
    };
    m_role = {radioField("ServerChecked", true, c.rbServer),
              radioField("ClientChecked", false, c.rbClient)};
    m_binding = {
        textField("TCPRemoteIP", "192.168.0.1", c.edtRemoteIP),
        textField("TCPPort", "10000", c.edtPort),
        textField("UDPPort", "10000", c.edtUDPPort),
        textField("UDPRemoteIP", "192.168.0.1", c.edtUDPRemoteIP),
        textField("UDPRemotePort", "10001", c.edtUDPRemotePort),
    };
    for (int k = 1; k <= kListEntries; ++k) {
        const QString text = k <= 4 ? QString::fromUtf8(kDefaultEntries[k - 1]) : QString();
        m_list.push_back(textField(QStringLiteral("edt%1").arg(k), text, c.edt[k - 1]));
    }
    for (int k = 1; k <= kListEntries; ++k)
        m_list.push_back(checkField(QStringLiteral("cb%1").arg(k), k == 4, c.cb[k - 1]));
    m_io = {
        itemField("SendOption", c.rgSendOption),
        clientIOField("ClientIO0", c.cgClientIO, ClientIO::NoForwardToTcp),
        clientIOField("ClientIO1", c.cgClientIO, ClientIO::NoForwardToUdp),
        itemField("InboundUDP", c.rgInboundUDP),
        itemField("InboundTCP", c.rgInboundTCP),
        checkField("AutoClear", false, c.cbAutoClear),
        checkField("HexDisplay", false, c.cbHexDisplay),
    };
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::copyKey(int copy)
{
    return QString::number(copy);
}

void SettingsStore::write(SettingsKey &key, const Fields &fields, bool fallbacks)
{
    for (const Field &f : fields)
        writeValue(key, f.name, fallbacks ? f.fallback : f.current());
}

bool SettingsStore::load(const SettingsKey &key, const Fields &fields)
{
    for (const Field &f : fields) {
        const auto v = readValue(key, f.name, f.fallback);
        if (!v)
            return false;
        f.show(*v);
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
    if (SettingsKey key(base); key.isOpen())
        key.writeBool(kRun, true);
}

bool SettingsStore::LoadSettings(int copy)
{
    const QString base = copyKey(copy);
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
        m_listLoaded = false;
        if (!load(key, m_list))
            return false;
        m_listLoaded = true;
    }
    if (SettingsKey key(base + kIO); key.isOpen() && !load(key, m_io))
        return false;
    return true;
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
    if (key.isOpen() && counter && *counter > 0)
        key.writeInteger(kCounter, *counter - 1);
}

bool SettingsStore::IsCopyInitialized(int copy)
{
    SettingsKey key(copyKey(copy));
    if (!key.isOpen())
        return false;
    return key.readBool(kRun).value_or(false);
}
