/*
 * Checks how the StatusWidget's text and style sheet and the MenuCornerWidget's three texts follow
 * the controller. initTestCase() opens one rig with an attached field, which the colour table and
 * the double attachment use. Tests that reset, close or fail the link build their own rig, so the
 * shared link stays up. After setController() the field changes by itself; the tests only make the
 * board report and then read the widget.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/PanelRig.h"

#include "controller/CncInfo.h"
#include "controller/connection/Connection.h"
#include "ui/MenuCornerWidget.h"
#include "ui/StatusColors.h"
#include "ui/StatusWidget.h"

#include <QTcpServer>

using uitest::PanelRig;

namespace {

// The look without a state colour. It is expected whenever the text speaks of the link and not of
// the machine.
const QString paletteSheet = QStringLiteral("background-color: palette(button); color: palette(text);");

// Counts how often the field's look is set: each setStyleSheet call makes
// a StyleChange event.
class StyleCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // False lets the event go on to the widget; the counter only watches.
        return false;
    }
};

} // namespace

// The state field and the menu corner against the fake board: the link's
// and the machine's state in the state colours, and the board's model,
// serial number and uptime.
class TestStatusField : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void machineStateInItsColours_data();
    void machineStateInItsColours();
    void stateOutsideTheTableLooksUnknown();
    void followsTheLinkAndTheSession();
    void openErrorShowsDisconnected();
    void attachingTwiceReactsOnce();
    void menuCornerShowsTheKnownBoard();

private:
    // Shared by several tests, so a test that uses it meets the state the one before left behind.
    std::unique_ptr<PanelRig> m_rig;
    StatusWidget *m_field = nullptr;
};

void TestStatusField::initTestCase()
{
    m_rig = std::make_unique<PanelRig>();
    // If this fails, Qt Test runs none of the tests, so none of them meets a null m_field.
    QVERIFY(m_rig->open());
    m_field = m_rig->create<StatusWidget>();
    m_field->setController(m_rig->board.controller.get());
}

void TestStatusField::cleanupTestCase()
{
    m_rig.reset();
}

// The rows run one after the other on the shared rig, so the field has to change from the previous
// row's look as well.
void TestStatusField::machineStateInItsColours_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    const QString button = QStringLiteral("palette(button)"), text = QStringLiteral("palette(text)");
    const QString red = QStringLiteral("red"), white = QStringLiteral("white"), black = QStringLiteral("black");
    const QString lime = QStringLiteral("lime"), yellow = QStringLiteral("yellow");
    QTest::newRow("unknown") << "Unknown" << "Unknown" << red << white;
    QTest::newRow("idle") << "Idle" << "Idle" << button << text;
    QTest::newRow("alarm") << "Alarm" << "Alarm" << red << white;
    QTest::newRow("run") << "Run" << "Run" << lime << black;
    QTest::newRow("home") << "Home" << "Home" << lime << black;
    // The number after the colon is dropped from the text and makes no difference to the colours;
    // the Door rows behave the same.
    QTest::newRow("hold 0") << "Hold:0" << "Hold" << yellow << black;
    QTest::newRow("hold 1") << "Hold:1" << "Hold" << yellow << black;
    QTest::newRow("queue") << "Queue" << "Queue" << yellow << black;
    QTest::newRow("check") << "Check" << "Check" << button << text;
    QTest::newRow("door 0") << "Door:0" << "Door" << red << white;
    QTest::newRow("jog") << "Jog" << "Jog" << lime << black;
    QTest::newRow("door 1") << "Door:1" << "Door" << red << white;
    QTest::newRow("door 2") << "Door:2" << "Door" << red << white;
    QTest::newRow("door 3") << "Door:3" << "Door" << red << white;
    QTest::newRow("door 4") << "Door:4" << "Door" << red << white;
    // A machine state, compared letter for letter and shown in red. It is not the "Disconnected"
    // of a closed link, which appears in palette colours.
    QTest::newRow("board lost") << "Disconected" << "Disconected" << red << white;
}

void TestStatusField::machineStateInItsColours()
{
    QFETCH(QString, report);
    QFETCH(QString, text);
    QFETCH(QString, background);
    QFETCH(QString, foreground);
    QVERIFY(m_rig->report(report));
    QCOMPARE(m_field->text(), text);
    QCOMPARE(m_field->styleSheet(), QStringLiteral("background-color: %1; color: %2;").arg(background, foreground));
    // The colour functions are asked directly too, with the state parsed from the full report,
    // number included, so field and functions cannot drift apart.
    const auto state = controller::DeviceStatus::statusFromName(report);
    QCOMPARE(statusBackgroundColor(state), background);
    QCOMPARE(statusTextColor(state), foreground);
}

void TestStatusField::stateOutsideTheTableLooksUnknown()
{
    // 16 and -1 lie outside the table on either side; both must fall back to the red and white of
    // Unknown.
    const auto beyond = controller::DeviceStatus::Status(16);
    QCOMPARE(statusStyleSheet(beyond), QStringLiteral("background-color: red; color: white;"));
    QCOMPARE(statusStyleSheet(controller::DeviceStatus::Status(-1)), QStringLiteral("background-color: red; color: white;"));
}

void TestStatusField::followsTheLinkAndTheSession()
{
    PanelRig rig;
    auto *field = rig.create<StatusWidget>();
    field->setText(QStringLiteral("as the form left it"));
    QCOMPARE(field->text(), QStringLiteral("as the form left it"));
    field->setController(rig.board.controller.get());
    // Attaching refreshes the field at once, without waiting for a signal from the controller.
    QCOMPARE(field->text(), QStringLiteral("Disconnected"));
    QCOMPARE(field->styleSheet(), paletteSheet);

    QVERIFY(rig.open());
    QVERIFY(rig.report(QStringLiteral("Run")));
    QCOMPARE(field->text(), QStringLiteral("Run"));

    // A reset deletes the session: connected and waiting until the board is identified
    // again. From Unknown, whose status the reset does not change, the
    // session's end is all there is to go by.
    QVERIFY(rig.report(QStringLiteral("Unknown")));
    // Set up before the reset, so that a session starting quickly is not missed.
    QSignalSpy session(rig.board.controller.get(), &controller::Controller::newSession);
    rig.board.controller->reset();
    // Compared without a wait: the text has changed by the time reset() returns.
    QCOMPARE(field->text(), QStringLiteral("Connected, waiting for the controller's answer"));
    QCOMPARE(field->styleSheet(), paletteSheet);
    QVERIFY(session.wait(15000));
    QVERIFY(rig.report(QStringLiteral("Idle")));
    QCOMPARE(field->text(), QStringLiteral("Idle"));

    rig.board.controller->connection()->close();
    QVERIFY(rig.waitFor([field]() { return field->text() == QLatin1String("Disconnected"); }));
    QCOMPARE(field->styleSheet(), paletteSheet);
}

void TestStatusField::openErrorShowsDisconnected()
{
    PanelRig rig;
    auto *field = rig.create<StatusWidget>();
    field->setController(rig.board.controller.get());
    // Wipes the text that attaching put there, so the last checks can pass only through the open
    // error.
    field->setText(QString());
    // A port nobody listens on: the link fails to open.
    QTcpServer probe;
    // The system picks a free port. Once the probe is closed its number is known and nobody
    // answers on it.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QSignalSpy failed(rig.board.controller->connection(), &controller::connection::Connection::openError);
    rig.board.controller->setTcpSettings(QStringLiteral("127.0.0.1"), port);
    QVERIFY(failed.wait(10000));
    QCOMPARE(field->text(), QStringLiteral("Disconnected"));
    QCOMPARE(field->styleSheet(), paletteSheet);
}

void TestStatusField::attachingTwiceReactsOnce()
{
    auto *once = new StatusWidget(m_rig->host.get());
    auto *twice = new StatusWidget(m_rig->host.get());
    once->setController(m_rig->board.controller.get());
    twice->setController(m_rig->board.controller.get());
    twice->setController(m_rig->board.controller.get());
    // Installed after attaching, so the look set by setController() itself is not counted.
    StyleCounter onceCount, twiceCount;
    once->installEventFilter(&onceCount);
    twice->installEventFilter(&twiceCount);
    QVERIFY(m_rig->report(QStringLiteral("Jog")));
    // Two different states guarantee at least one change, whatever state the shared rig was in
    // before.
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(onceCount.count > 0);
    // A second set of connections would style the field twice per report and double this count.
    // The check above rules out that both are equal merely by being zero.
    QCOMPARE(twiceCount.count, onceCount.count);
    QCOMPARE(twice->text(), QStringLiteral("Idle"));
    // Taken off the shared window, so that later tests do not carry two more fields along.
    delete once;
    delete twice;
}

void TestStatusField::menuCornerShowsTheKnownBoard()
{
    PanelRig rig;
    MenuCornerWidget corner(rig.board.controller.get());
    // An unknown value is shown as four spaces, not as an empty text.
    const QString blanks = QStringLiteral("    ");
    QCOMPARE(corner.deviceText(), blanks);
    QCOMPARE(corner.serialText(), blanks);
    QCOMPARE(corner.uptimeText(), blanks);
    // An uptime before the board is known shows nothing.
    rig.board.fake.setStatusField(QStringLiteral("UPTIME"), QStringLiteral("5"));
    QVERIFY(rig.open());
    // The board is identified some time after the link opens, so the model is waited for; the
    // serial number is there with it.
    QVERIFY(rig.waitFor([&corner]() { return corner.deviceText() == QLatin1String("SERA-4B"); }));
    QCOMPARE(corner.serialText(), QStringLiteral("ABC123456"));

    // One day, one hour, one minute and one second.
    QVERIFY(rig.field(QStringLiteral("UPTIME"), QStringLiteral("90061")));
    // 90061 = 86400 + 3600 + 60 + 1. Hours, minutes and seconds are padded to two digits, the day
    // count is not, and the word stays "days" for one day.
    QCOMPARE(corner.uptimeText(), QStringLiteral("1 days, 01:01:01"));
    QVERIFY(rig.field(QStringLiteral("UPTIME"), QStringLiteral("59")));
    // Below a minute the zero parts are still written out.
    QCOMPARE(corner.uptimeText(), QStringLiteral("0 days, 00:00:59"));

    // The board forgotten (the link closed): blanks again, the uptime too.
    rig.board.controller->connection()->close();
    QVERIFY(rig.waitFor([&corner, blanks]() { return corner.deviceText() == blanks; }));
    QCOMPARE(corner.serialText(), blanks);
    QCOMPARE(corner.uptimeText(), blanks);
}

QCNC_TEST(TestStatusField)
#include "TestStatusField.moc"
