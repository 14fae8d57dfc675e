/*
 * Follows an error from the board's reply to the text shown for it. CommandCategory::parse() takes
 * the code and the kind, error or alarm, out of a line, and the message comes from the text
 * tables, which are also checked directly. Further tests cover the walk over the known error
 * codes, the other categories, the link from an error back to its command, and the passing of
 * errors through queued signals.
 */
#include "controller/CncErrors.h"
#include "controller/CommandCategory.h"
#include "controller/command/Command.h"
#include "core/Error.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using controller::command::Command;
using controller::command::TCommand;
using controller::command::TCommandContext;

namespace {
// Carries an error through a queued connection.
class ErrorSender : public QObject
{
    Q_OBJECT
signals:
    // Takes the error by const reference; a queued connection stores its own copy, which requires
    // the type to be known to Qt's metatype system.
    void failed(const error::Error &error);
};
} // namespace

// Error values, the "error:"/"ALARM:" replies and the texts shown for them.
class TestErrors : public QObject
{
    Q_OBJECT
private slots:
    void parseReplies_data();
    void parseReplies();
    void texts_data();
    void texts();
    void unknownCodes_data();
    void unknownCodes();
    void nextErrorCodeWalksTheTable();
    void categories();
    void errorFromCommandNamesIt();
    void errorTravelsThroughQueuedSignals();
};

void TestErrors::parseReplies_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    // The type is 0 for an error and 1 for an alarm. A line without an error also reads 0, so the
    // type alone does not tell whether there is one.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("error:20") << "error:20" << 20 << 0 << "Unsupported or invalid g-code command found in block.";
    QTest::newRow("ALARM:1") << "ALARM:1" << 1 << 1 << "Program stopped. Please re-home your maching.";
    QTest::newRow("case ignored, error") << "Error:7" << 7 << 0
                                         << "An EEPROM read failed. Auto-restoring affected EEPROM to default values.";
    QTest::newRow("case ignored, alarm") << "alarm:9" << 9 << 1
                                         << "Please check your maximum travel settings under the menu "
                                            "Machine->Properties->Maximum travel and repeat homing cycle. Search "
                                            "distance is defined as 1.5*max_travel on search and 5*pulloff on "
                                            "locate phases.";
    // One line gives one error: the alarm after the first match is ignored, in its code as well as
    // in its type.
    QTest::newRow("first match counts") << "error:3; ALARM:2" << 3 << 0
                                        << "Grbl '$' system command was not recognized or supported.";
    // The match need not start the line, and the number ends at the first character that is not a
    // digit. The tag after it, 003, does not become part of the 15.
    QTest::newRow("anywhere in the line") << QStringLiteral("x error:15\uFFFD003\uFFFD") << 15 << 0
                                          << "Jog target exceeds machine travel. Jog command has been ignored.";
    QTest::newRow("ok is no error") << "ok" << -1 << 0 << "";
    // Lines without a colon are passed over before the pattern.
    QTest::newRow("a tagged ok is no error") << QStringLiteral("ok\uFFFD003\uFFFD") << -1 << 0 << "";
    QTest::newRow("a word without its colon") << "error 20" << -1 << 0 << "";
    // Has colons, so it is not passed over early; the pattern itself has to reject it.
    QTest::newRow("a status report is no error") << "<Idle|MPos:0.000,0.000,0.000|FS:0,0>" << -1 << 0 << "";
    // The colon alone is not enough; without digits there is no match, and the code stays at -1.
    QTest::newRow("no number") << "error:" << -1 << 0 << "";
    // The digits match, but 99999999999 does not fit an int and is read as 0. The result still
    // counts as an error, because the code is not -1.
    QTest::newRow("number too large reads 0") << "error:99999999999" << 0 << 0 << "";
    // An unknown number is still an alarm; its message is built from the code.
    QTest::newRow("unknown alarm") << "ALARM:12" << 12 << 1 << "Unknown alarm code 12.";
}

void TestErrors::parseReplies()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QFETCH(int, type);
    QFETCH(QString, message);
    const error::Error e = error::CommandCategory::parse(text);
    QCOMPARE(e.code(), code);
    // The code -1 is the mark of no error. Code 0 does not serve as one, as the row with the
    // oversized number shows.
    QCOMPARE(e.isError(), code != -1);
    QCOMPARE(error::CommandCategory::errorType(e), type);
    QCOMPARE(e.message(), message);
    // A line without an error yields the empty category, so the category tells the two cases apart
    // as well as the code does.
    if (e.isError())
        QCOMPARE(e.categoryId(), error::CommandCategory::categoryId);
    else
        QCOMPARE(e.categoryId(), error::EmptyCategory::categoryId);
}

// Rows for the text tables. Errors and alarms are numbered separately, so the flag is part of the
// key: error 1 and alarm 1 have different texts.
void TestErrors::texts_data()
{
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("longText");
    QTest::newRow("error 0") << false << 0 << QStringLiteral("ok") << QStringLiteral("");
    QTest::newRow("error 1") << false << 1 << QStringLiteral("Expected command letter") << QStringLiteral("G-code words consist of a letter and a value. Letter was not found.");
    QTest::newRow("error 3") << false << 3 << QStringLiteral("Invalid statement") << QStringLiteral("Grbl '$' system command was not recognized or supported.");
    QTest::newRow("error 11") << false << 11 << QStringLiteral("Line overflow") << QStringLiteral("Max characters per line exceeded. Received command line was not executed.");
    QTest::newRow("error 13") << false << 13 << QStringLiteral("Check Door") << QStringLiteral("Safety door detected as opened and door state initiated.");
    QTest::newRow("error 20") << false << 20 << QStringLiteral("Unsupported command") << QStringLiteral("Unsupported or invalid g-code command found in block.");
    // Some codes have no short text of their own and show a general one with the number in it; the
    // long text still gives the detail.
    QTest::newRow("error 23") << false << 23 << QStringLiteral("Invalid gcode ID:23") << QStringLiteral("G-code command in block requires an integer value.");
    QTest::newRow("error 44") << false << 44 << QStringLiteral("Invalid gcode ID:44") << QStringLiteral("RPM out of range.");
    QTest::newRow("error 49") << false << 49 << QStringLiteral("Self test failed") << QStringLiteral("Power on self test failed. A hard reset is required.");
    QTest::newRow("error 52") << false << 52 << QStringLiteral("Value out of range.") << QStringLiteral("Setting value is out of range.");
    QTest::newRow("error 53") << false << 53 << QStringLiteral("Setting disabled") << QStringLiteral("Setting is not available, possibly due to limited driver support.");
    QTest::newRow("error 54") << false << 54 << QStringLiteral("Invalid gcode ID:54") << QStringLiteral("Retract position is less than drill depth.");
    QTest::newRow("error 58") << false << 58 << QStringLiteral("GRBL command forbidden") << QStringLiteral("Backup stream command is forbidden. To setup main input stream go to Machine -> Properties -> Control channels.");
    QTest::newRow("error 60") << false << 60 << QStringLiteral("SD Card") << QStringLiteral("SD Card mount failed.");
    QTest::newRow("error 64") << false << 64 << QStringLiteral("SD Card") << QStringLiteral("SD Card file empty.");
    QTest::newRow("error 70") << false << 70 << QStringLiteral("Bluetooth") << QStringLiteral("Bluetooth initalization failed.");
    QTest::newRow("alarm 1") << true << 1 << QStringLiteral("Limit switch triggered") << QStringLiteral("Program stopped. Please re-home your maching.");
    QTest::newRow("alarm 2") << true << 2 << QStringLiteral("Soft limits violated") << QStringLiteral("Program stopped. Please check maximum travel settings of your machine under the menu Machine->Properties->Maximum travel. Re-home your machine to clear alarm.");
    QTest::newRow("alarm 6") << true << 6 << QStringLiteral("Reset was issues during homing cycle") << QStringLiteral("Please repeat homing cycle.");
    QTest::newRow("alarm 8") << true << 8 << QStringLiteral("Limit switch is triggered a second time during pulloff") << QStringLiteral("Your machine tried to pull back of a switch and hit it a second time during a homing cycle. Your Homing Pulloff value was not sufficient to enable the axis to move far enough away from the switch. Increase pulloff distance under the menu Machine->Properties->Homing.");
    QTest::newRow("alarm 9") << true << 9 << QStringLiteral("Limit switch not reached during homing cycle") << QStringLiteral("Please check your maximum travel settings under the menu Machine->Properties->Maximum travel and repeat homing cycle. Search distance is defined as 1.5*max_travel on search and 5*pulloff on locate phases.");
    QTest::newRow("alarm 10") << true << 10 << QStringLiteral("Emergency stop") << QStringLiteral("Emergency stop signal received.");
    QTest::newRow("alarm 14") << true << 14 << QStringLiteral("Spindle alarm") << QStringLiteral("Spindle at speed timeout. Press Reset to clear alarm.");
    QTest::newRow("alarm 15") << true << 15 << QStringLiteral("Second limit switch not reached") << QStringLiteral("Second limit switch not reached during autosquaring procedure. Please decrease your machine skew to the value not greater than 5% of the max travel size and repeat homing.");
    QTest::newRow("alarm 16") << true << 16 << QStringLiteral("Arc failed") << QStringLiteral("Arc ok signal not received!");
    QTest::newRow("alarm 17") << true << 17 << QStringLiteral("Stop voltage reached") << QStringLiteral("Feedback voltage reached stop value. Please check feed rate control settings!");
    QTest::newRow("alarm 18") << true << 18 << QStringLiteral("Encoder error") << QStringLiteral("Encoder error exceeds max value!");
}

// Looks up both texts directly, then sends the same code through a reply line. The second step
// ties the parser to the same table, so the two cannot drift apart unnoticed. It also serves the
// rows of unknownCodes().
void TestErrors::texts()
{
    QFETCH(bool, alarm);
    QFETCH(int, code);
    QFETCH(QString, shortText);
    QFETCH(QString, longText);
    QCOMPARE(alarm ? controller::cncAlarmShortText(code) : controller::cncErrorShortText(code), shortText);
    QCOMPARE(alarm ? controller::cncAlarmText(code) : controller::cncErrorText(code), longText);
    if (code < 0)
        return; // no reply carries a negative number
    // What a reply with that code shows.
    const QString reply = (alarm ? QStringLiteral("ALARM:%1") : QStringLiteral("error:%1")).arg(code);
    QCOMPARE(error::CommandCategory::parse(reply).message(), longText);
}

void TestErrors::unknownCodes_data()
{
    QTest::addColumn<bool>("alarm");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("longText");
    // The numbers lie in the gaps of the table, past its end and below its start. The short text
    // is the same for all of them, while the long one names the code.
    for (int code : {55, 56, 57, 59, 65, 69, 71, 100, -1})
        QTest::addRow("error %d", code) << false << code << "Unknown error"
                                        << QStringLiteral("Unknown error code %1.").arg(code);
    // Alarms 12 and 13 lie in a gap before 14; 0 and 19 lie just outside the table.
    for (int code : {0, 12, 13, 19})
        QTest::addRow("alarm %d", code) << true << code << "Unknown alarm"
                                        << QStringLiteral("Unknown alarm code %1.").arg(code);
}

void TestErrors::unknownCodes()
{
    // QFETCH reads the row of the test function now running, so the checks can be shared as long
    // as both data functions declare the same columns: alarm, code, shortText and longText.
    texts();
}

void TestErrors::nextErrorCodeWalksTheTable()
{
    QCOMPARE(controller::nextCncErrorCode(0), 1);
    // Steps over the gap of 55 to 57 and lands on the next code in the table.
    QCOMPARE(controller::nextCncErrorCode(54), 58);
    QCOMPARE(controller::nextCncErrorCode(58), 60);
    QCOMPARE(controller::nextCncErrorCode(64), 70);
    // 70 is the last code, so 71 stands for the end. Codes beyond the table give 71 too, which
    // lets a loop stop on one value.
    QCOMPARE(controller::nextCncErrorCode(70), 71);
    QCOMPARE(controller::nextCncErrorCode(100), 71);
    QList<int> visited;
    // Starts at 0, which is itself an entry, and stops at the end value. The loop ends because
    // each step has to move up; a step that stayed in place would hang the test.
    for (int code = 0; code != 71; code = controller::nextCncErrorCode(code))
        visited << code;
    // Every code of the table once, in order, none of the gaps.
    QCOMPARE(visited.size(), 62);
    // Together with the count this pins the set: the size alone would not notice one code swapped
    // for another.
    for (int gap : {55, 56, 57, 59, 65, 66, 67, 68, 69})
        QVERIFY(!visited.contains(gap));
    // Each code that the walk offers must have a text. qAsConst keeps the range loop from
    // detaching the shared list.
    for (int code : qAsConst(visited))
        QVERIFY2(controller::cncErrorShortText(code) != QLatin1String("Unknown error"), qPrintable(QString::number(code)));
}

void TestErrors::categories()
{
    // A default-built error means no error: its code is -1, and asking for a detail gives an
    // invalid QVariant.
    const error::Error none;
    QVERIFY(!none.isError());
    QCOMPARE(none.code(), -1);
    QCOMPARE(none.message(), QString());
    // The category ids are compared with fixed numbers, so changing one fails here.
    QCOMPARE(none.categoryId(), quint64(0xa19c66205782feb7ULL));
    QVERIFY(!none.detail("type").isValid());

    const error::Error generic = error::GenericCategory::error();
    // Code 0 is a real error in this category too.
    QCOMPARE(generic.code(), 0);
    QCOMPARE(generic.message(), QStringLiteral("Generic"));
    QCOMPARE(generic.categoryId(), quint64(0x0a1154e8b08e3f3bULL));

    QCOMPARE(error::CommandCheckCategory::error(0).message(), QStringLiteral("Bad subroutine repeat count"));
    // A code without a text of its own falls back to a general one; the category stays the same.
    QCOMPARE(error::CommandCheckCategory::error(99).message(), QStringLiteral("Error"));
    QCOMPARE(error::CommandCheckCategory::error(99).categoryId(), quint64(0x9fa84647ef99fbe9ULL));
    QCOMPARE(error::CommandCategory::instance()->id(), quint64(0x2e8d339db16c668fULL));
    // Compares the pointers: repeated calls must give the same object.
    QCOMPARE(error::CommandCategory::instance(), error::CommandCategory::instance()); // one per process

    error::Error withDetail(7, error::CommandCategory::instance());
    withDetail.setDetail("type", 1);
    // Setting a detail again replaces the earlier value, so 0 is read back and not 1.
    withDetail.setDetail("type", 0);
    QCOMPARE(withDetail.detail("type").toInt(), 0);
    QCOMPARE(withDetail.message(), controller::cncErrorText(7));
}

void TestErrors::errorFromCommandNamesIt()
{
    // The command lives in a shared pointer, because the error holds on to it weakly and the test
    // has to control when the last strong reference goes.
    TCommand command = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G1 X1"), TCommandContext());
    // A message line comes before the final reply. It has a colon as well, but the error must come
    // from "error:22".
    command->appendResponse("[MSG:x]");
    command->addResponse("error:22");
    error::Error e = error::CommandCategory::fromCommand(command);
    QCOMPARE(e.code(), 22);
    QCOMPARE(error::CommandCategory::errorType(e), 0);
    // The error leads back to the very command it came from, not to a copy.
    QCOMPARE(error::CommandCategory::command(e), command);

    TCommand fine = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G0"), TCommandContext());
    fine->addResponse("ok");
    const error::Error noError = error::CommandCategory::fromCommand(fine);
    QVERIFY(!noError.isError());
    // A command that ended with "ok" gives an error without a command attached.
    QVERIFY(!error::CommandCategory::command(noError));

    // A weak reference: the error does not keep the command.
    command.reset();
    // The reset dropped the last strong reference, so the lookup now gives null. Code that needs
    // the command later must hold its own pointer and must check the result.
    QVERIFY(!error::CommandCategory::command(e));
}

void TestErrors::errorTravelsThroughQueuedSignals()
{
    ErrorSender sender;
    error::Error received;
    QObject receiver;
    // The receiver is the context object: the lambda runs in its thread, and the connection ends
    // with it. It is declared after the variable the lambda writes to, so it is destroyed first.
    connect(&sender, &ErrorSender::failed, &receiver, [&](const error::Error &e) { received = e; },
            Qt::QueuedConnection);
    // The error is a temporary that is gone once this statement ends; the queued call delivers the
    // stored copy later.
    emit sender.failed(error::CommandCategory::parse("ALARM:10"));
    // Runs the event loop until the queued call has arrived. A plain QVERIFY would still see the
    // default-built error.
    QTRY_VERIFY(received.isError());
    QCOMPARE(received.code(), 10);
    QCOMPARE(received.message(), QStringLiteral("Emergency stop signal received."));
}

QCNC_TEST(TestErrors)
#include "TestErrors.moc"
