#pragma once

#include <QByteArray>

// The service manager's two conventions for a program it runs (systemd on Linux):
// telling it the program's state, and writing lines into its journal.
namespace ServiceManager {

// Sends `state` ("READY=1", "STOPPING=1", lines joined by '\n') as one datagram to
// the socket named by $NOTIFY_SOCKET (a path, or an abstract name after '@'). False
// when no manager asked for it or the datagram did not leave; nothing on Windows.
bool notify(const QByteArray &state);

// Whether standard error is the journal's stream: $JOURNAL_STREAM names its device
// and inode. False where there is no journal.
bool standardErrorIsJournal();

} // namespace ServiceManager
