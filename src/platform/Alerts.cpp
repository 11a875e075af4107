#include "platform/Alerts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool Alerts::show(Kind kind, const QString &text, std::function<void()>)
{
    switch (kind) {
    case Kind::Warning:
        warning(text);
        break;
    case Kind::Information:
        information(text);
        break;
    case Kind::Error:
        error(text);
        break;
    }
    return true;
}

void showThen(Alerts &alerts, Alerts::Kind kind, const QString &text, const QObject *context,
              std::function<void()> after)
{
    const QPointer<const QObject> alive(context);
    if (alerts.show(kind, text, [alive, after] {
            if (alive)
                after();
        }))
        after();
}

bool installChineseTranslation()
{
    static QTranslator translator;
#ifdef Q_OS_WIN
    // The Windows zip carries Qt's translation beside the program, not in Qt's prefix.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
#else
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    if (!translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), folder))
        return false;
    return QCoreApplication::installTranslator(&translator);
}
