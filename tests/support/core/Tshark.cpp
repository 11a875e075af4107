#include "support/core/Tshark.h"

#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString Tshark::program()
{
#ifdef Q_OS_WIN
    // Wine maps the Linux root to Z: and starts a Linux program as it starts its own.
    const QString wine = QStringLiteral("Z:/usr/bin/tshark");
    return QFileInfo::exists(wine) ? wine : QString();
#else
    return QStandardPaths::findExecutable(QStringLiteral("tshark"));
#endif
}

QString Tshark::file(const QString &path)
{
#ifdef Q_OS_WIN
    // Wine's own call for the Linux name of a Windows path.
    using ToUnix = char *(CDECL *)(const wchar_t *);
    const auto toUnix = reinterpret_cast<ToUnix>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!toUnix)
        return path;
    const QString native =
        QFileInfo(path).absoluteFilePath().replace(QLatin1Char('/'), QLatin1Char('\\'));
    char *unix = toUnix(reinterpret_cast<const wchar_t *>(native.utf16()));
    if (!unix)
        return path;
    const QString linux = QString::fromLocal8Bit(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return linux;
#else
    return path;
#endif
}
