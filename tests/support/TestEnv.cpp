/*
 * Gives each test its own settings and runtime folders, and message boxes that are recorded
 * instead of shown. A TestEnv must be constructed before the window, because the window reads its
 * settings when first shown; startWindow then shows a window wired to the recorder.
 */
#include "support/TestEnv.h"

#include "platform/SettingsKey.h"
#include "ui/unitMain.h"

#include <QAbstractButton>
#include <QDir>
#include <QSettings>
#include <QTest>

namespace {

#ifdef Q_OS_WIN
// The registry key and the exports kept of it; the tests run in a Wine prefix of
// their own.
void emptyTheStore()
{
    StoredSettings().clear();
    QDir kept(SettingsKey::keptCopyFolder());
    for (const QString &name : kept.entryList(
             {QLatin1String(SettingsKey::application()) + QStringLiteral(".*.reg")}, QDir::Files))
        kept.remove(name);
}
#endif

} // namespace

TestEnv::TestEnv()
{
    const QString config = m_dir.filePath("config");
    const QString runtime = m_dir.filePath("runtime");
    QDir().mkpath(config);
    QDir().mkpath(runtime);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // QSettings reads XDG_CONFIG_HOME once per process; point it here explicitly.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
#ifdef Q_OS_WIN
    emptyTheStore();
#endif
}

TestEnv::~TestEnv()
{
#ifdef Q_OS_WIN
    emptyTheStore();
#endif
}

QString TestEnv::configFile() const
{
    return m_dir.filePath(QStringLiteral("config/%1/%2.conf")
                              .arg(QLatin1String(SettingsKey::organization()),
                                   QLatin1String(SettingsKey::application())));
}

StoredSettings::StoredSettings()
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsKey::organization(),
                SettingsKey::application())
{
}

void RecordingAlerts::record(const QString &kind, const QString &text)
{
    // The caption is taken at the moment of the box, and onBox runs last so that the callback
    // already finds the message in the list.
    if (captionOf)
        captionsAtBox << captionOf->text();
    messages.append({kind, text});
    if (onBox)
        onBox();
}

bool RecordingAlerts::show(Kind kind, const QString &text, std::function<void()> closed)
{
    // Without holdBoxes the base class handles the box. When held, the box is recorded here and
    // the closed callback goes to held along with the text.
    if (!holdBoxes)
        return Alerts::show(kind, text, std::move(closed));
    record(kind == Kind::Warning       ? "warning"
           : kind == Kind::Information ? "information"
                                       : "error",
           text);
    return held.show(text, std::move(closed));
}

QStringList RecordingAlerts::texts() const
{
    QStringList out;
    for (const Message &m : messages)
        out << m.text;
    return out;
}

std::unique_ptr<TfrmMain> startWindow(RecordingAlerts &alerts)
{
    auto window = std::make_unique<TfrmMain>(&alerts);
    window->show();
    // A window that is not exposed in time only causes a warning, and the test goes on.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    // Lets the zero-delay timers queued while showing run, such as the one that applies the stored
    // panel tops, before the test looks at the window.
    QCoreApplication::processEvents();
    return window;
}
