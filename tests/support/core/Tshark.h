#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// tshark, the judge of our captures. Under Wine the tests reach the Linux one through
// Wine's mapping of the Linux root, and hand it Linux paths.
namespace Tshark {

// The program to start; empty when there is none.
QString program();
// `path`, a file the test wrote, as tshark names it.
QString file(const QString &path);

struct Run {
    bool finished = false; // false: it did not start, or not end within the time
    int code = -1;
    QByteArray out;
    QByteArray err;
};
// tshark with `args`, to its end.
Run run(const QStringList &args, int ms = 120000);

} // namespace Tshark
