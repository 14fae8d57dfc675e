/*
 * Drives CncStatus with status report lines and checks the values it then holds, the signals it
 * sends, their order and its log. In the main table test, earlier lines set up the model,
 * SignalOrder is attached, one more line is handled, and valueOf() reads the values a row names.
 * Further tests cover state texts, reset(), the log, the parsing helpers and the limits on analog
 * values and pin names. The signal order is part of what is checked, so moving a step in the
 * report handling can fail rows whose values are still right.
 */
#include "controller/CncStatus.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace controller;

namespace {

// Every signal of the status model, by name, in the order they fire.
class SignalOrder : public QObject
{
    Q_OBJECT
public:
    explicit SignalOrder(CncStatus *status)
    {
        // methodOffset() skips the methods of the base classes, so only the model's own signals
        // are hooked up. A signal added to CncStatus is picked up without a change here, and the
        // rows that trigger it then have to list it.
        const QMetaObject *meta = status->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // reportHandled closes every report; reports() counts it apart.
            if (method.methodType() == QMetaMethod::Signal && method.name() != "reportHandled")
                connect(status, method, this, slot);
        }
    }
    QStringList names;

public slots:
    // sender() and senderSignalIndex() are only meaningful while a signal is being delivered, so
    // record() can't be called directly. Model and recorder live in the same thread, so delivery
    // is immediate and names keeps the order of emission.
    void record() { names << QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()); }
};

// The result has six numbers whatever the report held, so a position of three axes reads back as
// "1,2,3,0,0,0".
QString vectorText(const Vector6D &v)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << QString::number(double(v[i]));
    return parts.join(QLatin1Char(','));
}

QString listText(const QList<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v);
    return parts.join(QLatin1Char(','));
}

// The values a table row can name, read through the getters.
QVariant valueOf(const CncStatus &s, const QString &name)
{
    // Built once, on the first call. Each getter wraps its value in a QVariant; bools put through
    // arg() come out as 1 or 0, while a plain bool reads as true or false.
    static const QHash<QString, std::function<QVariant(const CncStatus &)>> getters{
        {"status", [](const CncStatus &s) { return QVariant(int(s.status())); }},
        {"valid", [](const CncStatus &s) { return QVariant(s.isValid()); }},
        {"mpos", [](const CncStatus &s) { return QVariant(vectorText(s.machinePosition())); }},
        {"wco", [](const CncStatus &s) { return QVariant(vectorText(s.workOffset())); }},
        {"movingAxis", [](const CncStatus &s) { return QVariant(s.movingAxis()); }},
        {"feed", [](const CncStatus &s) { return QVariant(s.feedRate()); }},
        {"spindle", [](const CncStatus &s) { return QVariant(s.spindleSpeed()); }},
        {"measured", [](const CncStatus &s) {
             // An empty optional becomes the text none, which keeps a missing measurement apart
             // from a measured 0.
             return s.realSpindleSpeed() ? QVariant(*s.realSpindleSpeed()) : QVariant(QStringLiteral("none"));
         }},
        {"buffer", [](const CncStatus &s) { return QVariant(s.bufferSize()); }},
        {"blocks", [](const CncStatus &s) { return QVariant(s.freePlannerBlocksCount()); }},
        {"maxBuffer", [](const CncStatus &s) { return QVariant(s.maxBufferSize()); }},
        {"maxBlocks", [](const CncStatus &s) { return QVariant(s.maxPlannerBlocksCount()); }},
        {"reportedBlocks", [](const CncStatus &s) { return QVariant(s.reportedFreePlannerBlocks()); }},
        {"host", [](const CncStatus &s) { return QVariant(s.isHostControl()); }},
        {"pendant", [](const CncStatus &s) { return QVariant(s.isMpgControl()); }},
        {"sys", [](const CncStatus &s) { return QVariant(quint64(s.sysFlags().value())); }},
        {"bluetooth", [](const CncStatus &s) { return QVariant(s.isBluetoothActive()); }},
        {"bit15", [](const CncStatus &s) { return QVariant(s.sysFlagBit15()); }},
        {"homed", [](const CncStatus &s) { return QVariant(s.isHomed()); }},
        {"homedMask", [](const CncStatus &s) { return QVariant(s.homedAxesMask()); }},
        {"xHomed", [](const CncStatus &s) { return QVariant(s.isAxisHomed(X)); }},
        {"yHomed", [](const CncStatus &s) { return QVariant(s.isAxisHomed(Y)); }},
        {"zHomed", [](const CncStatus &s) { return QVariant(s.isAxisHomed(Z)); }},
        {"overrides", [](const CncStatus &s) {
             return QVariant(QStringLiteral("%1,%2,%3").arg(s.feedOverride()).arg(s.rapidOverride()).arg(s.spindleOverride()));
         }},
        {"accessories", [](const CncStatus &s) { return QVariant(s.accessoryState()); }},
        {"flags", [](const CncStatus &s) {
             return QVariant(QStringLiteral("S%1F%2M%3").arg(s.isSpindleCw()).arg(s.isFlood()).arg(s.isMist()));
         }},
        {"toolWorking", [](const CncStatus &s) { return QVariant(s.isToolWorking()); }},
        {"thc", [](const CncStatus &s) {
             return QVariant(QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                                 .arg(s.thcRate())
                                 .arg(s.thcMinFeedRate())
                                 .arg(s.thcMinHeight())
                                 .arg(s.thcMaxHeight())
                                 .arg(s.thcAbsRate())
                                 .arg(s.thcArcVoltage())
                                 .arg(s.thcSignals()));
         }},
        {"adc", [](const CncStatus &s) { return QVariant(listText(s.adcValues())); }},
        {"encoders", [](const CncStatus &s) {
             // arg() with three strings fills %1 to %3 in one pass; the next arg() fills the
             // lowest marker left, %4. An empty list leaves nothing between its semicolons, as in
             // "1,2;;;4".
             return QVariant(QStringLiteral("%1;%2;%3;%4")
                                 .arg(listText(s.encoderPositions()), listText(s.encoderErrors()),
                                      listText(s.encoderVelocities()))
                                 .arg(s.encoderAlarms()));
         }},
        {"tool", [](const CncStatus &s) {
             return QVariant(QStringLiteral("%1,%2").arg(s.currentTool().first).arg(s.currentTool().second));
         }},
    };
    const auto getter = getters.value(name);
    // A misspelt name in a row gives an empty function here. Ending the run makes the mistake show
    // up at once, with the name in the message.
    if (!getter)
        qFatal("no getter named %s", qPrintable(name));
    return getter(s);
}

using Values = QVariantMap;

// MPG:0 and the 15 free blocks equal the starting values, so they raise no mpgChanged or
// maxPlannerBlocksCountChanged. The order of fields here isn't quite the order of handling: Xs
// stands before Xi and Xo, yet extBoardStatusChanged comes last.
const char fullReport[] = "<Idle|MPos:1.000,2.000,3.000,4.000|WCO:0.500,0.000,0.000,0.000|FS:1200,8000,7950|"
                          "Bf:15,128|MPG:0|UPTIME:77|Sys:256|H:1,7|Ov:110,100,90|A:SM|THC:5,10,3,7,1,120.5,UE|"
                          "Pn:XP|Adc:1.5,3.3|EncPos:1,2|EncErr:0,0|EncVel:5,6|EncAlm:1|T:3,1|Op:SF|Xs:Idle|"
                          "Xi:I1|Xo:O2>";

} // namespace

Q_DECLARE_METATYPE(Values)

// The status report: each line updates the model, and each change is told by
// its own signal, in the order the fields are handled.
class TestCncStatus : public QObject
{
    Q_OBJECT
private slots:
    void reports_data();
    // Qt Test calls the slot ending in _data first and then runs its partner once for each row,
    // here with a new CncStatus each time.
    void reports();
    void stateTexts_data();
    void stateTexts();
    void resetAfterARun();
    void viewsFollowTheFirstReportAfterAReset_data();
    void viewsFollowTheFirstReportAfterAReset();
    void changesAreLoggedAndRepeatsAreNot();
    void helpers();
    void analogValuesBeyondTheBoardsChannels_data();
    void analogValuesBeyondTheBoardsChannels();
    void pinsBeyondAnyBoardAreIgnored();
};

void TestCncStatus::reports_data()
{
    // before holds the lines handled unobserved, line the one under test, signalOrder everything
    // it must send except reportHandled, and values only the getters worth checking in that row.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("signalOrder");
    QTest::addColumn<Values>("values");

    const QString first = "<Idle|MPos:1.000,2.000,3.000|FS:0,0>";
    // movingAxis is 0 although X, Y and Z all change, and reportedBlocks is -1 since the line has
    // no Bf. FS:0,0 equals the starting speeds, so neither speed signal is sent.
    QTest::newRow("first report: state before validity")
        << QStringList{} << first << QStringList{"statusChanged", "validityChanged", "machinePosChanged"}
        << Values{{"status", int(DeviceStatus::IDLE)}, {"mpos", "1,2,3,0,0,0"}, {"movingAxis", 0}, {"reportedBlocks", -1},
                  {"feed", 0.0}, {"spindle", 0.0}, {"measured", "none"}, {"thc", "0,0,0,0,0,0,"}, {"adc", ""}};
    QTest::newRow("the same report again emits nothing") << QStringList{first} << first << QStringList{}
                                                         << Values{{"mpos", "1,2,3,0,0,0"}};
    // Hold without a number is no known state, so the model goes back to UNKNOWN and validity
    // falls with it. The position is the same, hence no third signal.
    QTest::newRow("state undetermined again")
        << QStringList{first} << "<Hold|MPos:1,2,3>" << QStringList{"statusChanged", "validityChanged"}
        << Values{{"status", int(DeviceStatus::UNKNOWN)}, {"valid", false}};

    // 15 is already the starting maximum, so maxPlannerBlocksCountChanged is absent; the buffer
    // maximum starts at 0 and rises to 128. Telling the maximum first means that a slot on
    // bufferSizeChanged finds a maximum that already fits the size.
    QTest::newRow("Bf of an Idle report: maximum before size")
        << QStringList{} << "<Idle|Bf:15,128>"
        << QStringList{"statusChanged", "validityChanged", "freePlannerBlocksCountChanged", "maxBufferSizeChanged",
                       "bufferSizeChanged"}
        << Values{{"blocks", 15}, {"maxBlocks", 15}, {"buffer", 128}, {"maxBuffer", 128}};
    QTest::newRow("more free blocks than ever")
        << QStringList{} << "<Idle|Bf:16,100>"
        << QStringList{"statusChanged", "validityChanged", "maxPlannerBlocksCountChanged",
                       "freePlannerBlocksCountChanged", "maxBufferSizeChanged", "bufferSizeChanged"}
        << Values{{"blocks", 16}, {"maxBlocks", 16}, {"maxBuffer", 100}};
    QTest::newRow("maxima never fall")
        << QStringList{"<Idle|Bf:15,128>"} << "<Idle|Bf:3,20>"
        << QStringList{"freePlannerBlocksCountChanged", "bufferSizeChanged"}
        << Values{{"blocks", 3}, {"buffer", 20}, {"maxBuffer", 128}, {"maxBlocks", 15}, {"reportedBlocks", 3}};
    // reportedBlocks takes the 10 from the Run report, while free blocks and buffer size keep the
    // last Idle figures. Only Z differs, from 3 to 5, so the moving axis becomes 2.
    QTest::newRow("Bf ignored outside Idle")
        << QStringList{"<Idle|MPos:1,2,3|Bf:15,128>"} << "<Run|MPos:1,2,5|Bf:10,50>"
        << QStringList{"statusChanged", "machinePosChanged"}
        << Values{{"buffer", 128}, {"maxBuffer", 128}, {"blocks", 15}, {"movingAxis", 2}, {"reportedBlocks", 10}};
    // A report without the field says nothing of the planner.
    QTest::newRow("Bf missing: no reported blocks")
        << QStringList{"<Jog|MPos:1,2,3|Bf:10,50>"} << "<Jog|MPos:1,2,3>" << QStringList{}
        << Values{{"reportedBlocks", -1}};

    // Fewer than three values give a zero vector, not a partly filled one: 1,2,3 turns into zeros,
    // which counts as a move.
    QTest::newRow("two-value position is zero")
        << QStringList{"<Idle|MPos:1,2,3>"} << "<Idle|MPos:5,5>" << QStringList{"machinePosChanged"}
        << Values{{"mpos", "0,0,0,0,0,0"}, {"movingAxis", 0}};
    QTest::newRow("six values and more")
        << QStringList{} << "<Jog|MPos:1,2,3,4,5,6,7>" << QStringList{"statusChanged", "validityChanged", "machinePosChanged"}
        << Values{{"mpos", "1,2,3,4,5,6"}, {"status", int(DeviceStatus::JOG)}};
    // The step from 3 to 4 sets the axis to 2. 4.00000001 then counts as the same position, so
    // there is no position signal and the axis stays.
    QTest::newRow("moving axis keeps its value when nothing moves")
        << QStringList{"<Idle|MPos:1,2,3>", "<Idle|MPos:1,2,4>"} << "<Idle|MPos:1,2,4.00000001|FS:5,0>"
        << QStringList{"feedRateChanged"} << Values{{"movingAxis", 2}, {"feed", 5.0}};
    QTest::newRow("work offset")
        << QStringList{first} << "<Idle|WCO:1,2,3,4>" << QStringList{"workOffsetChanged"}
        << Values{{"wco", "1,2,3,4,0,0"}, {"mpos", "1,2,3,0,0,0"}};

    QTest::newRow("measured speed appears")
        << QStringList{first} << "<Idle|FS:1200,8000,7950>"
        << QStringList{"feedRateChanged", "spindleSpeedChanged", "realSpindleSpeedChanged"}
        << Values{{"feed", 1200.0}, {"spindle", 8000.0}, {"measured", 7950.0}};
    // A report with FS but without a third value means that there is no measurement any more,
    // while a report with no FS at all, as in the next row, says nothing and keeps the old one.
    QTest::newRow("two FS values take the measured speed away")
        << QStringList{"<Idle|FS:1200,8000,7950>"} << "<Idle|FS:1200,8000>"
        << QStringList{"realSpindleSpeedChanged"} << Values{{"measured", "none"}};
    QTest::newRow("FS missing keeps all three")
        << QStringList{"<Idle|FS:1200,8000,7950>"} << "<Idle>" << QStringList{} << Values{{"measured", 7950.0}};

    QTest::newRow("overrides and accessories")
        << QStringList{first} << "<Idle|Ov:100,100,100|A:SF>"
        << QStringList{"feedOverrideChanged", "rapidOverrideChanged", "spindleOverrideChanged",
                       "accessoryStateChanged", "toolWorkingChanged"}
        << Values{{"overrides", "100,100,100"}, {"accessories", "SF"}, {"flags", "S1F1M0"}, {"toolWorking", true}};
    // A is read along with Ov: overrides without A mean that nothing is switched on. This is why
    // the next row, with neither field, keeps CM.
    QTest::newRow("Ov without A clears the accessories")
        << QStringList{"<Idle|Ov:100,100,100|A:SF>"} << "<Idle|Ov:120,100,100>"
        << QStringList{"feedOverrideChanged", "accessoryStateChanged", "toolWorkingChanged"}
        << Values{{"accessories", ""}, {"flags", "S0F0M0"}, {"toolWorking", false}};
    QTest::newRow("no Ov keeps the accessories")
        << QStringList{"<Idle|Ov:100,100,100|A:CM>"} << "<Idle>" << QStringList{}
        << Values{{"accessories", "CM"}, {"flags", "S0F0M1"}, {"toolWorking", true}};

    const QString thc = "<Idle|THC:5,10,3,7,1,120.5,AV|MPG:0>";
    QTest::newRow("torch height control") << QStringList{first} << thc
                                          << QStringList{"thcRateChanged", "thcMinFeedRateChanged",
                                                         "thcMinHeightChanged", "thcMaxHeightChanged",
                                                         "thcAbsRateChanged", "thcArcVoltageChanged",
                                                         "thcSignalsChanged"}
                                          << Values{{"thc", "5,10,3,7,1,120.5,AV"}};
    // Unlike FS and the encoder fields, a missing THC field sets its numbers to 0 and its text to
    // empty, and each of the seven changes is told on its own.
    QTest::newRow("a report without THC clears it")
        << QStringList{thc} << "<Idle>"
        << QStringList{"thcRateChanged", "thcMinFeedRateChanged", "thcMinHeightChanged", "thcMaxHeightChanged",
                       "thcAbsRateChanged", "thcArcVoltageChanged", "thcSignalsChanged"}
        << Values{{"thc", "0,0,0,0,0,0,"}};
    // Here the closing bracket follows the sixth value directly and must not spoil 120.5. Without
    // a seventh value the signal text stays empty as before, so thcSignalsChanged is absent.
    QTest::newRow("THC as the last field")
        << QStringList{first} << "<Idle|THC:5,10,3,7,1,120.5>"
        << QStringList{"thcRateChanged", "thcMinFeedRateChanged", "thcMinHeightChanged", "thcMaxHeightChanged",
                       "thcAbsRateChanged", "thcArcVoltageChanged"}
        << Values{{"thc", "5,10,3,7,1,120.5,"}};

    // 33024 is 32768 + 256, so only bits 15 and 8 are set, and both flags read true.
    QTest::newRow("pendant, uptime, system flags")
        << QStringList{first} << "<Idle|MPG:1|UPTIME:42|Sys:33024>"
        << QStringList{"mpgChanged", "uptimeChanged", "sysFlagsChanged"}
        << Values{{"host", false}, {"pendant", true}, {"sys", 33024}, {"bluetooth", true}, {"bit15", true}};
    QTest::newRow("unknown MPG mode is neither")
        << QStringList{first} << "<Idle|MPG:2>" << QStringList{"mpgChanged"} << Values{{"host", false}, {"pendant", false}};

    // A mask of -1 says that the board gave none. It must not be read as a set of bits, where -1
    // has every bit set: xHomed stays false.
    QTest::newRow("homed without a mask")
        << QStringList{first} << "<Idle|H:1>" << QStringList{"homingChanged"}
        << Values{{"homed", true}, {"homedMask", -1}, {"xHomed", false}};
    // 5 is binary 101, so bits 0 and 2 are set: X and Z are homed and Y isn't.
    QTest::newRow("homed with a mask")
        << QStringList{first} << "<Idle|H:1,5>" << QStringList{"homingChanged"}
        << Values{{"homed", true}, {"homedMask", 5}, {"xHomed", true}, {"yHomed", false}, {"zHomed", true}};
    QTest::newRow("homing unchanged") << QStringList{"<Idle|H:1,5>"} << "<Idle|H:1,5>" << QStringList{}
                                      << Values{{"homedMask", 5}};

    QTest::newRow("tool with one value") << QStringList{first} << "<Idle|T:7>"
                                         << QStringList{"currentToolNumberChanged"} << Values{{"tool", "7,0"}};
    QTest::newRow("encoders: one signal per list")
        << QStringList{first} << "<Idle|EncPos:1,2|EncErr:0.5|EncVel:3|EncAlm:4>"
        << QStringList{"encoderChanged", "encoderChanged", "encoderChanged", "encoderChanged"}
        << Values{{"encoders", "1,2;0.5;3;4"}};
    QTest::newRow("encoders missing are kept")
        << QStringList{"<Idle|EncPos:1,2|EncAlm:4>"} << "<Idle>" << QStringList{} << Values{{"encoders", "1,2;;;4"}};

    // abc, x, nan? and the empty places around the comma read as 0, and so does 99999999999, which
    // is too large for a 32-bit int. Zeros that match the old value send nothing: of FS only the
    // spindle's 12 and of Ov only the 5 are told. MPos stands last in the line, yet its signal
    // comes before those of FS and Ov.
    QTest::newRow("values that are no numbers read as 0")
        << QStringList{first} << "<Idle|FS:abc,12|Ov:x,99999999999,5|T:,|MPos:1,nan?,3>"
        << QStringList{"machinePosChanged", "spindleSpeedChanged", "spindleOverrideChanged"}
        << Values{{"feed", 0.0}, {"spindle", 12.0}, {"overrides", "0,0,5"}, {"tool", "0,0"}, {"mpos", "1,0,3,0,0,0"}};

    // encoderChanged comes four times, once each for EncPos, EncErr, EncVel and EncAlm, so a slot
    // on it has to cope with several calls in one report.
    QTest::newRow("every field, in the order they are handled")
        << QStringList{} << QString::fromLatin1(fullReport)
        << QStringList{"statusChanged", "validityChanged", "machinePosChanged", "workOffsetChanged",
                       "feedRateChanged", "spindleSpeedChanged", "realSpindleSpeedChanged",
                       "freePlannerBlocksCountChanged", "maxBufferSizeChanged", "bufferSizeChanged",
                       "uptimeChanged", "sysFlagsChanged", "homingChanged", "feedOverrideChanged",
                       "rapidOverrideChanged", "spindleOverrideChanged", "accessoryStateChanged",
                       "toolWorkingChanged", "thcRateChanged", "thcMinFeedRateChanged", "thcMinHeightChanged",
                       "thcMaxHeightChanged", "thcAbsRateChanged", "thcArcVoltageChanged", "thcSignalsChanged",
                       "inputsChanged", "adcValuesChanged", "encoderChanged", "encoderChanged", "encoderChanged",
                       "encoderChanged", "currentToolNumberChanged", "outputsChanged", "extBoardInputsChanged",
                       "extBoardOutputsChanged", "extBoardStatusChanged"}
        << Values{{"mpos", "1,2,3,4,0,0"}, {"movingAxis", 0}, {"measured", 7950.0}, {"maxBuffer", 128},
                  {"homedMask", 7}, {"accessories", "SM"}, {"flags", "S1F0M1"}, {"thc", "5,10,3,7,1,120.5,UE"},
                  {"adc", "1.5,3.3"}, {"encoders", "1,2;0,0;5,6;1"}, {"tool", "3,1"}};
}

void TestCncStatus::reports()
{
    QFETCH(QStringList, before);
    QFETCH(QString, line);
    QFETCH(QStringList, signalOrder);
    QFETCH(Values, values);

    CncStatus status;
    for (const QString &earlier : before)
        QVERIFY(status.handleResponseLine(earlier));
    SignalOrder order(&status);
    QSignalSpy handled(&status, &CncStatus::reportHandled);
    QVERIFY(status.handleResponseLine(line));
    QCOMPARE(order.names, signalOrder);
    // reportHandled must come exactly once, even when nothing changed.
    QCOMPARE(handled.size(), 1);
    // Both sides are compared as text, so a row may write 33024 as an int although the getter
    // returns a quint64, or 1200.0 where the text is 1200.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        QCOMPARE(valueOf(status, it.key()).toString(), it.value().toString());
}

void TestCncStatus::stateTexts_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("state");
    // predicates lists the names that hold, split by blanks and in the order of the list in
    // stateTexts(); an empty text means that none holds, not even valid.
    QTest::addColumn<QString>("predicates");
    QTest::newRow("Idle") << "<Idle|MPos:0,0,0>" << int(DeviceStatus::IDLE) << "valid idle idleOrAlarm jogOrIdle iac";
    QTest::newRow("Alarm") << "<Alarm>" << int(DeviceStatus::ALARM) << "valid alarm idleOrAlarm iac";
    QTest::newRow("Check") << "<Check|Pn:X>" << int(DeviceStatus::CHECK) << "valid check iac";
    // Hold:0 and Hold:1 share hold but differ in complete and in progress. Queue belongs to
    // holdOrQueue without being a hold.
    QTest::newRow("Hold:0") << "<Hold:0|MPos:0,0,0>" << int(DeviceStatus::HOLD0)
                            << "valid holdComplete hold holdOrQueue";
    QTest::newRow("Hold:1") << "<Hold:1>" << int(DeviceStatus::HOLD1) << "valid holdInProgress hold holdOrQueue";
    QTest::newRow("Queue") << "<Queue>" << int(DeviceStatus::QUEUE) << "valid holdOrQueue";
    QTest::newRow("Hold alone") << "<Hold|MPos:0,0,0>" << int(DeviceStatus::UNKNOWN) << "";
    QTest::newRow("Door:3") << "<Door:3>" << int(DeviceStatus::DOOR3) << "valid";
    QTest::newRow("Jog after a comma") << "<Jog,MPos:0,0,0>" << int(DeviceStatus::JOG) << "valid jog jogOrIdle";
    QTest::newRow("empty") << "<|MPos:1,2,3>" << int(DeviceStatus::UNKNOWN) << "";
    QTest::newRow("lower case") << "<idle>" << int(DeviceStatus::UNKNOWN) << "";
}

void TestCncStatus::stateTexts()
{
    QFETCH(QString, line);
    QFETCH(int, state);
    QFETCH(QString, predicates);
    CncStatus status;
    status.handleResponseLine(line);
    QCOMPARE(int(status.status()), state);
    QStringList held;
    const QList<QPair<QString, bool>> all{
        {"valid", status.isValid()},
        {"idle", status.isIdle()},
        {"alarm", status.isAlarm()},
        {"run", status.isRun()},
        {"home", status.isHome()},
        {"jog", status.isJog()},
        {"check", status.isCheck()},
        {"holdComplete", status.isHoldComplete()},
        {"holdInProgress", status.isHoldInProgress()},
        {"hold", status.isHold()},
        {"holdOrQueue", status.isHoldOrQueue()},
        {"idleOrAlarm", status.isIdleOrAlarm()},
        {"jogOrIdle", status.isJogOrIdle()},
        {"iac", status.isIdleAlarmOrCheck()},
    };
    for (const auto &p : all) {
        if (p.second)
            held << p.first;
    }
    QCOMPARE(held.join(' '), predicates);
    // isNotHold() must be the exact opposite in each state of the table, UNKNOWN included.
    QCOMPARE(status.isNotHold(), !status.isHold());
    QCOMPARE(status.statusText(), DeviceStatus::statusText(DeviceStatus::Status(state)));
}

void TestCncStatus::resetAfterARun()
{
    CncStatus status;
    status.handleResponseLine(QString::fromLatin1(fullReport));
    // A Run report without Pn and Op clears the pins that fullReport had set, and its Bf is left
    // out of the sizes as the state isn't Idle. Only the fourth axis moves, from 4 to 9, giving
    // index 3.
    status.handleResponseLine("<Run|MPos:1,2,3,9|Bf:16,200|Xs:Idle>");
    QCOMPARE(status.movingAxis(), 3);

    SignalOrder order(&status);
    QSignalSpy validity(&status, &CncStatus::validityChanged);
    QSignalSpy homing(&status, &CncStatus::homingChanged);
    QSignalSpy inputs(&status, &CncStatus::inputsChanged);
    status.reset();
    // The reset drops the validity without a signal, though statusChanged is sent. The next valid
    // report then tells it, which the count of 1 at the end checks.
    QCOMPARE(validity.count(), 0);
    QCOMPARE(homing.count(), 1);
    QCOMPARE(inputs.count(), 0); // the last report had cleared them already
    // The extension board's state first: the pins were clear already.
    QCOMPARE(order.names.first(), QString("extBoardStatusChanged"));
    QVERIFY(order.names.contains(QString("statusChanged")));
    QCOMPARE(status.status(), DeviceStatus::UNKNOWN);
    // 15 and 0 are the starting maxima, so figures learned from one board don't carry over to the
    // next.
    QCOMPARE(status.maxPlannerBlocksCount(), 15);
    QCOMPARE(status.maxBufferSize(), 0);
    QCOMPARE(status.bufferSize(), 0);
    QCOMPARE(status.movingAxis(), 0);
    QCOMPARE(status.machinePosition(), Vector6D());
    QVERIFY(!status.realSpindleSpeed());
    QCOMPARE(status.accessoryState(), QString());
    QVERIFY(status.adcValues().isEmpty());
    QCOMPARE(status.currentTool(), qMakePair(0, 0));
    QVERIFY(!status.isHomed());
    QCOMPARE(status.homedAxesMask(), 0);
    QVERIFY(!status.inputs()->isActive(1));
    QVERIFY(!status.outputs()->isActive(1));
    QVERIFY(!status.extBoardInputs()->isActive(1));
    QCOMPARE(status.extBoardStatus(), DeviceStatus::DISCONECTED); // nothing is known of it until a report
    QCOMPARE(status.inputs()->property("x").toInt(), 0);

    // The next report brings the cleared pins back with their signal.
    status.handleResponseLine("<Idle|Pn:X>");
    QCOMPARE(inputs.count(), 1);
    QCOMPARE(validity.count(), 1);
}

void TestCncStatus::viewsFollowTheFirstReportAfterAReset_data()
{
    // A view draws what the model holds whenever the model tells it of a
    // change; after the reset, the board's first report must be on screen.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("spindle output, none after") << "<Run|Op:S|A:S>" << "<Idle|Bf:15,128>";
    QTest::newRow("output without accessories") << "<Run|Op:F>" << "<Idle>";
    QTest::newRow("input, none after") << "<Idle|Pn:XP>" << "<Idle>";
    QTest::newRow("extension board pins") << "<Idle|Xs:Idle|Xi:I1|Xo:O2>" << "<Idle>";
    // Had the model still compared with the pins from before the reset, the second report would
    // count as no change, no signal would follow and the view would stay blank.
    QTest::newRow("the same pin again") << "<Idle|Op:S|Pn:X|Xs:Idle|Xo:O2>" << "<Idle|Op:S|Pn:X|Xs:Idle|Xo:O2>";
}

void TestCncStatus::viewsFollowTheFirstReportAfterAReset()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    CncStatus status;
    // What the views show: each part redrawn from the model on its own signal.
    QString outputs, inputs, extInputs, extOutputs;
    DeviceStatus::Status extState = status.extBoardStatus();
    // view is only the context object that ties the connections to a lifetime. Declared after the
    // strings, it's destroyed before them, so no lambda can write to a string that is gone.
    QObject view;
    // Outputs and accessories are drawn as one text, so this runs on both signals; with only one
    // of them connected, a change in the other would leave an outdated text.
    const auto drawOutputs = [&]() { outputs = status.accessoryState() + QLatin1Char('|') + activeSignalsText(*status.outputs()); };
    connect(&status, &CncStatus::outputsChanged, &view, drawOutputs);
    connect(&status, &CncStatus::accessoryStateChanged, &view, drawOutputs);
    connect(&status, &CncStatus::inputsChanged, &view, [&]() { inputs = activeSignalsText(*status.inputs()); });
    connect(&status, &CncStatus::extBoardInputsChanged, &view,
            [&]() { extInputs = activeSignalsText(*status.extBoardInputs()); });
    connect(&status, &CncStatus::extBoardOutputsChanged, &view,
            [&]() { extOutputs = activeSignalsText(*status.extBoardOutputs()); });
    connect(&status, &CncStatus::extBoardStatusChanged, &view, [&]() { extState = status.extBoardStatus(); });
    const auto shown = [&]() { return QStringList{outputs, inputs, extInputs, extOutputs, QString::number(extState)}; };
    const auto model = [&]() {
        return QStringList{status.accessoryState() + QLatin1Char('|') + activeSignalsText(*status.outputs()),
                           activeSignalsText(*status.inputs()), activeSignalsText(*status.extBoardInputs()),
                           activeSignalsText(*status.extBoardOutputs()), QString::number(status.extBoardStatus())};
    };
    // The outputs text isn't empty even when nothing is on: it's then a single bar. Rows whose
    // first line brings no output send no output signal, so the view has to be drawn once by hand.
    drawOutputs();

    status.handleResponseLine(before);
    QCOMPARE(shown(), model());
    // A lost link or a reset: nothing is known of the board, nothing shown.
    status.reset();
    QCOMPARE(shown(), model());
    // Being equal to the model isn't enough here, as both could still show the old pins; the blank
    // texts are asked for outright.
    QCOMPARE(shown(), (QStringList{"|", "", "", "", QString::number(DeviceStatus::DISCONECTED)}));
    status.handleResponseLine(after);
    QCOMPARE(shown(), model());
}

void TestCncStatus::changesAreLoggedAndRepeatsAreNot()
{
    CncStatus status;
    testsupport::MessageCapture log;
    status.handleResponseLine("<Hold:0|WCO:1,0,0|FS:10,20,19.5|Ov:100,100,100|A:S|H:1,3>");
    const QString all = log.all();
    QVERIFY2(all.contains("[status] Status changed: HOLD0"), qPrintable(all));
    QVERIFY(all.contains("[status] Work offset changed"));
    QVERIFY(all.contains("[status] Feed rate changed 10"));
    QVERIFY(all.contains("[status] Real spindle speed changed 19.5"));
    QVERIFY(all.contains("[status] Accessory state changed \"S\""));
    QVERIFY(all.contains("[status] Tool working changed true"));
    QVERIFY(all.contains("[status] Homing done flags ('global homing done' and 'per axis homing done "
                         "bitmask'): true 3"));
    QVERIFY(!all.contains("Rapid override changed 0"));
    const int count = log.messages().size();
    // The very same line again must add no message, so the count stays.
    status.handleResponseLine("<Hold:0|WCO:1,0,0|FS:10,20,19.5|Ov:100,100,100|A:S|H:1,3>");
    QCOMPARE(log.messages().size(), count);
    // Leaving out 19.5 takes the measured speed away, which is logged as none.
    status.handleResponseLine("<Hold:0|WCO:1,0,0|FS:10,20|Ov:100,100,100|A:S|H:1,3>");
    QVERIFY(log.contains("[status] Real spindle speed changed none"));
}

void TestCncStatus::helpers()
{
    QCOMPARE(parseDoubleList("1,,2.5,x", ","), (QList<double>{1.0, 0.0, 2.5, 0.0}));
    // An empty text is one empty place, so the list holds a single 0 and isn't empty.
    QCOMPARE(parseDoubleList("", ","), QList<double>{0.0});
    QCOMPARE(parseVector6("1,2,3,4,5,6,7")[5], 6.0f);
    // A place left empty still counts: "1,,3" has three and is used, while "1,2" has two and gives
    // zeros.
    QCOMPARE(parseVector6("1,2"), Vector6D());
    QCOMPARE(parseVector6("1,,3")[1], 0.0f);

    CncStatus status;
    status.handleResponseLine("<Idle|FS:0,12000>");
    QCOMPARE(status.spindleSpeedText(true), QString("12000"));
    status.handleResponseLine("<Idle|FS:0,12000,11950.4>");
    QCOMPARE(status.spindleSpeedText(false), QString("12000"));
    QCOMPARE(status.spindleSpeedText(true), QString("12000, 11950.4"));
}

void TestCncStatus::analogValuesBeyondTheBoardsChannels_data()
{
    // A report of thousands of analog values made every report cost the GUI
    // thread more than the poll interval: only the board's channels are taken.
    QTest::addColumn<int>("channels"); // as the board reported them; 0 before identification
    QTest::addColumn<int>("values");   // in the report
    QTest::addColumn<int>("taken");
    QTest::newRow("board of 2, report of 2") << 2 << 2 << 2;
    QTest::newRow("board of 2, report of 3") << 2 << 3 << 2;
    // A count of 0 means not known yet, so the default limit applies, not a limit of none. A count
    // above maxAnalogChannels, like 100000, is cut to it.
    QTest::newRow("not identified yet") << 0 << 8000 << CncStatus::defaultAnalogChannels;
    QTest::newRow("not identified, few values") << 0 << 3 << 3;
    QTest::newRow("board claiming 100000") << 100000 << 8000 << CncStatus::maxAnalogChannels;
}

void TestCncStatus::analogValuesBeyondTheBoardsChannels()
{
    QFETCH(int, channels);
    QFETCH(int, values);
    QFETCH(int, taken);
    CncStatus status;
    status.setAnalogChannelCount(channels);
    // Value i is i itself, so the last one kept equals the number kept. That shows that the first
    // channels are taken: with 3 values for a board of 2, adcValues() is 1,2.
    QStringList numbers;
    for (int i = 1; i <= values; ++i)
        numbers << QString::number(i);
    const QString line = "<Idle|Adc:" + numbers.join(',') + ">";
    testsupport::MessageCapture log;
    status.handleResponseLine(line);
    status.handleResponseLine(line);
    QCOMPARE(status.adcValues().size(), taken);
    QCOMPARE(status.adcValues().last(), double(taken));
    const QByteArray last = "ain" + QByteArray::number(taken);
    const QByteArray beyond = "ain" + QByteArray::number(taken + 1);
    QCOMPARE(status.inputs()->property(last.constData()).toDouble(), double(taken));
    // The script property for the next channel must not exist at all; one holding 0 would still be
    // valid.
    QVERIFY(!status.inputs()->property(beyond.constData()).isValid());
    // Said once, not at every report.
    QCOMPARE(log.all().count(QLatin1String("analog values")), values > taken ? 1 : 0);

    // A board identified later sets its own count.
    status.setAnalogChannelCount(1);
    status.handleResponseLine(line);
    QCOMPARE(status.adcValues().size(), 1);
}

void TestCncStatus::pinsBeyondAnyBoardAreIgnored()
{
    // Every pin name is a script property: thousands of names made each
    // report cost more than the poll interval.
    QString inputs;
    QString boardInputs;
    // Names run on without a separator, as in "XQ1Q2", with the digits belonging to the letter
    // before them. 2000 of them is far past the limit of 256.
    for (int n = 1; n <= 2000; ++n) {
        inputs += QStringLiteral("Q%1").arg(n);
        boardInputs += QStringLiteral("I%1").arg(n);
    }
    const QString line = "<Idle|Pn:X" + inputs + "|Op:S" + inputs + "|Xs:Idle|Xi:" + boardInputs + ">";
    CncStatus status;
    testsupport::MessageCapture log;
    status.handleResponseLine(line);
    status.handleResponseLine(line);
    // Three fields exceed the limit in each of two reports, yet the notice comes once in all.
    QCOMPARE(log.all().count(QLatin1String("names more than 256 pins")), 1);
    QVERIFY(status.inputs()->isActive(1)); // X, named first
    QVERIFY(status.inputs()->states().value(QStringLiteral("Q255")));
    // X takes the first of the 256 places, so Q1 to Q255 fill the rest and Q256 is the first name
    // left out. S does the same for the outputs; Xi has no name in front, so there it's I257.
    QVERIFY(!status.inputs()->states().contains(QStringLiteral("Q256")));
    QVERIFY(status.outputs()->isActive(1)); // S
    QVERIFY(!status.outputs()->states().contains(QStringLiteral("Q256")));
    QVERIFY(status.extBoardInputs()->isActive(16));
    QVERIFY(!status.extBoardInputs()->states().contains(QStringLiteral("I257")));
}

// The moc output serves both Q_OBJECT classes of this .cpp; without it neither the record() slot
// nor the test slots could be found by name.
QCNC_TEST(TestCncStatus)
#include "TestCncStatus.moc"
