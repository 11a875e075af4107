#include "support/core/Tshark.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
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
    char *unixName = toUnix(reinterpret_cast<const wchar_t *>(native.utf16()));
    if (!unixName)
        return path;
    const QString linuxName = QString::fromUtf8(unixName);
    HeapFree(GetProcessHeap(), 0, unixName);
    return linuxName;
#else
    return path;
#endif
}

Tshark::Run Tshark::run(const QStringList &args, int ms)
{
    Run run;
#ifdef Q_OS_WIN
    // A Linux program started by Wine has no process handle to wait on: a Linux shell
    // runs it and writes its exit code last, which the test waits for. The arguments
    // go in a file, as UTF-8 whatever the locale Wine converts a command line with.
    QTemporaryDir dir;
    const QString argsFile = dir.filePath(QStringLiteral("args"));
    const QString out = dir.filePath(QStringLiteral("out")),
                  err = dir.filePath(QStringLiteral("err"));
    const QString code = dir.filePath(QStringLiteral("code"));
    QFile argsOut(argsFile);
    if (!dir.isValid() || program().isEmpty() || !argsOut.open(QIODevice::WriteOnly))
        return run;
    for (const QString &arg : args)
        argsOut.write(arg.toUtf8() + '\0');
    argsOut.close();
    const QString script =
        QStringLiteral("mapfile -d '' -t a <\"$1\"; /usr/bin/tshark \"${a[@]}\" >\"$2\" 2>\"$3\"; "
                       "echo $? >\"$4.part\"; mv \"$4.part\" \"$4\"");
    if (!QProcess::startDetached(QStringLiteral("Z:/bin/bash"),
                                 {QStringLiteral("-c"), script, QStringLiteral("tshark-run"),
                                  file(argsFile), file(out), file(err), file(code)}))
        return run;
    const QDeadlineTimer deadline(ms);
    while (!QFileInfo::exists(code) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile codeFile(code), outFile(out), errFile(err);
    if (!codeFile.open(QIODevice::ReadOnly) || !outFile.open(QIODevice::ReadOnly) ||
        !errFile.open(QIODevice::ReadOnly))
        return run;
    bool ok = false;
    run.code = codeFile.readAll().trimmed().toInt(&ok);
    run.finished = ok;
    run.out = outFile.readAll();
    run.err = errFile.readAll();
#else
    QProcess p;
    p.start(program(), args);
    if (!p.waitForStarted() || !p.waitForFinished(ms))
        return run;
    run.finished = true;
    run.code = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
#endif
    return run;
}
