#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using testsupport::Child;

namespace {

const QString kTitle = QStringLiteral("Quorvel Millrook");

// The built program and the built fake board in a folder of their own; the
// program's settings point at the board.
struct Rig
{
    testsupport::TempDir dir;
    Child fake;
    QString bin = QStringLiteral(QCNC_BIN_DIR);

    bool start()
    {
        if (!dir.isValid() || !QFile::exists(bin + QStringLiteral("/QuorvelCNC")))
            return false;
        const QString port = testsupport::startFakeBoard(fake, bin);
        if (port.isEmpty())
            return false;
        return QFile::copy(bin + QStringLiteral("/QuorvelCNC"), dir.filePath(QStringLiteral("QuorvelCNC")))
            && dir.write(QStringLiteral("settings.ini"), testsupport::boardSettings(port));
    }

    bool startProgram(Child &app)
    {
        return testsupport::startProgram(app, dir.filePath(QStringLiteral("QuorvelCNC")), dir.path());
    }

    // The fake's lines from the first connection after the mark (a count of
    // lines) on; none before that connection.
    QStringList connectionSince(int mark)
    {
        const QStringList lines = fake.lines();
        const int connected = lines.indexOf(QStringLiteral("client connected"), mark);
        return connected < 0 ? QStringList() : lines.mid(connected);
    }

    // File, Exit: the program ends and writes its settings.
    static bool exit(Child &app)
    {
        QStringList windows;
        if (!QTest::qWaitFor([&windows]() { return (windows = testsupport::visibleWindows(kTitle)).size() == 1; },
                             20000))
            return false;
        testsupport::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.first()});
        testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
        QTest::qWait(300);
        testsupport::xdotool({QStringLiteral("key"), QStringLiteral("x")});
        return app.process.waitForFinished(20000) && app.process.exitCode() == 0;
    }

    // The names of the stored heads, in row order.
    QStringList storedNodes()
    {
        QStringList names;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nodes_e2e"));
            db.setDatabaseName(dir.filePath(QStringLiteral("config.db")));
            if (db.open()) {
                QSqlQuery query(QStringLiteral("SELECT name FROM executive_node ORDER BY id"), db);
                while (query.next())
                    names << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("nodes_e2e"));
        return names;
    }
};

} // namespace

// The built program and the built fake board as two processes: the heads
// of a new board are stored at its first connection and the milling head is
// made active; a restart brings the same head back without moving the work
// zero. The board holds the head's range: no connection writes it.
class TestNodesAgainstFake : public QObject
{
    Q_OBJECT
private slots:
    void headsAreStoredAndTheActiveOneComesBack();
};

void TestNodesAgainstFake::headsAreStoredAndTheActiveOneComesBack()
{
    if (qgetenv("DISPLAY").isEmpty())
        QSKIP("needs an X display");
    Rig rig;
    QVERIFY(rig.start());
    {
        Child app;
        const int mark = rig.fake.lines().size();
        QVERIFY(rig.startProgram(app));
        // The milling head becomes active with the work offset of a head
        // chosen anew; its range ($31 0 to $30 1000) is the board's own, so
        // no stored setting is written.
        QTRY_VERIFY_WITH_TIMEOUT(rig.connectionSince(mark).contains(QStringLiteral("< G92X0Y0Z0")), 30000);
        const QStringList lines = rig.connectionSince(mark);
        QVERIFY2(!lines.join('|').contains(QLatin1String("< $30=")) && !lines.join('|').contains(QLatin1String("< $31=")),
                 qPrintable(lines.join('|')));
        QVERIFY(Rig::exit(app));
    }
    QCOMPARE(rig.storedNodes(), (QStringList{"Milling", "Laser", "Lathe"}));
    QSettings settings(rig.dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("executorActiveOffset")).toInt(), 1);

    Child app;
    const int mark = rig.fake.lines().size();
    QVERIFY(rig.startProgram(app));
    // The session's last query is "$G"; a range would have come before it.
    QTRY_VERIFY_WITH_TIMEOUT(rig.connectionSince(mark).contains(QStringLiteral("< $G")), 30000);
    QVERIFY(Rig::exit(app));
    const QStringList lines = rig.connectionSince(mark);
    QVERIFY2(!lines.join('|').contains(QLatin1String("G92")), qPrintable(lines.join('|')));
    QVERIFY2(!lines.join('|').contains(QLatin1String("< $30=")) && !lines.join('|').contains(QLatin1String("< $31=")),
             qPrintable(lines.join('|')));
    QCOMPARE(rig.storedNodes(), (QStringList{"Milling", "Laser", "Lathe"}));
}

QCNC_TEST(TestNodesAgainstFake)
#include "TestNodesAgainstFake.moc"
