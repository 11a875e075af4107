#pragma once

#include <QString>

// Where a program runs from, as the operating system sees it.
namespace ProgramFolder {

// True when the running user owns the folder. On POSIX its owner is the effective
// user. On Windows, where folders belong to groups as often as to users, it is Qt's
// view of whether the folder may be written; the installed places there are told by
// isSystemFolder.
bool ownedByUser(const QString &folder);

// True when the folder lies where programs are installed for the whole system: /usr
// (with /usr/local), /opt, /bin, /sbin and /lib on POSIX, the program files and the
// Windows folder on Windows, and the prefix this build installs into.
bool isSystemFolder(const QString &folder);

} // namespace ProgramFolder
