#pragma once

#include <functional>

class QObject;

// A session that ends (SIGTERM, SIGHUP, SIGINT; on Windows the console's Ctrl+C,
// Ctrl+Break and close) runs `act` from the event loop, for as long as `context` lives:
// the window closes as the user would close it. Nothing on systems without either.
void onTerminate(QObject *context, std::function<void()> act);

// A request for a report (SIGUSR1) runs `act` from the event loop, for as long as
// `context` lives. Nothing on systems without such signals.
void onReportRequest(QObject *context, std::function<void()> act);
