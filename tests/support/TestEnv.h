#pragma once

#include "platform/Alerts.h"
#include "support/core/HeldBoxes.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QAbstractButton;
class TfrmMain;

// A private settings folder and runtime folder for one test, so that tests run
// in parallel and never touch the user's own settings or copy lock. On Windows the
// settings are the registry key, emptied before and after the test (the Windows
// tests run one at a time).
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    // The settings file (not on Windows, where the settings live in the registry).
    QString configFile() const;
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// The program's settings as they are stored: the file in the test's folder, or the
// registry key on Windows.
class StoredSettings : public QSettings {
public:
    StoredSettings();
};

// Message boxes recorded instead of shown.
class RecordingAlerts : public Alerts {
public:
    struct Message {
        QString kind; // "warning", "information", "error"
        QString text;
    };
    void warning(const QString &text) override { record("warning", text); }
    void information(const QString &text) override { record("information", text); }
    void error(const QString &text) override { record("error", text); }
    // Recorded as the others; with holdBoxes set, held open until the test closes it.
    bool show(Kind kind, const QString &text, std::function<void()> closed) override;

    QStringList texts() const;
    QList<Message> messages;
    // When set, the button's caption as each box was shown: tells "box, then
    // unbound" from "unbound, then box".
    const QAbstractButton *captionOf = nullptr;
    QStringList captionsAtBox;
    // When set, runs as each box is shown, after it is recorded: to note what the
    // window shows at that moment.
    std::function<void()> onBox;
    bool holdBoxes = false;
    HeldBoxes held;

private:
    void record(const QString &kind, const QString &text);
};

// A main window as the program shows it, with recorded message boxes.
std::unique_ptr<TfrmMain> startWindow(RecordingAlerts &alerts);
