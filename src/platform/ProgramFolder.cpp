/*
 * Tells whether the running user owns a folder, and whether it lies in or under a root where
 * programs are installed system-wide. The second answer gathers the platform's roots, resolves
 * links in them and in the folder alike, then compares the paths as text. Nothing is cached, so
 * each call looks at the system again.
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QStringList systemFolders()
{
    QStringList folders;
#ifdef Q_OS_WIN
    for (const char *name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"})
        if (const QString folder = qEnvironmentVariable(name); !folder.isEmpty())
            folders << folder;
#else
    folders << QStringLiteral("/usr") << QStringLiteral("/opt") << QStringLiteral("/bin")
            << QStringLiteral("/sbin") << QStringLiteral("/lib");
#endif
#ifdef LARKSPAN_INSTALL_PREFIX
    // A prefix of "/" would hold every folder; the list above covers its system part.
    if (const QString prefix = QStringLiteral(LARKSPAN_INSTALL_PREFIX); !QDir(prefix).isRoot())
        folders << prefix;
#endif
    return folders;
}

// The folder with its links resolved ("/bin" is "/usr/bin" where /bin is a link).
QString resolved(const QString &folder)
{
    // canonicalFilePath() is empty for a path that does not exist; such a folder is only made
    // absolute and tidied.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

} // namespace

bool ProgramFolder::ownedByUser(const QString &folder)
{
#ifdef Q_OS_WIN
    return QFileInfo(folder).isWritable();
#else
    struct stat status {};
    // stat() follows links, so a link is judged by its target's owner. When it fails the answer is
    // false.
    return ::stat(QFile::encodeName(folder).constData(), &status) == 0 &&
           status.st_uid == ::geteuid();
#endif
}

bool ProgramFolder::isSystemFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    const QString path = resolved(folder);
    for (const QString &system : systemFolders()) {
        const QString root = resolved(system);
        // The added slash keeps matches to whole names: "/usr/local" lies under "/usr", "/usrdata"
        // does not.
        if (path.compare(root, kCase) == 0 || path.startsWith(root + QLatin1Char('/'), kCase))
            return true;
    }
    return false;
}
