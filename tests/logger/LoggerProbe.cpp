// logger_probe <mode> <log folder>: logs a few messages through the logger and
// ends the way the mode says, so that a test can read what the process left.
//   fatal            a fatal message on the main thread
//   fatal-thread     a fatal message on another thread while the main loop runs
//   fatal-disabled   a fatal message with logging switched off
//   quit             the event loop quits right after the last message
// "-unstarted" after a mode leaves the logger's thread unstarted.
#include "logger/Logger.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/resource.h>

#include <thread>

int main(int argc, char **argv)
{
    // The fatal modes abort on purpose; no core files for them.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const bool unstarted = mode.endsWith(QLatin1String("-unstarted"));
    mode.remove(QLatin1String("-unstarted"));

    logger::Logger *log = logger::Logger::instance(&app, folder);
    log->setSeverity(0);
    if (!unstarted)
        log->start();
    qInfo("[probe] first");

    if (mode == QLatin1String("fatal")) {
        qDebug("[probe] second");
        qFatal("[probe] fatal Ж");
    }
    if (mode == QLatin1String("fatal-disabled")) {
        log->setEnabled(false);
        qFatal("[probe] fatal Ж");
    }
    if (mode == QLatin1String("fatal-thread")) {
        QTimer::singleShot(0, &app, []() {
            qDebug("[probe] second");
            std::thread([]() { qFatal("[probe] fatal Ж"); }).detach();
        });
    }
    if (mode == QLatin1String("quit")) {
        QTimer::singleShot(0, &app, []() {
            qDebug("[probe] second");
            qWarning("[probe] last before quit");
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
