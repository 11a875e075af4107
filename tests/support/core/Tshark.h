#pragma once

#include <QString>

// tshark, the judge of our captures. Under Wine the tests reach the Linux one through
// Wine's mapping of the Linux root, and hand it Linux paths.
namespace Tshark {

// The program to start; empty when there is none.
QString program();
// `path`, a file the test wrote, as tshark names it.
QString file(const QString &path);

} // namespace Tshark
