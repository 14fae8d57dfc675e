// A fake controller board for trying the program by hand:
//   fakecontroller --tcp [PORT]         serve 127.0.0.1:PORT (default 1030)
//   fakecontroller --pty [LINK]         open a pseudo-terminal (and a link to it)
// Options: --buffer N (receive buffer capacity, default 128), --quiet,
// --stock-grbl (answer like a stock GRBL 1.1 board that knows no sequence tags),
// --show-status (print the status requests "?" too), --reply-delay MS (every
// reply waits, as a board busy with its moves), --run-reports (a "run" line
// for each program line it executes), --status-field NAME=VALUE (a field of
// its status report, e.g. WCO=-10,-20,-5,0; may be repeated), --state STATE
// (its state at start and after every reset, e.g. Alarm as after a power
// loss), --parser-state TEXT (the "$G" answer), --offset NAME=VALUES (a line
// of the "$#" answer, e.g. G55=-120.5,-80.25,-35,0; may be repeated),
// --setting N=V (a "$$" setting; may be repeated), --hold PATTERN (the reply
// to the first command matching it waits until the next reset), --tool-changer
// (a board with a tool changer: outputs switched by M64/M65, a tool table set
// by G10L1, the tool of a T word in its report).
// Every line received and every real-time byte is printed; a fault of the
// host (an overflow of the receive buffer, a line lost while the board stored
// something) is printed as a line beginning with "! ".
#include "tests/support/FakeController.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {
const char usage[] = "usage: fakecontroller --tcp [PORT] | --pty [LINK] [--buffer N] [--stock-grbl] [--show-status] "
                     "[--quiet] [--reply-delay MS] [--run-reports] [--status-field NAME=VALUE] [--state STATE] "
                     "[--parser-state TEXT] [--offset NAME=VALUES] [--setting N=V] [--hold PATTERN] [--tool-changer]\n";
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    testsupport::FakeController fake;
    bool quiet = false;
    bool showStatus = false;
    bool served = false;

    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const bool hasValue = i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--"));
        if (a == QLatin1String("--buffer") && hasValue) {
            fake.setBufferCapacity(args.at(++i).toInt());
        } else if (a == QLatin1String("--reply-delay") && hasValue) {
            fake.setReplyDelay(args.at(++i).toInt());
        } else if (a == QLatin1String("--run-reports")) {
            fake.setRunReports(true);
        } else if (a == QLatin1String("--status-field") && hasValue) {
            const QString field = args.at(++i);
            const int equals = field.indexOf(QLatin1Char('='));
            if (equals > 0)
                fake.setStatusField(field.left(equals), field.mid(equals + 1));
        } else if (a == QLatin1String("--state") && hasValue) {
            fake.setState(args.at(++i));
            fake.setStateAfterReset(args.at(i));
        } else if (a == QLatin1String("--parser-state") && hasValue) {
            fake.setParserState(args.at(++i));
        } else if (a == QLatin1String("--offset") && hasValue) {
            const QString offset = args.at(++i);
            const int equals = offset.indexOf(QLatin1Char('='));
            if (equals > 0) {
                const QString name = offset.left(equals);
                const QString line = QStringLiteral("[%1:%2]").arg(name, offset.mid(equals + 1));
                QStringList lines = fake.offsets();
                bool replaced = false;
                for (QString &l : lines) {
                    if (l.startsWith(QLatin1Char('[') + name + QLatin1Char(':'))) {
                        l = line;
                        replaced = true;
                    }
                }
                if (!replaced)
                    lines << line;
                fake.setOffsets(lines);
            }
        } else if (a == QLatin1String("--setting") && hasValue) {
            const QString setting = args.at(++i);
            const int equals = setting.indexOf(QLatin1Char('='));
            if (equals > 0)
                fake.setSetting(setting.left(equals).toInt(), setting.mid(equals + 1));
        } else if (a == QLatin1String("--hold") && hasValue) {
            fake.holdReplies(1, args.at(++i));
        } else if (a == QLatin1String("--show-status")) {
            showStatus = true;
        } else if (a == QLatin1String("--stock-grbl")) {
            fake.setStockGrbl(true);
        } else if (a == QLatin1String("--tool-changer")) {
            fake.setToolChanger(true);
        } else if (a == QLatin1String("--quiet")) {
            quiet = true;
        } else if (a == QLatin1String("--tcp")) {
            const quint16 port = hasValue ? quint16(args.at(++i).toUInt()) : quint16(1030);
            if (!fake.listenTcp(port)) {
                std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", unsigned(port));
                return 1;
            }
            out << "listening on 127.0.0.1:" << fake.tcpPort() << Qt::endl;
            served = true;
        } else if (a == QLatin1String("--pty")) {
            const QString link = hasValue ? args.at(++i) : QString();
            if (!fake.openPty(link)) {
                std::fprintf(stderr, "cannot open a pseudo-terminal\n");
                return 1;
            }
            out << "serial port: " << fake.ptyPath() << Qt::endl;
            served = true;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (!served) {
        std::fputs(usage, stderr);
        return 2;
    }

    QObject::connect(&fake, &testsupport::FakeFirmware::commandReceived, [&](const QString &command) {
        if (!quiet)
            out << "< " << command << Qt::endl;
    });
    QObject::connect(&fake, &testsupport::FakeFirmware::realTimeReceived, [&](int byte) {
        if (quiet)
            return;
        if (byte != '?')
            out << "< real-time 0x" << QString::number(byte, 16) << Qt::endl;
        else if (showStatus)
            out << "< ?" << Qt::endl;
    });
    QObject::connect(&fake, &testsupport::FakeFirmware::overflow,
                     [&](const QString &detail) { out << "! " << detail << Qt::endl; });
    QObject::connect(&fake, &testsupport::FakeFirmware::lineLost,
                     [&](const QString &detail) { out << "! " << detail << Qt::endl; });
    QObject::connect(&fake, &testsupport::FakeController::clientConnected, [&]() { out << "client connected" << Qt::endl; });
    QObject::connect(&fake, &testsupport::FakeController::clientDisconnected,
                     [&]() { out << "client disconnected" << Qt::endl; });
    return app.exec();
}
