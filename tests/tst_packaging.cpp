// The program as a desktop installs and starts it: answers on the command line that
// need no display, the one-line answer when there is none, and what `cmake --install`
// puts where a desktop looks for it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kAppId = QStringLiteral("com.korvex.Larkspan");

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

Run runProgram(const QStringList &args, const QProcessEnvironment &environment,
               const char *program = "LARKSPAN_APP")
{
    QProcess p;
    p.setProgram(qEnvironmentVariable(program));
    p.setArguments(args);
    p.setProcessEnvironment(environment);
    p.start();
    Run run;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("<still running after 20 s>");
        return run;
    }
    run.exitCode = p.exitCode();
    run.status = p.exitStatus();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// As on a machine without a display: no X11, no Wayland, no platform chosen.
QProcessEnvironment headless()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        e.remove(QLatin1String(name));
    return e;
}

// An X display number that no local server holds: no socket, no lock.
QString unansweredDisplay()
{
    for (int n = 7300;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

// The key=value lines of a desktop entry's main group.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QMap<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

// The flags a help text lists: the first column of its indented lines.
QStringList helpFlags(const QString &help)
{
    static const QRegularExpression row(QStringLiteral("^  (-\\S.*?)(?: {2,}|$)"),
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression flag(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    QStringList flags;
    for (auto rows = row.globalMatch(help); rows.hasNext();)
        for (auto f = flag.globalMatch(rows.next().captured(1)); f.hasNext();)
            flags << f.next().captured();
    flags.sort();
    return flags;
}

// The flags a manual page's OPTIONS section lists: the tags of its .TP entries.
QStringList manualFlags(const QString &page)
{
    static const QRegularExpression flag(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    QStringList flags;
    bool inOptions = false;
    bool tag = false;
    for (QString line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH ")))
            inOptions = line == QLatin1String(".SH OPTIONS");
        else if (inOptions && tag)
            for (auto f = flag.globalMatch(line.remove(QLatin1Char('\\'))); f.hasNext();)
                flags << f.next().captured();
        tag = inOptions && line == QLatin1String(".TP");
    }
    flags.sort();
    return flags;
}

// `cmake --install` of the build into `prefix`; what it said when it failed.
QByteArray install(const QString &prefix)
{
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(LARKSPAN_CMAKE),
                  {"--install", QStringLiteral(LARKSPAN_BUILD_DIR), "--prefix", prefix});
    if (!install.waitForFinished(60000))
        return "cmake --install did not end";
    return install.exitCode() == 0 ? QByteArray() : install.readAll() + " ";
}

} // namespace

class TestPackaging : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void strayArgumentsAreRefused_data();
    void strayArgumentsAreRefused();
    void helpAndManualAgree_data();
    void helpAndManualAgree();
    void installPutsFilesWhereDesktopsLook();
    void installedServiceVerifies();
};

void TestPackaging::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("LARKSPAN_APP"))
        QSKIP("LARKSPAN_APP names the program under test; ctest sets it");
}

void TestPackaging::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("environment"); // NAME=value, on top of no display at all
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // a pattern for the whole of standard output
    QTest::addColumn<QString>("err"); // and of standard error

    const QString version = QStringLiteral("larkspan %1\n").arg(QLatin1String(LARKSPAN_VERSION));
    const QString help =
        QStringLiteral("Usage: larkspan \\[option\\]\n(.*\n)*.*--version.*\n(.*\n)*");
    // One line that says what is missing and what to run instead: no Qt plugin error.
    const QString noDisplay = QStringLiteral("larkspan: no display [^\n]*: xvfb-run larkspan\n");
    const QStringList none;
    QTest::newRow("--version") << QStringList{"--version"} << none << 0
                               << QRegularExpression::escape(version) << QString();
    QTest::newRow("-v") << QStringList{"-v"} << none << 0 << QRegularExpression::escape(version)
                        << QString();
    QTest::newRow("--help") << QStringList{"--help"} << none << 0 << help << QString();
    QTest::newRow("-h after a Qt option")
        << QStringList{"-style", "fusion", "-h"} << none << 0 << help << QString();
    QTest::newRow("no argument") << QStringList{} << none << 1 << QString() << noDisplay;
    QTest::newRow("a stray argument")
        << QStringList{"extra"} << none << 1 << QString() << noDisplay;
    // A display that is named but does not answer is no display either.
    const QString dead = QStringLiteral("DISPLAY=") + unansweredDisplay();
    QTest::newRow("an X display that does not answer")
        << QStringList{} << QStringList{dead} << 1 << QString() << noDisplay;
    QTest::newRow("X and Wayland displays that do not answer")
        << QStringList{} << QStringList{dead, "WAYLAND_DISPLAY=larkspan-no-such-display"} << 1
        << QString() << noDisplay;
    // Desktop sessions name the platform; a display that does not answer is still none.
    QTest::newRow("X named, its display does not answer")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb", dead} << 1 << QString() << noDisplay;
    QTest::newRow("X named, no display")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=xcb"} << 1 << QString() << noDisplay;
    QTest::newRow("Wayland then X named, neither answers")
        << QStringList{} << QStringList{"QT_QPA_PLATFORM=wayland;xcb", dead} << 1 << QString()
        << noDisplay;
    QTest::newRow("-platform xcb, its display does not answer")
        << QStringList{"-platform", "xcb"} << QStringList{dead} << 1 << QString() << noDisplay;
    QTest::newRow("--capture without its file")
        << QStringList{"--capture"} << none << 2 << QString()
        << QStringLiteral("larkspan: --capture needs a value; try 'larkspan --help'\n");
    QTest::newRow("--capture-files with no number")
        << QStringList{"--capture", "x.pcapng", "--capture-files=0"} << none << 2 << QString()
        << QStringLiteral("larkspan: --capture-files takes a number of files, not '0'; try "
                          "'larkspan --help'\n");
}

void TestPackaging::answersWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment e = headless();
    for (const QString &pair : environment)
        e.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    const Run run = runProgram(args, e);
    QCOMPARE(run.status, QProcess::NormalExit); // Qt's missing display aborts
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(out)).match(run.out).hasMatch(),
             qPrintable(run.out));
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(err)).match(run.err).hasMatch(),
             qPrintable(run.err));
    QCOMPARE(run.exitCode, exitCode);
}

void TestPackaging::strayArgumentsAreRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("named"); // in the answer
    QTest::newRow("unknown option") << QStringList{"--verbose"} << QStringLiteral("--verbose");
    QTest::newRow("a word") << QStringList{"extra"} << QStringLiteral("extra");
    // Qt's own option is taken by Qt; what follows it is still refused.
    QTest::newRow("after a Qt option")
        << QStringList{"-platform", "offscreen", "--verbose"} << QStringLiteral("--verbose");
}

void TestPackaging::strayArgumentsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, named);
    QProcessEnvironment e = headless();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QTemporaryDir home, runtime; // the refusal comes before any settings are touched
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const Run run = runProgram(args, e);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err,
             QStringLiteral("larkspan: unknown argument '%1'; try 'larkspan --help'\n").arg(named));
    QVERIFY(QDir(home.path()).isEmpty());
}

void TestPackaging::helpAndManualAgree_data()
{
    QTest::addColumn<QByteArray>("program"); // the variable that names it
    QTest::addColumn<QString>("page");
    QTest::newRow("larkspan") << QByteArray("LARKSPAN_APP") << QStringLiteral("larkspan.1");
    QTest::newRow("larkspan-bridge")
        << QByteArray("LARKSPAN_BRIDGE") << QStringLiteral("larkspan-bridge.1");
}

void TestPackaging::helpAndManualAgree()
{
    // The flags --help lists are those the installed manual page lists, and the
    // parser takes each of them: alone, none is refused as unknown.
    QFETCH(QByteArray, program);
    QFETCH(QString, page);
    if (qEnvironmentVariableIsEmpty(program.constData()))
        QSKIP("ctest names the programs");
    QTemporaryDir prefix;
    const QByteArray installFailed = install(prefix.path());
    QVERIFY2(installFailed.isEmpty(), installFailed.constData());
    QFile manual(QDir(prefix.path()).filePath(QStringLiteral("share/man/man1/") + page));
    QVERIFY2(manual.open(QIODevice::ReadOnly), qPrintable(manual.fileName()));
    const QStringList inManual = manualFlags(QString::fromUtf8(manual.readAll()));

    const QProcessEnvironment e = headless();
    const Run help = runProgram({"--help"}, e, program.constData());
    QCOMPARE(help.exitCode, 0);
    const QStringList inHelp = helpFlags(help.out);
    QVERIFY(inHelp.contains(QStringLiteral("--help")));
    QCOMPARE(inManual, inHelp);

    for (const QString &flag : inHelp) {
        const Run alone = runProgram({flag}, e, program.constData());
        QVERIFY2(alone.status == QProcess::NormalExit &&
                     !alone.err.contains(QLatin1String("nknown")),
                 qPrintable(flag + QLatin1String(": ") + alone.err));
    }

    // The page reads without a complaint of the formatter.
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        return;
    QProcess man;
    QProcessEnvironment manEnv = QProcessEnvironment::systemEnvironment();
    manEnv.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    man.setProcessEnvironment(manEnv);
    man.start(QStringLiteral("man"), {"--warnings", "-E", "UTF-8", "-l", manual.fileName()});
    QVERIFY(man.waitForFinished(30000));
    const QByteArray complaints = man.readAllStandardError();
    QVERIFY2(man.exitCode() == 0 && complaints.isEmpty(), complaints.constData());
    QVERIFY(man.readAllStandardOutput().contains("OPTIONS"));
}

void TestPackaging::installPutsFilesWhereDesktopsLook()
{
    QTemporaryDir prefix;
    const QByteArray installFailed = install(prefix.path());
    QVERIFY2(installFailed.isEmpty(), installFailed.constData());
    const QDir root(prefix.path());

    const QFileInfo program(root.filePath("bin/larkspan"));
    QVERIFY(program.isExecutable());

    const QMap<QString, QString> entry =
        desktopEntry(root.filePath("share/applications/" + kAppId + ".desktop"));
    QCOMPARE(entry.value("Exec"), program.fileName());
    QCOMPARE(entry.value("Icon"), kAppId);
    QCOMPARE(entry.value("Categories"), QStringLiteral("Network;Development;"));
    QVERIFY(entry.value("Keywords").startsWith(QStringLiteral("TCP;UDP;bridge;")));
    QVERIFY(!entry.value("Name[zh_CN]").isEmpty());
    QVERIFY(!entry.value("Comment[zh_CN]").isEmpty());
    QVERIFY(!entry.value("Comment").isEmpty());

    // The entry's icon name is found in the hicolor theme, scalable and as PNGs
    // of the size their folder names.
    const QDir hicolor(root.filePath("share/icons/hicolor"));
    QVERIFY(QFileInfo::exists(hicolor.filePath("scalable/apps/" + kAppId + ".svg")));
    QStringList sizes;
    QDirIterator it(hicolor.path(), {kAppId + ".png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString folder = hicolor.relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        const QImage image(path);
        QCOMPARE(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()), folder);
        sizes << folder;
    }
    for (const char *needed : {"16x16", "32x32", "48x48", "64x64", "128x128", "256x256"})
        QVERIFY2(sizes.contains(QLatin1String(needed)), needed);

    // The metainfo names the same component, its desktop entry and its binary.
    QFile metainfo(root.filePath("share/metainfo/" + kAppId + ".metainfo.xml"));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(metainfo.readAll());
    QVERIFY(xml.contains("<id>" + kAppId + "</id>"));
    QVERIFY(xml.contains("<launchable type=\"desktop-id\">" + kAppId + ".desktop</launchable>"));
    QVERIFY(xml.contains("<binary>" + program.fileName() + "</binary>"));
    QVERIFY(xml.contains(QStringLiteral("<screenshot type=\"default\">")));
    QVERIFY(xml.contains(QStringLiteral("<release version=\"%1\"").arg(LARKSPAN_VERSION)));
}

void TestPackaging::installedServiceVerifies()
{
    // The bridge with no window, its manual page and its service unit, as systemd's
    // own checker reads them.
    QTemporaryDir prefix;
    const QByteArray installFailed = install(prefix.path());
    QVERIFY2(installFailed.isEmpty(), installFailed.constData());
    const QDir root(prefix.path());
    const QFileInfo bridge(root.filePath("bin/larkspan-bridge"));
    QVERIFY(bridge.isExecutable());
    QVERIFY(QFileInfo::exists(root.filePath("share/man/man1/larkspan-bridge.1")));
    QFile unit(root.filePath("lib/systemd/system/larkspan-bridge@.service"));
    QVERIFY(unit.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(unit.readAll());
    for (const char *line :
         {"Type=notify", "DynamicUser=yes", "ProtectSystem=strict", "NoNewPrivileges=yes",
          "ExecStart=/usr/bin/larkspan-bridge $LARKSPAN_BRIDGE_ARGS"})
        QVERIFY2(text.contains(QLatin1String(line)), line);

    if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
        QSKIP("systemd-analyze is not installed");
    // An instance of it, pointing at the program installed here.
    text.replace(QStringLiteral("/usr/bin/larkspan-bridge"), bridge.filePath());
    QFile instance(root.filePath("larkspan-bridge@check.service"));
    QVERIFY(instance.open(QIODevice::WriteOnly));
    instance.write(text.toUtf8());
    instance.close();
    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANPATH"), root.filePath("share/man"));
    verify.setProcessEnvironment(env);
    verify.start(QStringLiteral("systemd-analyze"), {"verify", instance.fileName()});
    QVERIFY(verify.waitForFinished(60000));
    const QByteArray said = verify.readAll();
    QVERIFY2(verify.exitCode() == 0 && said.isEmpty(), said.constData());
}

QTEST_GUILESS_MAIN(TestPackaging)
#include "tst_packaging.moc"
