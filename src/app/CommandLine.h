#pragma once

#include "capture/Capture.h"

#include <QList>
#include <QString>
#include <QStringList>

// One row of a program's table of flags. The table is the one place a flag is named:
// the parser takes what it lists, --help is made from it, and tst_packaging checks that
// the manual page names every flag that --help lists.
struct CommandFlag {
    // "h", "help" for -h and --help; none for a heading line of the help.
    QStringList names;
    // What follows the flag ("PORT"); empty for a switch.
    QString value;
    // The help's text; a '\n' starts a further line under the first.
    QString help;
};

// The help's lines for `flags`: each flag with its value, and its text in a column of
// its own.
QString flagHelp(const QList<CommandFlag> &flags);

// The flag of `flags` named `--word` that takes a value; null when none does.
const CommandFlag *valueFlag(const QList<CommandFlag> &flags, const QString &word);

// The line that refuses a command line: "<program>: <why>; try '<program> --help'".
// One sentence: a `why` that ends in a full stop (as Qt's parser words it) loses it.
QString refusalLine(const QString &program, QString why);

// The capture's flags, the same in both programs: --capture FILE, --capture-size MB,
// --capture-files N.
QList<CommandFlag> captureFlags();

// What a capture flag's value says, read into `file` and `files`; the refusal's
// reason when the value is wrong. False when `word` is no capture flag.
struct CaptureFlagRead {
    bool taken = false;
    QString wrong;
};
CaptureFlagRead readCaptureFlag(const QString &word, const QString &value, QString &file,
                                CaptureFiles &files);
