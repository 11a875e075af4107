#include "platform/SettingsKey.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>

const char *SettingsKey::organization()
{
    return "Korvex";
}

const char *SettingsKey::application()
{
    return "Larkspan V3.0 CN";
}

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
    return !m_settings.allKeys().isEmpty();
}

namespace {

QString storeFile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsKey::organization(),
                     SettingsKey::application())
        .fileName();
}

} // namespace

std::optional<QByteArray> SettingsKey::readFile()
{
    QFile file(storeFile());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<QString> SettingsKey::writeBeside(const QByteArray &content, const QDateTime &at)
{
    const QString store = storeFile();
    if (!QFileInfo(store).isFile())
        return std::nullopt;
    // "<file>.<date time>.bak": the store reads no other name than its own.
    const QString stem =
        store + QLatin1Char('.') + at.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    QString path = stem + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral(" (%1).bak").arg(n);
    QFile kept(path);
    if (!kept.open(QIODevice::NewOnly) || kept.write(content) != content.size() || !kept.flush())
        return std::nullopt;
    return path;
}

std::optional<qint32> SettingsKey::readInteger(const QString &name) const
{
    const QVariant value = m_settings.value(name);
    switch (value.typeId()) {
    case QMetaType::Int:
        return value.toInt();
    case QMetaType::UInt: // a registry DWORD above 0x7FFFFFFF reads as unsigned
        return qint32(value.toUInt());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Text-based stores keep numbers as decimal text; nothing else is an integer.
        const QString text = value.toString();
        bool ok = false;
        const qint32 n = text.toInt(&ok, 10);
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
    writeInteger(name, value ? 1 : 0);
}

void SettingsKey::writeText(const QString &name, const QString &value)
{
    m_settings.setValue(name, value);
}
