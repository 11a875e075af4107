// The start-up settings load from an arbitrary settings file: it loads, or the
// defaults written in its place load; the window keeps a usable size on the screen;
// and what the load gave survives a save and a second load unchanged.
#include "FuzzCheck.h"
#include "controls/CheckGroup.h"
#include "controls/MainControls.h"
#include "controls/RadioGroup.h"
#include "platform/SettingsKey.h"
#include "settings/SettingsStore.h"
#include "ui/WindowGeometry.h"
#include "ui/unitMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QApplication *app = nullptr;
QTemporaryDir *root = nullptr;
// One window serves all inputs, so what an earlier input loaded is still in the controls when the
// next load begins.
TfrmMain *window = nullptr;
quint64 runs = 0;

// Flattens the compared settings to strings in a fixed order, so that one list comparison covers
// them all. A setting left out here is not checked by the round trip.
QStringList state(const TfrmMain &w)
{
    const MainControls &c = w.controls();
    QStringList out;
    for (const QLineEdit *e :
         {c.edtRemoteIP, c.edtPort, c.edtUDPPort, c.edtUDPRemoteIP, c.edtUDPRemotePort})
        out << e->text();
    for (int k = 0; k < 20; ++k)
        out << c.edt[k]->text() << QString::number(c.cb[k]->isChecked());
    for (const RadioGroup *g : {c.rgSendOption, c.rgInboundUDP, c.rgInboundTCP})
        out << QString::number(g->itemIndex());
    out << QString::number(c.cgClientIO->isChecked(0))
        << QString::number(c.cgClientIO->isChecked(1))
        << QString::number(c.cbAutoClear->isChecked())
        << QString::number(c.cbHexDisplay->isChecked()) << QString::number(c.rbServer->isChecked())
        << QString::number(w.width()) << QString::number(w.height());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Has to be set before the application is constructed, as Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    root = new QTemporaryDir;
    window = new TfrmMain(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A folder of its own per input: the settings library caches files by name.
    const QString config = root->filePath(QString::number(++runs));
    const QString dir = config + QLatin1Char('/') + QLatin1String(SettingsKey::organization());
    QDir().mkpath(dir);
    // Must come before the load, because the path applies to QSettings objects created afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    {
        // The inner scope closes the file, so the bytes are on disk before the store reads them.
        QFile file(dir + QLatin1Char('/') + QLatin1String(SettingsKey::application()) + ".conf");
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    SettingsStore &store = window->store();
    if (!store.LoadSettings(0)) {
        store.WriteDefaultSettings(0);
        FUZZ_CHECK(store.LoadSettings(0));
    }
    const QSize least = window->geometryStore().minimumUsable();
    const QSize most = window->geometryStore().largest();
    FUZZ_CHECK(window->width() >= least.width() && window->height() >= least.height());
    // On a screen smaller than the minimum, the minimum wins: with 800 needed and 600 available,
    // the width must be exactly 800.
    FUZZ_CHECK(window->width() <= qMax(most.width(), least.width()));
    FUZZ_CHECK(window->height() <= qMax(most.height(), least.height()));

    // Taken before the saves, since the second load overwrites the controls it is compared with.
    const QStringList loaded = state(*window);
    store.SaveWindowSettings(0);
    store.SaveBindingSettings(0);
    store.SaveIOSettings(0);
    // Entries count from 1 here, while state() reads the same twenty from index 0.
    for (int entry = 1; entry <= 20; ++entry)
        store.SaveSendListEntry(0, entry);
    FUZZ_CHECK(store.LoadSettings(0));
    FUZZ_CHECK(state(*window) == loaded);

    // Each run made a folder of its own, and a long session would otherwise fill the disk.
    QDir(config).removeRecursively();
    return 0;
}
