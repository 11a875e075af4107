#pragma once

#include "capture/Capture.h"
#include "net/BridgeSettings.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the bridge without a window runs with: a copy's stored settings, flags over
// them, and how it reports.
struct BridgeConfig {
    BridgeSettings values;
    int statsSeconds = 10; // 0: only on request and at the end
    bool json = false;
    QString capture; // the traffic recorded into this file
    CaptureFiles captureFiles;
};

// The command line read: a configuration to run, or text to print and the exit code.
struct BridgeCommand {
    std::optional<BridgeConfig> config;
    QString output; // for standard output (help, version) or standard error (a refusal)
    int exitCode = 0;
};

// Reads the arguments (without the program name). A flag or value that is wrong, a
// copy with nothing stored, or a role or destination missing is refused with one
// line and exit code 2, before anything is bound.
BridgeCommand readBridgeCommand(const QStringList &arguments);
