#pragma once

class QWidget;

// A session that ends (SIGTERM, SIGHUP, SIGINT) closes `window` as the user would,
// from the event loop. Nothing on systems without such signals.
void closeOnTerminate(QWidget *window);
