/*
 * Reads and writes typed values in the user's native settings store, and makes dated copies of
 * that whole store. An instance works through its own QSettings, narrowed to one group, and the
 * typed readers turn whatever type the store returns into a value or nullopt. The static functions
 * go round that instance: readFile() takes the bytes from the registry or the store's file, and
 * writeBeside() puts bytes such as these into a new file. Values written through an instance that
 * is still alive may not be in the store's file yet, so a copy should be read after it is
 * destroyed.
 */
#include "platform/SettingsKey.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>

#ifdef Q_OS_WIN
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <vector>
#include <windows.h>
#endif

const char *SettingsKey::organization()
{
    return "Korvex";
}

const char *SettingsKey::application()
{
    return "Larkspan V3.0 CN";
}

// An empty path opens no group, so names then count from the root of the store.
SettingsKey::SettingsKey(const QString &path)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, organization(), application())
{
    if (!path.isEmpty())
        m_settings.beginGroup(path);
}

bool SettingsKey::isOpen() const
{
    return m_settings.status() == QSettings::NoError;
}

bool SettingsKey::hasValues() const
{
    // allKeys() also lists values in nested groups, so a key with nothing but filled subkeys
    // counts as having values.
    return !m_settings.allKeys().isEmpty();
}

namespace {

#ifdef Q_OS_WIN
// The key below HKEY_CURRENT_USER, as QSettings names it.
QString keyPath()
{
    return QStringLiteral("Software\\%1\\%2")
        .arg(QLatin1String(SettingsKey::organization()), QLatin1String(SettingsKey::application()));
}

QString quoted(const QString &text)
{
    QString out = text;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for each quote would be doubled too. C:\a"b becomes "C:\\a\"b".
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString hexBytes(const BYTE *data, DWORD size)
{
    QStringList bytes;
    // Two digits per byte with commas between: the bytes 1 and 171 give 01,ab. No bytes give an
    // empty text.
    for (DWORD i = 0; i < size; ++i)
        bytes << QStringLiteral("%1").arg(data[i], 2, 16, QLatin1Char('0'));
    return bytes.join(QLatin1Char(','));
}

// One value as a line of a .reg file.
QString valueLine(const QString &name, DWORD type, const BYTE *data, DWORD size)
{
    // The unnamed default value of a key is written as a bare @, without quotes.
    const QString left = (name.isEmpty() ? QStringLiteral("@") : quoted(name)) + QLatin1Char('=');
    // The size is checked as well as the type, because the registry does not force them to agree.
    // The number 10 gives dword:0000000a; a REG_DWORD of another size falls through to the hex
    // form at the end.
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD n;
        memcpy(&n, data, sizeof n);
        return left + QStringLiteral("dword:%1").arg(n, 8, 16, QLatin1Char('0'));
    }
    // Registry text is UTF-16, so an odd size can't be whole characters and is kept as bytes. One
    // closing NUL is dropped if present, since stored text need not have one.
    if (type == REG_SZ && size % 2 == 0) {
        QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
        if (text.endsWith(QChar(0)))
            text.chop(1);
        // A line break or NUL inside would end the quoted form: those keep their bytes.
        if (!text.contains(QChar(0)) && !text.contains(QLatin1Char('\r')) &&
            !text.contains(QLatin1Char('\n')))
            return left + quoted(text);
    }
    if (type == REG_BINARY)
        return left + QStringLiteral("hex:") + hexBytes(data, size);
    // The type number goes in as hexadecimal, so an import restores the same type: REG_EXPAND_SZ,
    // which is 2, gives hex(2):, and a REG_SZ holding a line break gives hex(1):.
    return left + QStringLiteral("hex(%1):").arg(type, 0, 16) + hexBytes(data, size);
}

// The key and every key below it, in the form Windows' registry editor exports and
// imports; false when the key cannot be read.
bool exportKey(const QString &path, QString &out)
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, largestData = 0;
    bool ok =
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                         &longestName, &largestData, nullptr, nullptr) == ERROR_SUCCESS;
    out += QStringLiteral("\r\n[HKEY_CURRENT_USER\\%1]\r\n").arg(path);
    // The longest lengths are reported without the closing NUL, but the enumeration calls need
    // room for it. One buffer serves both value names and subkey names.
    std::vector<wchar_t> name(std::max(longestName, longestSubkey) + 1);
    std::vector<BYTE> data(largestData + 2);
    for (DWORD i = 0; ok && i < values; ++i) {
        // The sizes go in as room and come back as length used, so they are set again for each
        // value. If a value has outgrown the buffers since they were measured, the call fails and
        // so does the whole export.
        DWORD nameSize = DWORD(name.size()), dataSize = DWORD(data.size()), type = 0;
        ok = RegEnumValueW(key, i, name.data(), &nameSize, nullptr, &type, data.data(),
                           &dataSize) == ERROR_SUCCESS;
        if (ok)
            out += valueLine(QString::fromWCharArray(name.data(), nameSize), type, data.data(),
                             dataSize) +
                   QStringLiteral("\r\n");
    }
    // Subkey names are gathered first and visited after the key is closed, so the recursion holds
    // just one key open at a time.
    QStringList below;
    for (DWORD i = 0; ok && i < subkeys; ++i) {
        DWORD nameSize = DWORD(name.size());
        ok = RegEnumKeyExW(key, i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) ==
             ERROR_SUCCESS;
        if (ok)
            below << QString::fromWCharArray(name.data(), nameSize);
    }
    RegCloseKey(key);
    // After a failure no further subkey is exported. The text in out is then incomplete, and
    // readFile() drops it.
    for (const QString &sub : std::as_const(below))
        ok = ok && exportKey(path + QLatin1Char('\\') + sub, out);
    return ok;
}

// Where kept copies go: no file holds the settings, so a folder of the user's own.
QString keptFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QLatin1Char('/') + QLatin1String(SettingsKey::organization());
}

QString keptStem()
{
    return keptFolder() + QLatin1Char('/') + QLatin1String(SettingsKey::application());
}
#else
QString storeFile()
{
    // This QSettings lives just long enough to say which file the native format uses.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsKey::organization(),
                     SettingsKey::application())
        .fileName();
}

QString keptStem()
{
    return storeFile();
}
#endif

} // namespace

std::optional<QByteArray> SettingsKey::readFile()
{
#ifdef Q_OS_WIN
    // The export a user can look at, or import back by opening it.
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n");
    if (!exportKey(keyPath(), text))
        return std::nullopt;
    text += QStringLiteral("\r\n");
    QByteArray content("\xff\xfe", 2); // UTF-16, little-endian, as the editor writes it
    // The size is counted in UTF-16 units of two bytes each. It has to be given, because plain
    // letters carry zero bytes that would end a C string early.
    content.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return content;
#else
    QFile file(storeFile());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
#endif
}

std::optional<QString> SettingsKey::writeBeside(const QByteArray &content, const QDateTime &at)
{
#ifdef Q_OS_WIN
    if (!QDir().mkpath(keptFolder()))
        return std::nullopt;
    const QString extension = QStringLiteral(".reg");
#else
    // With no store file there is nothing to keep a copy beside. If it exists its folder does too,
    // so none is created here.
    if (!QFileInfo(storeFile()).isFile())
        return std::nullopt;
    // The store reads no other name than its own.
    const QString extension = QStringLiteral(".bak");
#endif
    // "<name>.<date time><extension>"
    const QString stem =
        keptStem() + QLatin1Char('.') + at.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString path = stem + extension;
    // A second copy within the same second gets " (2)" before the extension, the next " (3)",
    // until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral(" (%1)").arg(n) + extension;
    QFile kept(path);
    // NewOnly refuses an existing file, so one that appears after the check above is not
    // overwritten. The flush brings out write errors still hidden by buffering, such as a full
    // disk.
    if (!kept.open(QIODevice::NewOnly) || kept.write(content) != content.size() || !kept.flush())
        return std::nullopt;
    return path;
}

QString SettingsKey::keptCopyFolder()
{
    // Cutting the last name off the stem gives the folder on every platform, the same one
    // writeBeside() writes into.
    return QFileInfo(keptStem()).path();
}

std::optional<qint32> SettingsKey::readInteger(const QString &name) const
{
    const QVariant value = m_settings.value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt: // a registry DWORD above 0x7FFFFFFF reads as unsigned
        // The bits are kept and the sign changes: a DWORD of 0xFFFFFFFF reads as -1.
        return qint32(value.toUInt());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Text-based stores keep numbers as decimal text; nothing else is an integer.
        const QString text = value.toString();
        bool ok = false;
        const qint32 n = text.toInt(&ok, 10);
        // toInt() accepts surrounding spaces, so the trimmed comparison is what turns "12 " away.
        // Text beyond the 32-bit range, such as "4294967295", already fails in toInt().
        if (ok && text.trimmed() == text)
            return n;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> SettingsKey::readBool(const QString &name) const
{
    const auto n = readInteger(name);
    if (!n)
        return std::nullopt;
    return *n != 0;
}

std::optional<QString> SettingsKey::readText(const QString &name) const
{
    const QVariant value = m_settings.value(name);
    // A missing value has to be caught before the switch, where its invalid type would reach the
    // default and give nullopt.
    if (!value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // The text ends at the first NUL, as a stored C string does.
        const QString text = value.toString();
        const qsizetype nul = text.indexOf(QChar(0));
        return nul < 0 ? text : text.left(nul);
    }
    default:
        return std::nullopt;
    }
}

void SettingsKey::writeInteger(const QString &name, qint32 value)
{
    m_settings.setValue(name, value);
}

void SettingsKey::writeBool(const QString &name, bool value)
{
    // Stored as an integer because readBool() reads through readInteger(), which would not accept
    // the text "true".
    writeInteger(name, value ? 1 : 0);
}

void SettingsKey::writeText(const QString &name, const QString &value)
{
    m_settings.setValue(name, value);
}
