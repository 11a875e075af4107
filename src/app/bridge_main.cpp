#include "app/BridgeConfig.h"
#include "app/BridgeService.h"
#include "platform/LineAlerts.h"
#include "platform/ServiceManager.h"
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
    const auto end = [&](int code) {
        ServiceManager::notify("STOPPING=1");
        service.stop();
        result = code;
        QCoreApplication::quit();
    };
    QObject::connect(&service, &BridgeService::ended, &app, [&] { end(1); });
    // Before binding: a signal that comes early must not end the program unreported.
    onTerminate(&service, [&] { end(0); });
    onReportRequest(&service, [&] { service.report(); });
    if (!service.start())
        return 1;
    // The ports are bound: a unit of Type=notify counts as started from here on.
    ServiceManager::notify("READY=1\nSTATUS=" + service.status().toUtf8());
    app.exec();
    return result;
}
