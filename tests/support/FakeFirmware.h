#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

namespace testsupport {

// The firmware side of the controller's wire protocol, as the board speaks it,
// without any transport: bytes from the host go in through receive(), bytes
// for the host come out through output(). FakeController puts it behind a TCP
// port or a pseudo-terminal.
//
// What it does:
// - lines end at "\r" or "\n"; a line that ends with a sequence tag (0xC0,
//   three digits, 0xC0) is answered with that tag at the end of every reply
//   line; lines are answered one after the other, in order;
// - it keeps an account of its receive buffer: every byte of a line counts
//   from its arrival until the line has been answered; more than the capacity
//   (128 by default) is an overflow (overflowed());
// - a line that makes it store something in its non-volatile memory ("$N=V",
//   "$RST=...", "$N0=...", "$I=...", "G10 L1", "G10 L2", "G10 L20",
//   "G28.1", "G30.1", also run together and among other words) keeps it from
//   reading its input from the line's arrival until its answer: a line that
//   arrives meanwhile, or behind it in the bytes of the same arrival, is lost
//   (lostLines()), though it is still answered so that the host goes on;
// - an overflow and a lost line are faults of the host: each fails the test
//   that runs (a failed check, naming the line), so every test checks them on
//   every line it sends; a test that provokes one on purpose turns that off
//   (setHostFaultsFailTest(false)) and reads overflowed() or lostLines();
// - real-time bytes ("?", "!", "~", 0x18, 0x19 and every byte from 0x80 except the
//   tag marker 0xC0) act at once, wherever they stand in a line, and never
//   enter the buffer; 0x18 empties the buffer and answers with the banner;
//   the stop 0x19 empties the buffer: nothing waiting in it is answered, the
//   line it was answering (held, waiting for the planner or a dwell, or
//   delayed) included;
// - it answers "$458", "$459", "$I", "$$", "$G", "$#", "$BT", "$n=v", "$X",
//   "$H" (also per axis, "$HZ") and "$MPG=n"; other "$" commands get "error:3";
//   every other line "ok"; while it moves (Run, Jog, Home, Hold) "$458",
//   "$459", "$I" and "$$" get "error:8", as a board takes them only at rest;
// - the override bytes of GRBL 1.1 (0x90 to 0x9D) change the "Ov:" field of
//   its status report (feed and spindle within 10..200 %, rapid 25, 50 or
//   100 %; all back to 100 after a reset); while the report has a "THC:"
//   field, the torch height bytes 0xF0 to 0xFB (reset, up and down of the
//   rate, minimum feed rate, minimum height and maximum height) step its
//   values by one, a reset taking the setting ($357, $362, $364, $365);
// - M3, M4 and M5 switch the spindle shown in the "A:" field, and the M and S
//   words of the lines it accepts are what "$G" reports, with their units
//   (G20, G21), distance mode (G90, G91), feed mode (G93, G94), motion mode
//   (G0 ... G3, G38.2 ... G38.5, G80), plane (G17, G18, G19), coolant (M7,
//   M8, M9) and feed (kept in mm/min, reported in in/min when $13 is 1);
// - M2 and M30 end the program as GRBL ends it: motion mode G1, plane G17,
//   distance G90, feed mode G94, coordinate system G54, spindle and coolant
//   off; the units stay what they were (a board left in G20 stays in G20);
// - a number written with an exponent ("1E+06", "1e-5") is refused: a
//   G-code or jog line gets "error:20", a "$" line "error:3";
// - a line with the word G2 or G3 and no axis word is refused with
//   "error:26", as GRBL refuses an arc it has no end point for (a line that
//   only relies on an arc mode set before it and has no axis word moves
//   nothing and is taken);
// - with setCoordinateSystems(true) it keeps the offsets of G54 .. G59 in
//   its "$#" answer: "G10 L2 P<n>" sets them (coordinateOffset, in
//   millimetres whatever units the line was in), and a word "G54" .. "G59"
//   of a line it takes (alone or among others, "G21 G90 G55") selects the
//   system its "$G" answer reports;
// - it reports positions and offsets in the units of setting $13, as GRBL
//   does: with "$13=1" the lengths (X, Y, Z) of "MPos", "WPos" and "WCO"
//   of its status report and of the "$#" lines (the systems, G28, G30,
//   G92, TLO, PRB) are in inches, four decimals; they are kept (and set by
//   tests) in millimetres;
// - powerLoss() is the board losing its power and starting again: its
//   non-volatile memory (settings, the offsets of G54 .. G59, G28 and G30,
//   the tool table) stays, the rest is gone (the lines in its buffer, with
//   no answer; the G92 shift and the tool length offset; the parser state,
//   back to G54, G21, G90; the spindle), and it comes up in Alarm when
//   homing is on ($22=1), then sends its banner;
// - M2 and M30 select G54, as a board's program end does, and keep the units;
// - jog lines ("$J=" with G90 or G91, G53, G20 or G21, axis words and F) are
//   taken in Idle and Jog (else "error:8"; a line it cannot read gets
//   "error:16") into a planner of 15 blocks (setPlannerBlocks): the "ok"
//   comes when the block is planned, so while the planner is full the line
//   waits in the receive buffer. The machine then moves along the blocks in
//   real time at their feed (the axis' maximum rate $110 + axis when a line
//   has no F), in state Jog, and its "MPos:" follows; with the planner empty
//   it is Idle again. The jog cancel 0x85 in Jog empties the planner and the
//   machine stops at once (no deceleration), Idle; lines still waiting in the
//   receive buffer are read afterwards, as they come;
// - with setPlannerModel(true) the jog lines meet a closer model of GRBL's
//   planner and receive buffer instead (below);
// - "$M=1" and "$M=0" switch its calibration mode, bit 15 of the "Sys:" field;
// - it records every byte it received, for byte-exact comparisons;
// - with setToolChanger(true) it speaks as a board with a tool changer: "M64P<mask>"
//   and "M65P<mask>" switch outputs on and off (output n is bit n-1), shown
//   in the "Op:" field of its report; it keeps a tool table of as many
//   entries as the last number of its "[OPT:" line, set by
//   "G10L1P<entry>Z<z>R<r>T<tool>" (Z and R kept in millimetres: a line in
//   G20 is in inches; an entry outside the table gets "error:3") and
//   reported by "$#" as "[T:<entry>,0.000,0.000,<z>,<r>,<tool>]"
//   lines in place of the "[T:" lines of setOffsets; a T word sets the report's
//   "T:" field to the tool and the first entry holding it ("T:7,3"; "T:7" when
//   no entry holds it) and the T of "$G", which a reset sets back to T0;
// - a program pause M0 (M00) waits, as a dwell does, until its planner has
//   run empty; then the board holds at it (state "Hold:0", its "run" line
//   sent with run reports on) and answers it only at the cycle start "~",
//   the lines behind it waiting; a stop or a reset ends the pause and
//   answers nothing;
// - a dwell "G4 P<seconds>" waits until its planner has run empty (the jog
//   blocks before it have been moved); with setDwellScale(s) above 0 it is
//   then answered seconds * s later (status reports go on meanwhile), by
//   default at once;
// - with a G-code follower set (setGcodeFollower, none by default) every
//   G-code line it accepts (not in alarm) is also handed to the follower,
//   which may move the machine (setMachinePosition) and answer the line
//   itself; ProbingFixture is such a follower.
// Further commands are added with setHandler().
//
// The planner model (off unless set), as GRBL 1.1 runs jog lines:
// - a jog line is answered "ok" when it enters the planner. While the planner
//   is full the line at the head of the receive buffer has been read already:
//   its target is computed from the end of everything queued, and it waits,
//   with the lines behind it, until a block leaves the planner;
// - the machine follows the blocks with the acceleration of the axes ($120 +
//   axis, units/s²) and never faster than it can stop by the end of what is
//   queued; it reaches each block's feed when the queue is long enough;
// - the jog cancel 0x85 decelerates the machine to a stop, still in Jog, then
//   empties the planner and reports Idle. The receive buffer is not emptied:
//   a line that was waiting for room is planned now, with the target it was
//   given before the cancel, and the machine moves on to it;
// - "Bf:" shows the free planner blocks and the free receive buffer bytes.
// Tests drive its time by hand with setManualClock and advanceClock, so that
// positions do not depend on how fast the test machine runs.
//
// In the stock mode it speaks like a stock GRBL 1.1 board instead, one that
// knows nothing of this dialect: the tag marker bytes are dropped on arrival
// (the tag's digits stay in the line, "$458" arrives as "$458001"), replies
// carry no tag, "$458", "$459" and every other "$" command it does not know
// (a known one followed by digits among them) get "error:3", "$I" gives the
// stock build lines, and its status reports have no "MPG:" field.
class FakeFirmware : public QObject
{
    Q_OBJECT
public:
    // A reply: the lines to send, the completion ("ok", "error:N") last.
    using Handler = std::function<QStringList(const QString &command, const QRegularExpressionMatch &match)>;

    explicit FakeFirmware(QObject *parent = nullptr);
    ~FakeFirmware() override;

    // Bytes from the host.
    void receive(const QByteArray &bytes);

    // --- The board ---------------------------------------------------------
    void setBufferCapacity(int bytes) { m_capacity = bytes; }
    int bufferCapacity() const { return m_capacity; }
    int bufferUsed() const { return m_used; }
    int bufferFree() const { return m_capacity - m_used; }
    bool overflowed() const { return !m_overflow.isEmpty(); }
    QString overflowDetail() const { return m_overflow; }
    // The lines lost while it stored something, oldest first, and what
    // happened to the first one.
    const QStringList &lostLines() const { return m_lost; }
    QString lostDetail() const { return m_lostDetail; }
    // On unless set: an overflow or a lost line fails the running test.
    void setHostFaultsFailTest(bool on) { m_faultsFailTest = on; }
    // Whether the line makes the board store something.
    static bool isStoringLine(const QString &command);

    void setBanner(const QString &banner) { m_banner = banner; }
    QString banner() const { return m_banner; }
    void setSerialNumber(quint32 serial) { m_serial = serial; }
    void setModelId(int id) { m_modelId = id; }
    // The lines of the "$I" answer, without the final "ok".
    void setBuildInfo(const QStringList &lines) { m_buildInfo = lines; }
    QStringList buildInfo() const { return m_buildInfo; }
    void setSetting(int key, const QString &value) { m_settings.insert(key, value); }
    void removeSetting(int key) { m_settings.remove(key); }
    QString setting(int key) const { return m_settings.value(key); }
    const QMap<int, QString> &settings() const { return m_settings; }
    // The units of the lines that follow are those the answer names.
    void setParserState(const QString &line);
    // The "$G" answer's modal line as the lines it accepted left it.
    QString parserState() const { return m_parserState; }
    void setOffsets(const QStringList &lines) { m_offsets = lines; }
    // The lines of the "$#" answer, without the final "ok".
    QStringList offsets() const { return m_offsets; }
    // Off unless set: with it, "G10 L2 P<n>" with axis words sets the named
    // axes of system n (1..6 for G54..G59; 0 the active one, the system word
    // of the "$G" answer; another number gets "error:29"), the values taken
    // in the units the board is in (kept in millimetres, as "$#" reports
    // them), and a line "G54" .. "G59" alone makes that system the active one.
    void setCoordinateSystems(bool on) { m_coordinateSystems = on; }
    // Off unless set (with setCoordinateSystems on): the board follows the
    // offsets its parser holds as GRBL does. The end of each motion line it
    // takes (G0 .. G3 and their modal continuations, in the units and
    // distance mode in force; G53 in machine coordinates) is its position
    // at once; "G92" sets the G92 shift so that the position becomes the
    // given one, "G92.1" clears it, "G43.1 Z" sets the tool length offset
    // and "G49" clears it, all reported by "$#"; "G10 L20 P<n>" sets a
    // system's offset so that the position becomes the given one; G59.1 and
    // G59.2 are systems of it too (P7, P8, once their offsets are set); and
    // its report's "WCO:" is the active system's stored offset plus the G92
    // shift plus, in Z, the tool length offset, as its parser holds them
    // (ahead of its motion). A power loss keeps the stored offsets and
    // forgets the shift and the length.
    void setWorkOffsetModel(bool on);
    // The G92 shift (X .. A) and the tool length offset, in millimetres.
    QList<double> g92Shift() const { return coordinateOffset(QStringLiteral("G92")); }
    double toolLengthOffset() const { return coordinateOffset(QStringLiteral("TLO")).value(0); }
    // The stored offset of a coordinate system ("G54" .. "G59") as its "$#"
    // line holds it, in axis order; empty when the answer has no such line.
    QList<double> coordinateOffset(const QString &code) const;
    void setCoordinateOffset(const QString &code, const QList<double> &values);
    // The system word of the "$G" answer ("G54").
    QString activeCoordinateSystem() const;
    void setBluetooth(const QStringList &lines) { m_bluetooth = lines; }
    void setStockGrbl(bool stock);
    bool isStockGrbl() const { return m_stockGrbl; }
    // The state text after a reset ("Idle" unless set).
    void setStateAfterReset(const QString &state) { m_stateAfterReset = state; }

    // --- The status report -------------------------------------------------
    void setState(const QString &state) { m_state = state; }
    QString state() const { return m_state; }
    // Fields appear in the order they were first set. "Bf" is the free
    // planner blocks and the free buffer bytes until it is set by hand.
    void setStatusField(const QString &name, const QString &value);
    void removeStatusField(const QString &name);
    // The field's value; empty when the report has no such field.
    QString fieldValue(const QString &name) const;
    QString statusReport() const;
    // Feed, rapid and spindle override, in percent.
    QList<int> overrides() const;

    // --- Fault injection ---------------------------------------------------
    // The next commands (or the next ones matching the pattern) get no reply;
    // their bytes leave the buffer as if they had been answered.
    void dropReplies(int count = 1, const QString &pattern = QString());
    // The next commands (or those matching) are held: each waits for its
    // answer until release() and the lines behind it wait too, their bytes
    // still counted in the buffer. replyHeld tells when one is held.
    void holdReplies(int count = 1, const QString &pattern = QString());
    // Answers the held command and goes on with the lines behind it. Only
    // a command that has arrived can be held: wait for isHolding() first.
    void release();
    bool isHolding() const { return m_holding; }
    // Holds at a program pause (M0) until the cycle start.
    bool isPausedAtProgramStop() const { return m_pausedAtM0; }
    // The next commands (or those matching) are answered "error:N".
    void failCommands(int errorCode, int count = 1, const QString &pattern = QString());
    // Commands matching the pattern get the given reply lines (the last should
    // be the completion), taking precedence over the built-in answers.
    void setHandler(const QString &pattern, Handler handler);
    void setReply(const QString &pattern, const QStringList &lines);
    // Forgets every handler and reply set: a test whose handlers refer to
    // its own objects removes them when it ends.
    void clearHandlers() { m_handlers.clear(); }
    // While silent, status requests are counted but not answered.
    void setStatusSilent(bool silent) { m_statusSilent = silent; }
    // A pace for streams: every reply comes this long after the one before;
    // 0 answers at once. Waiting for a reply in a test is done with holdReplies.
    void setReplyDelay(int ms) { m_replyDelay = ms; }
    // A board whose motion takes that many lines a second (0, the default:
    // as fast as they come), as a fast board takes the short segments of a
    // laser raster: its planner (setPlannerBlocks) runs one block after the
    // other at that rate, and a line is answered when its block enters the
    // planner. So after a pause it answers a planner's worth at once, and
    // then one line each 1/rate seconds while lines come.
    void setLineRate(int linesPerSecond);
    int lineRate() const { return m_lineRate; }
    // The blocks its planner holds (15 unless set).
    void setPlannerBlocks(int blocks) { m_plannerCapacity = blocks; }
    int plannedBlocks() const { return m_planner.size(); }
    // The position in machine coordinates, X to C.
    QList<double> position() const { return m_position; }
    // The interval of the motion's simulation steps in ms (5 unless set).
    void setMotionTick(int ms);
    // Jog lines taken into the planner since the last clearRecord.
    int jogLinesPlanned() const { return m_jogLinesPlanned; }
    // The planner model described above (off by default).
    void setPlannerModel(bool on) { m_plannerModel = on; }
    bool isPlannerModel() const { return m_plannerModel; }
    // With a manual clock the machine moves only in advanceClock, by the
    // time given, in steps of the motion tick; the motion timer stays off.
    void setManualClock(bool manual);
    void advanceClock(int ms);
    // The time advanceClock has gone on by, in ms: a clock for the host's
    // own measurements in the board's time.
    qint64 manualTime() const { return m_manualTime; }
    // The speed along the path in units per minute (the planner model's;
    // the feed of the first block otherwise, 0 at rest).
    double speed() const;
    // A jog line has been read and waits for room in the planner.
    bool isLineWaitingForPlanner() const { return m_waitingPlanner; }
    // Reports every tagged line it executes (every line but "$" commands and
    // failed ones) with a "run" line carrying the line's tag, before its
    // completion, as the board does while it runs a program.
    void setRunReports(bool on) { m_runReports = on; }
    // With run reports on, a board whose planner runs behind what it takes:
    // the "run" line of a line comes only once that many later lines have
    // been answered (just before the answer of the last of them), as the
    // board answers a line when it enters the planner and reports it when it
    // starts to move along it. A dwell or a program end reports every line
    // before it and itself (the planner runs empty first); a reset, or a
    // link gone, reports none of those still waiting. 0 (the default)
    // reports every line right before its answer.
    void setRunReportLag(int lines) { m_runLag = lines; }
    // Its planner moves on to every line it took: the "run" lines still
    // waiting behind the lag are sent now, in order.
    void startWaitingRuns();
    // The line (without its tag) of the last "run" line sent; empty when
    // none was sent since the last clearRecord.
    QString lastRunLine() const { return m_lastRunLine; }

    // --- Tool changer (off unless set) -----------------------------------------
    struct ToolEntry
    {
        double z = 0;
        double r = 0;
        int tool = 0;
        bool operator==(const ToolEntry &o) const { return z == o.z && r == o.r && tool == o.tool; }
    };
    void setToolChanger(bool on);
    bool isToolChanger() const { return m_toolChanger; }
    // The tool table, entry 1 first; its size follows the "[OPT:" line.
    QList<ToolEntry> toolTable() const;
    void setToolTableEntry(int entry, double z, double r, int tool);
    // The outputs switched on by M64, bit n-1 for output n.
    quint32 outputMask() const { return m_outputMask; }
    void setDwellScale(double scale) { m_dwellScale = scale; }

    // --- G-code follower (none unless set) ------------------------------------
    // Called for every G-code line the board accepts, after the spindle and
    // the tool changer have followed it; a non-empty reply (the completion
    // last) answers the line in place of "ok". An empty function removes it.
    using GcodeFollower = std::function<QStringList(const QString &command)>;
    void setGcodeFollower(GcodeFollower follower) { m_gcodeFollower = std::move(follower); }
    // Puts the machine at the position at once, X to C (missing axes 0); the
    // report's "MPos:" follows.
    void setMachinePosition(const QList<double> &position);

    // The board loses its power and starts again (see above).
    void powerLoss();
    // The board resets on its own (a watchdog, a glitch of its supply, its
    // reset button) as 0x18 resets it: what waits in its buffer is gone
    // unanswered, its state is the state after a reset, then its banner.
    void resetItself() { reset(); }
    // Positions and offsets are reported in inches ($13 = 1).
    bool reportsInches() const;

    // Unsolicited output.
    void sendLine(const QString &line);
    void sendRaw(const QByteArray &bytes);
    void sendAlarm(int code);
    // A limit hit or a cycle aborted, as a board's: it stops, empties its
    // receive buffer unanswered, and reports ALARM:code; then it is in Alarm.
    void limitAlarm(int code);
    void sendBanner();
    // Asks the transport to drop the link.
    void closeLink();

    // --- The record --------------------------------------------------------
    const QByteArray &receivedBytes() const { return m_received; }
    // The text lines received, without their tags, oldest first.
    const QStringList &receivedCommands() const { return m_commands; }
    // The raw lines received (tags included, terminator excluded).
    const QList<QByteArray> &receivedLines() const { return m_lines; }
    const QByteArray &realTimeBytes() const { return m_realTime; }
    int statusRequests() const { return m_statusRequests; }
    void clearRecord();
    // Off: the bytes, lines and commands received are not kept (long
    // benchmarks, whose record would outgrow what they measure).
    void setRecording(bool on) { m_recording = on; }

    // The tag of a raw line (-1 for none) and the line without it.
    static int tagOf(const QByteArray &line, QByteArray *untagged = nullptr);

signals:
    void output(const QByteArray &bytes);
    void closeRequested();
    void commandReceived(const QString &command);
    void realTimeReceived(int byte);
    // The machine stopped moving (the planner ran empty or a jog was cancelled).
    void motionStopped();
    void bytesReceived(int count);
    void overflow(const QString &detail);
    void lineLost(const QString &detail);
    void replyHeld(const QString &command);
    // The board holds at the program pause of the line.
    void pausedAtProgramStop(const QString &command);

private:
    struct Fault
    {
        enum Kind { Drop, Hold, Fail } kind;
        QRegularExpression pattern; // empty: every command
        int remaining;
        int value; // the error code
    };
    struct Line
    {
        QByteArray raw;
        int bytes;
        bool storing;
    };
    struct Block
    {
        QList<double> target;
        double feed; // units per minute
    };

    void onRealTime(uchar byte);
    void applyOverride(uchar byte);
    void applyThc(uchar byte);
    void followSpindle(const QString &command);
    // The units, distance mode, feed mode, motion mode and feed of the lines
    // it accepts, as "$G" reports them.
    void followModal(const QString &command);
    // The tool changer's lines; a reply of its own for a line it refuses.
    QStringList followToolChanger(const QString &command);
    // "G10 L2" and the system words; a reply of its own for a line it refuses.
    QStringList followCoordinateSystems(const QString &command);
    // The work offset model's lines (above); a reply of its own for a line
    // it refuses.
    QStringList followWorkOffsets(const QString &command);
    // "WCO:" as the parser holds the offsets.
    void showWorkOffset();
    // The offset of the system in effect plus the shifts, in millimetres.
    double frameOf(int axis) const;
    // The system of a G10's P word (0 the active one); empty for none it has.
    QString systemOfP(int p) const;
    int toolTableSize() const;
    void showOutputs();
    void onLineEnd();
    // The host did something a board does not survive: logged, signalled,
    // and the running test fails.
    void reportHostFault(const QString &detail);
    // The program end of M2 and M30, as a board's: G54 and the other modes
    // of a reset, the units kept.
    void endProgram();
    // Whether the line is a dwell that waits for the planner to run empty.
    bool waitsForPlanner(const QString &command) const;
    void processQueue();
    void answer(const Line &line);
    QStringList builtInReply(const QString &command);
    QStringList stockReply(const QString &command);
    void reset();
    // The stop 0x19.
    void forgetReceiveBuffer();
    void emitLine(const QString &line, const QByteArray &tag = QByteArray());
    // The "run" line of a line answered now, after the lag.
    void reportRun(const QString &command, const QByteArray &tag);
    bool takeFault(const QString &command, int kind, int *value = nullptr);
    // With a line rate: whether the planner has room for one more line now.
    bool takeRateCredit();
    void installDefaults();
    // Jogging.
    bool isJogLine(const QString &command) const;
    QStringList jogReply(const QString &command);
    void advanceMotion();
    // Moves the machine on by the time, in seconds.
    void moveFor(double seconds);
    void moveAtFeed(double seconds);
    void moveModelled(double seconds);
    // Computes the block of a jog line from the position; an error reply or empty.
    QString parseJog(const QString &command, const QList<double> &from, Block *block) const;
    double accelerationAlong(const QList<double> &from, const QList<double> &to) const;
    double queuedLength() const;
    void startMotion();
    void finishCancel();
    void planWaitingLine();
    void setPosition(const QList<double> &position);
    void stopMotion(const QString &state);

    bool m_stockGrbl = false;
    bool m_coordinateSystems = false;
    bool m_workOffsetModel = false;
    bool m_statusSilent = false;
    bool m_runReports = false;
    int m_runLag = 0;
    QList<QPair<QByteArray, QString>> m_waitingRuns;
    QString m_lastRunLine;
    bool m_recording = true;
    int m_capacity = 128;
    int m_used = 0;
    QString m_overflow;
    bool m_faultsFailTest = true;
    // Storing lines arrived and not yet answered, the last of them, one
    // answered during the arrival under way, and whether the line coming
    // in now is lost.
    int m_storing = 0;
    QString m_storingLine;
    bool m_inReceive = false;
    bool m_storedDuringReceive = false;
    bool m_currentLost = false;
    QStringList m_lost;
    QString m_lostDetail;
    QByteArray m_current;
    QList<Line> m_queue;
    bool m_busy = false;
    bool m_holding = false;
    // Held at an M0 until the cycle start, and the M0 answered at it.
    bool m_pausedAtM0 = false;
    bool m_m0Resumed = false;
    // A dwell at the head of the buffer waits for the planner to run empty.
    bool m_dwellWaiting = false;
    QTimer *m_delayTimer;
    int m_replyDelay = 0;
    // The paced planner of setLineRate: the lines that may be answered now,
    // up to a planner's worth, counted on from the clock.
    int m_lineRate = 0;
    double m_rateCredit = 0;
    QElapsedTimer m_rateClock;
    QTimer *m_rateTimer = nullptr;

    QString m_banner;
    quint32 m_serial = 1234567;
    int m_modelId = 4;
    QStringList m_buildInfo;
    QMap<int, QString> m_settings;
    QString m_parserState;
    bool m_inches = false;
    QStringList m_offsets;
    QStringList m_bluetooth;
    QString m_state = QStringLiteral("Idle");
    QString m_stateAfterReset = QStringLiteral("Idle");
    QList<QPair<QString, QString>> m_fields;

    int m_plannerCapacity = 15;
    QList<Block> m_planner;
    QList<double> m_position{0, 0, 0, 0, 0, 0};
    bool m_waitingPlanner = false;
    QTimer *m_motionTimer;
    bool m_manualClock = false;
    qint64 m_manualTime = 0;
    bool m_plannerModel = false;
    // The model's speed along the path (units per second), the cancel under
    // way, and the target the waiting line was given when it was read.
    double m_speed = 0.0;
    bool m_cancelling = false;
    QList<Block> m_waitingBlock;
    QElapsedTimer m_motionClock;
    qint64 m_motionLast = 0;
    int m_jogLinesPlanned = 0;

    bool m_toolChanger = false;
    QMap<int, ToolEntry> m_toolTable;
    quint32 m_outputMask = 0;
    double m_dwellScale = 0;
    QTimer *m_dwellTimer;
    GcodeFollower m_gcodeFollower;

    QList<Fault> m_faults;
    QList<QPair<QRegularExpression, Handler>> m_handlers;

    QByteArray m_received;
    QStringList m_commands;
    QList<QByteArray> m_lines;
    QByteArray m_realTime;
    int m_statusRequests = 0;
};

} // namespace testsupport
