#include "app/BridgeConfig.h"
#include "app/BridgeService.h"
#include "platform/LineAlerts.h"
#include "platform/TerminateSignals.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BridgeCommand command = readBridgeCommand(QCoreApplication::arguments().mid(1));
    if (!command.config) {
        std::fputs(command.output.toLocal8Bit().constData(),
                   command.exitCode == 0 ? stdout : stderr);
        return command.exitCode;
    }

    LineAlerts alerts;
    BridgeService service(*command.config, alerts);
    int result = 0;
    QObject::connect(&service, &BridgeService::ended, &app, [&] {
        service.stop();
        result = 1;
        QCoreApplication::quit();
    });
    // Before binding: a signal that comes early must not end the program unreported.
    onTerminate(&service, [&] {
        service.stop();
        QCoreApplication::quit();
    });
    onReportRequest(&service, [&] { service.report(); });
    if (!service.start())
        return 1;
    app.exec();
    return result;
}
