/*
 * Plays a GRBL 1.1 style board in memory: the host's bytes come in through receive() and the
 * board's answers leave as the output signal. Real-time bytes act as they are read; the others
 * collect into a line, which onLineEnd() queues and processQueue() hands to answer() in order.
 * m_busy is the gate shared by what makes a line wait, such as a delay, a dwell, a held reply, a
 * pause or a full planner: the code that ends a wait has to open it and run the queue again, or
 * the board falls silent. Modal state, offsets and status fields are kept as the text the board
 * prints and are edited in place. Jog lines fill a planner that a timer or a hand-driven clock
 * empties, and its end wakes the lines waiting for it.
 */
#include "tests/support/FakeFirmware.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <cmath>

namespace testsupport {

namespace {

// Opens and closes the five-byte tag that may end a line: marker, three digits, marker. The value
// lies in the range of the real-time bytes, so isRealTime() has to except it.
constexpr uchar tagMarker = 0xC0;

// True for bytes that act at once instead of joining the line. They take no room in the receive
// buffer and may come in the middle of a line: "G1?X5" brings a status report and leaves the line
// "G1X5".
bool isRealTime(uchar b)
{
    return b == '?' || b == '!' || b == '~' || b == 0x18 || b == 0x19 || (b >= 0x80 && b != tagMarker);
}

// The line as the board's parser reads it: upper case, without comments
// and whitespace.
QString wordsOf(const QString &command)
{
    static const QRegularExpression comment(QStringLiteral("\\([^)]*\\)"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = command.toUpper();
    // Comments go before the semicolon is looked for, so that a semicolon inside one does not cut
    // the line: "G1 (a;b) X5 ; end" becomes "G1X5".
    text.remove(comment);
    const int semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        text.truncate(semicolon);
    text.remove(space);
    return text;
}

// Millimetres as the board reports them with $13 = 1: the lengths (the first
// three numbers) in inches, four decimals; the rest as they are.
QString inReportUnits(const QString &values, bool inches)
{
    if (!inches)
        return values;
    QStringList parts = values.split(QLatin1Char(','));
    // A part that is no number stays as it was. "25.4,50.8,0,90" becomes
    // "1.0000,2.0000,0.0000,90": the fourth value is not converted.
    for (int i = 0; i < parts.size() && i < 3; ++i) {
        bool ok = false;
        const double mm = parts.at(i).toDouble(&ok);
        if (ok)
            parts[i] = QString::number(mm / 25.4, 'f', 4);
    }
    return parts.join(QLatin1Char(','));
}

// A "$#" line ("[G55:x,y,z,a]", "[TLO:z]", "[PRB:x,y,z,a:1]") in the report
// units; the tool table's lines as they are.
QString offsetLineInReportUnits(const QString &line, bool inches)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    if (!inches || colon < 0 || !line.endsWith(QLatin1Char(']')) || line.startsWith(QLatin1String("[T:")))
        return line;
    QString values = line.mid(colon + 1).chopped(1);
    QString flag;
    // A second colon sets off a flag that is no length. "[PRB:25.4,0,0,0:1]" is split into its
    // values and ":1", and comes back as "[PRB:1.0000,0.0000,0.0000,0:1]".
    const int last = values.indexOf(QLatin1Char(':'));
    if (last >= 0) {
        flag = values.mid(last);
        values.truncate(last);
    }
    return line.left(colon + 1) + inReportUnits(values, true) + flag + QLatin1Char(']');
}

// A number written with an exponent, which GRBL cannot read: "1E+06" is the
// number 1 and a word "E", which no line may hold. Read in the line as it
// was written, spaces kept: this board's rotation takes a word of its own
// ("G68 X0 Y0 R5 Q0.996 E0.087").
bool hasExponent(const QString &command)
{
    static const QRegularExpression comment(QStringLiteral("\\([^)]*\\)"));
    // The E needs a digit or a point right before it and a number right behind it, so "X1E+06"
    // matches. wordsOf() cannot serve here: without its space, "Q0.996 E0.087" would match as
    // well.
    static const QRegularExpression exponent(QStringLiteral("[0-9.]E[-+]?[0-9]"));
    QString text = command.toUpper();
    text.remove(comment);
    const int semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        text.truncate(semicolon);
    return exponent.match(text).hasMatch();
}

// An arc commanded on the line (G2 or G3, G02, G03) without an axis word:
// GRBL has no end point for it and refuses the line. A line of the arc mode
// set before it without axis words moves nothing and is no such line.
bool refusesArc(const QString &command)
{
    if (command.startsWith(QLatin1Char('$')))
        return false;
    // The lookahead keeps G20, G21, G28 and G38.2 from passing for G2 or G3. An arc given by its
    // centre alone, "G2 I5 J0", has no axis word either and is refused.
    static const QRegularExpression arc(QStringLiteral("G0*[23](?![0-9.])"));
    static const QRegularExpression axis(QStringLiteral("[XYZABC][-+.0-9]"));
    const QString words = wordsOf(command);
    return arc.match(words).hasMatch() && !axis.match(words).hasMatch();
}

// A program pause, M0 (M00), among the line's words: GRBL runs the moves
// before it, holds inside the line's execution, and answers the line only
// when the operator resumes it.
bool pausesProgram(const QString &words)
{
    // Zeros are the whole number here: "M0", "M00" and "N10M0" match, while "M03" and "M08" fail
    // at the digit behind the zeros.
    static const QRegularExpression pause(QStringLiteral("(?:^|[^A-Z])M0*0(?![0-9.])"));
    return words.contains(QLatin1Char('M')) && pause.match(words).hasMatch();
}

constexpr uchar jogCancel = 0x85;
// A letter's place in this string is its axis number, in the target lists as well as in the
// settings 110 + axis (rate) and 120 + axis (acceleration). Changing the order would mix up the
// axes.
const QString axisLetters = QStringLiteral("XYZABC");

// The limits of GRBL 1.1's feed and spindle overrides, in percent.
constexpr int overrideMin = 10;
constexpr int overrideMax = 200;

} // namespace

// The delay and the dwell timer each time one line that waits at the front of the queue with
// m_busy set. The line stays queued meanwhile, so its bytes still count as held in the receive
// buffer.
FakeFirmware::FakeFirmware(QObject *parent)
    : QObject(parent)
    , m_delayTimer(new QTimer(this))
    , m_motionTimer(new QTimer(this))
    , m_dwellTimer(new QTimer(this))
{
    m_dwellTimer->setSingleShot(true);
    connect(m_dwellTimer, &QTimer::timeout, this, [this]() {
        m_busy = false;
        // The front line is answered directly: processQueue() would find the same dwell again and
        // start its wait anew. The delay timer below does likewise for the same reason.
        if (!m_queue.isEmpty())
            answer(m_queue.takeFirst());
        processQueue();
    });
    m_motionTimer->setInterval(5);
    m_motionTimer->setTimerType(Qt::PreciseTimer);
    connect(m_motionTimer, &QTimer::timeout, this, &FakeFirmware::advanceMotion);
    m_delayTimer->setSingleShot(true);
    connect(m_delayTimer, &QTimer::timeout, this, [this]() {
        m_busy = false;
        if (!m_queue.isEmpty())
            answer(m_queue.takeFirst());
        processQueue();
    });
    installDefaults();
}

FakeFirmware::~FakeFirmware() = default;

// Fills in the state of a board just switched on. Lengths are kept in millimetres and converted
// when they are reported, so a change of $13 needs no rewriting of what is stored.
void FakeFirmware::installDefaults()
{
    m_banner = QStringLiteral("Grbl 1.1h ['$' for help]");
    // toolTableSize() reads the last number of the OPT line back: 16 here gives a tool table of
    // sixteen entries.
    m_buildInfo = QStringList{
        QStringLiteral("[VER:1.1h.20190825:]"),
        QStringLiteral("[OPT:VNMHL,35,254,16]"),
        QStringLiteral("[CNC_FW_VER:v4.4.40]"),
        QStringLiteral("[CNC_FW_REV:g1a2b3c4]"),
        QStringLiteral("[CNC_FW_BUILD_DATE:2024-03-15_10:20:30UTC]"),
        QStringLiteral("[N_AXIS:4]"),
        QStringLiteral("[AUTOSQUARING:Y]"),
        QStringLiteral("[BOARD NAME:SERA-4B]"),
        QStringLiteral("[BOARD SERIAL:ABC123456]"),
        QStringLiteral("[DOUT:SRMF,4]"),
        QStringLiteral("[DIN:16]"),
        QStringLiteral("[ADC_CHAN:2]"),
        QStringLiteral("[ENCODERS:0]"),
    };
    // The numbers held in m_settings are also the ones a host may write: builtInReply() answers
    // error:3 to a "$n=" for another number. Values are text and are printed as they stand.
    const QList<QPair<int, const char *>> settings{
        {0, "10"},         {1, "25"},          {2, "0"},          {3, "0"},          {4, "0"},
        {5, "0"},          {6, "0"},           {10, "1"},         {11, "0.010000"},  {12, "0.002000"},
        {13, "0"},         {20, "0"},          {21, "0"},         {22, "0"},         {23, "0"},
        {24, "25.000000"}, {25, "500.000000"}, {26, "250"},       {27, "1.000000"},  {30, "1000"},
        {31, "0"},         {32, "0"},          {100, "250.000000"}, {101, "250.000000"}, {102, "250.000000"},
        {103, "250.000000"}, {110, "500.000000"}, {111, "500.000000"}, {112, "500.000000"}, {113, "500.000000"},
        {120, "10.000000"}, {121, "10.000000"}, {122, "10.000000"}, {123, "10.000000"}, {130, "200.000000"},
        {131, "200.000000"}, {132, "200.000000"}, {133, "200.000000"}, {376, "8"},
    };
    for (const auto &s : settings)
        m_settings.insert(s.first, QString::fromLatin1(s.second));
    // followModal(), followSpindle() and endProgram() replace words in this line by pattern. A
    // word missing from it cannot be put in by them, so the modal groups they follow have to be
    // present from the start.
    m_parserState = QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");
    m_offsets = QStringList{
        QStringLiteral("[G54:0.000,0.000,0.000,0.000]"), QStringLiteral("[G55:0.000,0.000,0.000,0.000]"),
        QStringLiteral("[G56:0.000,0.000,0.000,0.000]"), QStringLiteral("[G57:0.000,0.000,0.000,0.000]"),
        QStringLiteral("[G58:0.000,0.000,0.000,0.000]"), QStringLiteral("[G59:0.000,0.000,0.000,0.000]"),
        QStringLiteral("[G28:0.000,0.000,0.000,0.000]"), QStringLiteral("[G30:0.000,0.000,0.000,0.000]"),
        QStringLiteral("[G92:0.000,0.000,0.000,0.000]"), QStringLiteral("[TLO:0.000]"),
        QStringLiteral("[T:1,0.000,0.000,25.400,1.500,3]"), QStringLiteral("[PRB:0.000,0.000,0.000,0.000:0]"),
    };
    m_bluetooth = QStringList{
        QStringLiteral("[BLUETOOTH: on]"),
        QStringLiteral("[NAME: SERA-4B]"),
        QStringLiteral("[PIN: 1234]"),
        QStringLiteral("[ERR CODE:0]"),
    };
    // The order of this list is the order of the status report. An empty Bf is filled by
    // statusReport() with the live counts of free planner blocks and bytes; a text set here is
    // reported as it is.
    m_fields = {
        {QStringLiteral("MPos"), QStringLiteral("0.000,0.000,0.000,0.000")},
        {QStringLiteral("Bf"), QString()},
        {QStringLiteral("FS"), QStringLiteral("0,0")},
        {QStringLiteral("MPG"), QStringLiteral("0")},
        {QStringLiteral("Ov"), QStringLiteral("100,100,100")},
    };
}

// Input ----------------------------------------------------------------------

void FakeFirmware::receive(const QByteArray &bytes)
{
    if (m_recording)
        m_received.append(bytes);
    emit bytesReceived(bytes.size());
    // A storing line answered while these bytes are read was answered
    // before the bytes behind it came: they arrived while it was stored.
    const bool wasInReceive = m_inReceive;
    // answer() notes a storing line in m_storedDuringReceive while this flag is set. The former
    // value comes back at the end, since a host connected directly to the output signal may call
    // receive() again from within an answer.
    m_inReceive = true;
    m_storedDuringReceive = false;
    for (const char c : bytes) {
        const uchar b = uchar(c);
        // A stock firmware takes the tag marker for an unknown real-time byte.
        if (isRealTime(b) || (m_stockGrbl && b == tagMarker)) {
            onRealTime(b);
            continue;
        }
        // Either byte ends a line. "G0X1\r\n" therefore makes two lines, the second of them empty,
        // and the empty one is answered with an ok of its own.
        const bool lineEnd = b == '\r' || b == '\n';
        // Whether a line is lost is settled at its first byte: it is when a storing line is still
        // unanswered then, or was answered within this same call. The bytes that follow do not
        // change the verdict.
        if (m_current.isEmpty() && !lineEnd && !m_currentLost)
            m_currentLost = m_storing > 0 || m_storedDuringReceive;
        // The line end counts too, as it does in the byte count that onLineEnd() keeps and
        // answer() gives back. The two must agree, or m_used drifts away from what is really held.
        ++m_used;
        // The bytes beyond the capacity are still taken, so the line stays whole. While m_overflow
        // holds a text, further overflows are not reported: the first one tells where the host
        // went wrong.
        if (m_used > m_capacity && m_overflow.isEmpty()) {
            m_overflow = QStringLiteral("receive buffer overflow: %1 bytes held, capacity %2, line so far \"%3\"")
                             .arg(m_used)
                             .arg(m_capacity)
                             .arg(QString::fromLatin1(m_current));
            reportHostFault(m_overflow);
            emit overflow(m_overflow);
        }
        if (lineEnd)
            onLineEnd();
        else
            m_current.append(c);
    }
    m_inReceive = wasInReceive;
    m_storedDuringReceive = false;
}

// Logs a breach of the protocol by the host and fails the running test, if there is one.
void FakeFirmware::reportHostFault(const QString &detail)
{
    qWarning().noquote() << "FakeFirmware:" << detail;
    // Only the test thread's own board fails its test.
    const QCoreApplication *app = QCoreApplication::instance();
    // The test's result may be touched from the application's thread alone, so a board living in
    // another thread just logs. m_faultsFailTest lets a test provoke the fault on purpose.
    if (m_faultsFailTest && app && QThread::currentThread() == app->thread() && QTest::currentTestFunction())
        QTest::qVerify(false, "no fault of the host", qPrintable(detail), __FILE__, __LINE__);
}

// True for a line that makes the board write to its non-volatile memory: a numbered setting,
// $RST=, $N0=, $I=, G28.1, G30.1, and G10 with L1, L2 or L20. What the host sends before such a
// line is answered counts as lost.
bool FakeFirmware::isStoringLine(const QString &command)
{
    // Most lines are none: a quick look first, the parse only for those that may be.
    const bool system = command.contains(QLatin1Char('$'));
    const bool maybe = system ? command.contains(QLatin1Char('='))
                              : (command.contains(QLatin1Char('L'), Qt::CaseInsensitive)
                                 || command.contains(QLatin1String("28")) || command.contains(QLatin1String("30")));
    if (!maybe)
        return false;
    const QString words = wordsOf(command);
    if (words.startsWith(QLatin1Char('$'))) {
        // "$J=", "$MPG=" and "$M=" pass the quick look because of their equals sign, but do not
        // match here: they store nothing.
        static const QRegularExpression system(QStringLiteral("^\\$(?:\\d+|RST|N\\d+|I)="));
        return system.match(words).hasMatch();
    }
    // The decimal part is required: G28.1 and G30.1 store a position, whereas plain G28 and G30
    // move to it.
    static const QRegularExpression position(QStringLiteral("G0*(?:28|30)\\.10*(?![0-9])"));
    if (position.match(words).hasMatch())
        return true;
    static const QRegularExpression g10(QStringLiteral("G0*10(?:\\.0*)?(?![0-9.])"));
    // Both words are needed: "G10L20P1X0" stores, a G10 without one of these L words does not. The
    // lookahead makes L20 match as 20 rather than as a 2 with a digit left over.
    static const QRegularExpression table(QStringLiteral("L0*(?:1|2|20)(?:\\.0*)?(?![0-9.])"));
    return g10.match(words).hasMatch() && table.match(words).hasMatch();
}

// Acts past the queue and whatever m_busy says, so a status request, a reset or a cycle start gets
// through while a line is held or waits.
void FakeFirmware::onRealTime(uchar byte)
{
    m_realTime.append(char(byte));
    emit realTimeReceived(byte);
    switch (byte) {
    case '?':
        // A silent board still counts the request, so that a test can see the host asking without
        // getting an answer.
        ++m_statusRequests;
        if (!m_statusSilent)
            sendLine(statusReport());
        break;
    case '!':
        // moveFor() moves in the Jog state alone, so a hold freezes a jog where it stands. An
        // alarm is not covered up by a hold.
        if (m_state != QLatin1String("Alarm"))
            m_state = QStringLiteral("Hold:0");
        break;
    case '~':
        if (m_state.startsWith(QLatin1String("Hold")))
            m_state = QStringLiteral("Idle");
        if (m_pausedAtM0) {
            // The cycle start ends the pause: the M0 line is answered now,
            // and the lines behind it run.
            m_pausedAtM0 = false;
            m_busy = false;
            // The flag covers this one answer and is taken back before the queue goes on, so that
            // the tagged lines behind the pause report their run as usual.
            m_m0Resumed = true;
            if (!m_queue.isEmpty())
                answer(m_queue.takeFirst());
            m_m0Resumed = false;
            processQueue();
        }
        break;
    case 0x18:
        reset();
        break;
    case 0x19:
        // Unlike the soft reset, this leaves the machine's state, its planner and its motion as
        // they are and sends no banner.
        forgetReceiveBuffer();
        break;
    case jogCancel:
        if (m_state != QLatin1String("Jog"))
            break;
        // Without the planner model there is no deceleration: the machine stops on the spot and
        // its queue is dropped.
        if (!m_plannerModel) {
            stopMotion(QStringLiteral("Idle"));
        } else if (!m_cancelling) {
            // A feed hold that ends in an empty planner.
            m_cancelling = true;
            // At rest there is nothing to slow down, so the cancel ends here. Otherwise
            // moveModelled() brakes and ends it when the speed reaches zero.
            if (m_speed <= 0.0)
                finishCancel();
        }
        break;
    default:
        // Bytes outside both ranges are recorded and announced like the others, but change
        // nothing.
        if (byte >= 0x90 && byte <= 0x9D)
            applyOverride(byte);
        else if (byte >= 0xF0 && byte <= 0xFB)
            applyThc(byte);
        break;
    }
}

// Reads feed, rapid and spindle override, in this order, from the Ov field. A shorter list is
// filled up with 100, so that applyOverride() may index 0 to 2.
QList<int> FakeFirmware::overrides() const
{
    QList<int> values;
    for (const QString &v : fieldValue(QStringLiteral("Ov")).split(QLatin1Char(',')))
        values << v.toInt();
    while (values.size() < 3)
        values << 100;
    return values;
}

void FakeFirmware::applyOverride(uchar byte)
{
    QList<int> ov = overrides();
    // References into the list: the steps below change ov itself. The list must not grow while
    // they are in use.
    int &feed = ov[0];
    int &rapid = ov[1];
    int &spindle = ov[2];
    switch (byte) {
    case 0x90: feed = 100; break;
    case 0x91: feed += 10; break;
    case 0x92: feed -= 10; break;
    case 0x93: feed += 1; break;
    case 0x94: feed -= 1; break;
    case 0x95: rapid = 100; break;
    case 0x96: rapid = 50; break;
    case 0x97: rapid = 25; break;
    case 0x99: spindle = 100; break;
    case 0x9A: spindle += 10; break;
    case 0x9B: spindle -= 10; break;
    case 0x9C: spindle += 1; break;
    case 0x9D: spindle -= 1; break;
    // 0x98 lies within the range onRealTime() passes on but has no case: it returns before the
    // field is written.
    default: return;
    }
    // The limit is applied after the step: a feed of 195 with 0x91 becomes 205 and is held at 200.
    // Rapid needs no limit, since its bytes set fixed values.
    feed = qBound(overrideMin, feed, overrideMax);
    spindle = qBound(overrideMin, spindle, overrideMax);
    setStatusField(QStringLiteral("Ov"), QStringLiteral("%1,%2,%3").arg(feed).arg(rapid).arg(spindle));
}

void FakeFirmware::applyThc(uchar byte)
{
    // Only a board that reports torch height control has the values.
    const QString thc = fieldValue(QStringLiteral("THC"));
    if (thc.isEmpty())
        return;
    QStringList values = thc.split(QLatin1Char(','));
    while (values.size() < 6)
        values << QStringLiteral("0");
    // Each value has a reset, an up and a down byte: rate, minimum feed rate,
    // minimum height, maximum height.
    const int index = (byte - 0xF0) / 3;
    static const int settingOf[] = {357, 362, 364, 365};
    int value = values.at(index).toInt();
    switch ((byte - 0xF0) % 3) {
    case 0:
        // The reset byte brings back the value of the matching setting. When the board does not
        // hold that setting, the present value stays.
        value = m_settings.value(settingOf[index], values.at(index)).toInt();
        break;
    case 1:
        ++value;
        break;
    default:
        --value;
        break;
    }
    values[index] = QString::number(value);
    setStatusField(QStringLiteral("THC"), values.join(QLatin1Char(',')));
}

// Carries M3, M4 or M5 and the S word of a line into the report and the "$G" line. The A field
// reads S for M3 and C for M4; M5 takes it out of the report altogether.
void FakeFirmware::followSpindle(const QString &command)
{
    // The lookahead keeps the program end M30 from starting the spindle as an M3.
    static const QRegularExpression mWord(QStringLiteral("M0*([345])(?!\\d)"));
    static const QRegularExpression sWord(QStringLiteral("S0*(\\d+)"));
    const QRegularExpressionMatch m = mWord.match(command);
    if (m.hasMatch()) {
        const QString word = m.captured(1);
        if (word == QLatin1String("5"))
            removeStatusField(QStringLiteral("A"));
        else
            setStatusField(QStringLiteral("A"), word == QLatin1String("3") ? QStringLiteral("S") : QStringLiteral("C"));
        // The lookahead wants a space or the closing bracket behind the word but does not consume
        // it, so the separators of the line survive the replacement.
        static const QRegularExpression parserM(QStringLiteral(" M[345](?= |\\])"));
        m_parserState.replace(parserM, QStringLiteral(" M") + word);
    }
    const QRegularExpressionMatch s = sWord.match(command);
    if (s.hasMatch()) {
        static const QRegularExpression parserS(QStringLiteral(" S[0-9.]+(?= |\\])"));
        m_parserState.replace(parserS, QStringLiteral(" S") + s.captured(1));
    }
}

// Writes the modal words of a line into the "$G" line. Each word replaces the one of its own
// group, in the order they stand, so of two words of one group the later wins. G codes of other
// groups, G4 or G53 for example, leave the text alone.
void FakeFirmware::followModal(const QString &command)
{
    // Leading zeros are dropped and decimals kept: G01 is compared as "1", G38.2 as "38.2", and
    // G00 still leaves "0".
    static const QRegularExpression gWord(QStringLiteral("G0*(\\d+(?:\\.\\d+)?)"));
    static const QRegularExpression fWord(QStringLiteral("F([0-9.]+)"));
    static const QRegularExpression parserUnits(QStringLiteral(" G2[01](?= |\\])"));
    static const QRegularExpression parserDistance(QStringLiteral(" G9[01](?= |\\])"));
    static const QRegularExpression parserFeedMode(QStringLiteral(" G9[34](?= |\\])"));
    static const QRegularExpression parserPlane(QStringLiteral(" G1[789](?= |\\])"));
    static const QRegularExpression mWord(QStringLiteral("M0*([789])(?![0-9.])"));
    static const QRegularExpression parserCoolant(QStringLiteral(" M[789](?= |\\])"));
    // The motion mode is found by its place right behind "[GC:". Its numbers vary too much to tell
    // it from other groups by digits, as the patterns above do.
    static const QRegularExpression parserMotion(QStringLiteral("(?<=\\[GC:)G[0-9.]+(?= )"));
    static const QRegularExpression parserFeed(QStringLiteral(" F[0-9.]+(?= |\\])"));
    static const QStringList motions{"0", "1", "2", "3", "38.2", "38.3", "38.4", "38.5", "80"};
    QRegularExpressionMatchIterator it = gWord.globalMatch(command);
    while (it.hasNext()) {
        const QString number = it.next().captured(1);
        if (number == QLatin1String("20") || number == QLatin1String("21")) {
            // Later numbers are read in this unit, the F word of this same line included, because
            // the G words are gone through first.
            m_inches = number == QLatin1String("20");
            m_parserState.replace(parserUnits, QStringLiteral(" G") + number);
        } else if (number == QLatin1String("90") || number == QLatin1String("91")) {
            m_parserState.replace(parserDistance, QStringLiteral(" G") + number);
        } else if (number == QLatin1String("93") || number == QLatin1String("94")) {
            m_parserState.replace(parserFeedMode, QStringLiteral(" G") + number);
        } else if (number == QLatin1String("17") || number == QLatin1String("18") || number == QLatin1String("19")) {
            m_parserState.replace(parserPlane, QStringLiteral(" G") + number);
        } else if (motions.contains(number)) {
            m_parserState.replace(parserMotion, QStringLiteral("G") + number);
        }
    }
    const QRegularExpressionMatch coolant = mWord.match(command);
    if (coolant.hasMatch())
        m_parserState.replace(parserCoolant, QStringLiteral(" M") + coolant.captured(1));
    const QRegularExpressionMatch f = fWord.match(command);
    if (f.hasMatch()) {
        // Kept in mm/min, as GRBL keeps it, and reported in the units of $13.
        const double feedMm = f.captured(1).toDouble() * (m_inches ? 25.4 : 1.0);
        const bool reportInches = m_settings.value(13) == QLatin1String("1");
        m_parserState.replace(parserFeed, QStringLiteral(" F") + QString::number(reportInches ? feedMm / 25.4 : feedMm,
                                                                                'f', reportInches ? 1 : 0));
    }
}

// Puts back the modal groups that M2 and M30 reset: motion, plane, distance, feed mode, coordinate
// system, spindle and coolant. Units, tool, feed and spindle speed stay as the program left them.
void FakeFirmware::endProgram()
{
    static const QRegularExpression motion(QStringLiteral("(?<=\\[GC:)G[0-9.]+(?= )"));
    static const QRegularExpression plane(QStringLiteral(" G1[789](?= |\\])"));
    static const QRegularExpression distance(QStringLiteral(" G9[01](?= |\\])"));
    static const QRegularExpression feedMode(QStringLiteral(" G9[34](?= |\\])"));
    static const QRegularExpression system(QStringLiteral(" G5[4-9](?:\\.[12])?(?= |\\])"));
    static const QRegularExpression spindle(QStringLiteral(" M[345](?= |\\])"));
    static const QRegularExpression coolant(QStringLiteral(" M[789](?= |\\])"));
    m_parserState.replace(motion, QStringLiteral("G1"));
    m_parserState.replace(plane, QStringLiteral(" G17"));
    m_parserState.replace(distance, QStringLiteral(" G90"));
    m_parserState.replace(feedMode, QStringLiteral(" G94"));
    m_parserState.replace(system, QStringLiteral(" G54"));
    m_parserState.replace(spindle, QStringLiteral(" M5"));
    m_parserState.replace(coolant, QStringLiteral(" M9"));
    removeStatusField(QStringLiteral("A"));
    // Comes after the return to G54, since the offset shown is that of the active system.
    if (m_workOffsetModel)
        showWorkOffset();
}

// Makes a queued line of the collected bytes. It is recorded, announced and checked for loss
// first, because processQueue() may answer it before this method returns.
void FakeFirmware::onLineEnd()
{
    QByteArray untagged;
    tagOf(m_current, &untagged);
    const QString command = QString::fromLatin1(untagged);
    // The extra byte is the line end, which receive() counted as well. The tag stays in the raw
    // line and so in the count. Whether the line stores is decided once here, so that m_storing
    // goes up and down for the same lines.
    const Line line{m_current, int(m_current.size()) + 1, isStoringLine(command)};
    // Emptied before the signals and answers below: a listener that sends more bytes at once gets
    // back into receive(), which must find a fresh line.
    m_current.clear();
    const bool lost = m_currentLost;
    m_currentLost = false;
    if (m_recording) {
        m_lines.append(line.raw);
        m_commands.append(command);
    }
    emit commandReceived(command);
    if (lost) {
        // Answered all the same: the test fails here, and need not hang too.
        const QString detail = QStringLiteral("line \"%1\" lost: it arrived while the board stored \"%2\", "
                                              "before that line was answered")
                                   .arg(command, m_storingLine);
        // m_lostDetail keeps the text of the first loss, while m_lost gathers the later lines too.
        // The ones after the first are often just its consequence.
        if (m_lost.isEmpty())
            m_lostDetail = detail;
        m_lost << command;
        reportHostFault(detail);
        emit lineLost(detail);
    }
    // From here until answer() takes the line, the first byte of a new line marks that line as
    // lost.
    if (line.storing) {
        ++m_storing;
        m_storingLine = command;
    }
    m_queue.append(line);
    processQueue();
}

// Answers lines from the front until the queue is empty or the front line has to wait. A wait sets
// m_busy and returns with the line still queued. The order of the checks decides which wait comes
// first when several apply to one line.
void FakeFirmware::processQueue()
{
    while (!m_busy && !m_queue.isEmpty()) {
        QByteArray untagged;
        tagOf(m_queue.first().raw, &untagged);
        const QString command = QString::fromLatin1(untagged);
        // A jog line waits in the buffer until the planner has room for it.
        // GRBL has read it already: its target follows the end of the queue,
        // whatever happens to the queue meanwhile. A line it cannot read is
        // answered at once.
        if (isJogLine(command) && m_planner.size() >= m_plannerCapacity) {
            Block block;
            // An empty text from parseJog() means a readable line. Its target is kept in
            // m_waitingBlock for jogReply(). Without the planner model the line waits unread, and
            // jogReply() works out the target once there is room.
            if (!m_plannerModel || parseJog(command, m_planner.last().target, &block).isEmpty()) {
                if (m_plannerModel)
                    m_waitingBlock = {block};
                // planWaitingLine() ends this wait when a block leaves the planner, stopMotion()
                // when the motion ends.
                m_waitingPlanner = true;
                m_busy = true;
                return;
            }
        }
        // The fault is used up as the wait begins, and release() then answers the line without
        // coming through here, so one hold stops a line once.
        if (takeFault(command, Fault::Hold)) {
            m_busy = true;
            m_holding = true;
            emit replyHeld(command);
            return;
        }
        // A dwell waits for the moves before it.
        if (!m_planner.isEmpty() && waitsForPlanner(command)) {
            m_busy = true;
            // stopMotion() looks at this flag: the line is taken up again when the planner has run
            // empty.
            m_dwellWaiting = true;
            return;
        }
        static const QRegularExpression dwell(QStringLiteral("^G0*4P([0-9.]+)$"));
        const QRegularExpressionMatch dwellMatch =
            m_dwellScale > 0 ? dwell.match(wordsOf(command)) : QRegularExpressionMatch();
        if (dwellMatch.hasMatch()) {
            m_busy = true;
            // "G4 P0.5" with a scale of 1 waits 500 ms, with a scale of 0.1 it waits 50 ms. A
            // scale of 0 leaves the match empty, and the dwell is answered like another line.
            m_dwellTimer->start(int(dwellMatch.captured(1).toDouble() * m_dwellScale * 1000));
            return;
        }
        // A line that will be refused must not pause: in Alarm, or with an exponent in it, it goes
        // on to its error. The plain search for an M spares most lines the parse.
        if (m_state != QLatin1String("Alarm") && !command.startsWith(QLatin1Char('$'))
            && command.contains(QLatin1Char('M'), Qt::CaseInsensitive) && pausesProgram(wordsOf(command))
            && !hasExponent(command)) {
            // The board holds at the line: it reports running it, and its
            // answer waits for the cycle start.
            m_busy = true;
            m_pausedAtM0 = true;
            m_state = QStringLiteral("Hold:0");
            QByteArray untaggedLine;
            const QByteArray &raw = m_queue.first().raw;
            if (m_runReports && tagOf(raw, &untaggedLine) >= 0)
                reportRun(command, raw.right(5));
            emit pausedAtProgramStop(command);
            return;
        }
        // The same delay is waited for each line in turn, so a queue of ten lines at 20 ms takes
        // at least 200 ms.
        if (m_replyDelay > 0) {
            m_busy = true;
            m_delayTimer->start(m_replyDelay);
            return;
        }
        if (m_lineRate > 0 && !takeRateCredit()) {
            m_busy = true;
            m_rateTimer->start();
            return;
        }
        // The line leaves the queue before its answer goes out. A host that reacts to the answer
        // with more bytes leads back into this method, which must not find the line a second time.
        answer(m_queue.takeFirst());
    }
}

// Limits the answers to a mean rate, with the planner's capacity as the burst: that many lines
// pass at once, the following ones at linesPerSecond. Zero or a negative number lifts the limit.
void FakeFirmware::setLineRate(int linesPerSecond)
{
    m_lineRate = std::max(0, linesPerSecond);
    if (!m_rateTimer) {
        m_rateTimer = new QTimer(this);
        m_rateTimer->setSingleShot(true);
        m_rateTimer->setTimerType(Qt::PreciseTimer);
        m_rateTimer->setInterval(1);
        // The timer does not decide anything itself: it opens the gate every millisecond, and
        // processQueue() asks again whether there is credit.
        connect(m_rateTimer, &QTimer::timeout, this, [this]() {
            m_busy = false;
            processQueue();
        });
    }
    // An empty planner.
    m_rateCredit = m_plannerCapacity;
    m_rateClock.start();
}

// Credit grows with the time since the last call, up to the planner's capacity, and each answer
// costs one. At 500 lines per second a millisecond is worth 0.5, so a line that finds no credit
// passes after about two of them.
bool FakeFirmware::takeRateCredit()
{
    const double elapsed = m_rateClock.nsecsElapsed() / 1e9;
    // Restarted on a refused call too: the time gone by has been turned into credit already and
    // must not count twice.
    m_rateClock.start();
    m_rateCredit = std::min(double(m_plannerCapacity), m_rateCredit + elapsed * m_lineRate);
    if (m_rateCredit < 1.0)
        return false;
    m_rateCredit -= 1.0;
    return true;
}

// True for a line that starts when the moves before it are done: a dwell at the start of the line,
// or a program pause. The lookahead keeps G40 and G43.1 from passing for G4.
bool FakeFirmware::waitsForPlanner(const QString &command) const
{
    static const QRegularExpression dwell(QStringLiteral("^G0*4(?![0-9.])"));
    if (command.startsWith(QLatin1Char('$')))
        return false;
    const QString words = wordsOf(command);
    return dwell.match(words).hasMatch() || pausesProgram(words);
}

// Looks for the first fault of this kind whose pattern fits the line, uses it once and tells
// whether there was one. An empty pattern fits each line. value may be null where the kind carries
// no number.
bool FakeFirmware::takeFault(const QString &command, int kind, int *value)
{
    for (int i = 0; i < m_faults.size(); ++i) {
        Fault &f = m_faults[i];
        if (f.kind != kind)
            continue;
        if (!f.pattern.pattern().isEmpty() && !f.pattern.match(command).hasMatch())
            continue;
        if (value)
            *value = f.value;
        // The last use takes the fault off the list, after which f refers to nothing valid. A
        // count of zero or less still strikes once, as the count is looked at after the use.
        if (--f.remaining <= 0)
            m_faults.removeAt(i);
        return true;
    }
    return false;
}

// Expects a line already taken off the queue. Precedence: a dropped reply, a scripted error, an
// unreadable number, then the test's handlers, then the built-in replies. A line that ends in one
// of the first three changes no modal state.
void FakeFirmware::answer(const Line &line)
{
    // The room is given back even when the reply is dropped: the board has read the line, only its
    // answer goes missing.
    m_used -= line.bytes;
    if (line.storing) {
        m_storing = std::max(0, m_storing - 1);
        if (m_inReceive)
            m_storedDuringReceive = true;
    }
    QByteArray untagged;
    const int tag = tagOf(line.raw, &untagged);
    // The tag goes back at the end of each reply line, so that the host can tell which of its
    // lines is meant.
    const QByteArray tagBytes = tag >= 0 ? line.raw.right(5) : QByteArray();
    const QString command = QString::fromLatin1(untagged);

    if (takeFault(command, Fault::Drop))
        return;
    int code = 0;
    if (takeFault(command, Fault::Fail, &code)) {
        emitLine(QStringLiteral("error:%1").arg(code), tagBytes);
        return;
    }
    // Before any handler: the parser cannot read the number at all.
    if (command.contains(QLatin1Char('E'), Qt::CaseInsensitive) && hasExponent(command)) {
        // A system line gets error:3 and G-code error:20. A jog line begins with "$" too but
        // carries G-code, so it belongs to the second group.
        const bool system = command.startsWith(QLatin1Char('$')) && !isJogLine(command);
        emitLine(system ? QStringLiteral("error:3") : QStringLiteral("error:20"), tagBytes);
        return;
    }
    // In Alarm every G-code line is refused: none runs. A resumed M0 was
    // reported when the board reached it.
    if (m_runReports && tag >= 0 && !m_m0Resumed && !command.startsWith(QLatin1Char('$')) && !refusesArc(command)
        && m_state != QLatin1String("Alarm"))
        reportRun(command, tagBytes);
    QStringList reply;
    bool handled = false;
    // The first match wins, and setHandler() puts new handlers in front. A handled line skips the
    // built-in reply, and with it the following of modal state, offsets and jogs.
    for (const auto &h : qAsConst(m_handlers)) {
        const QRegularExpressionMatch match = h.first.match(command);
        if (match.hasMatch()) {
            reply = h.second(command, match);
            handled = true;
            break;
        }
    }
    if (!handled)
        reply = m_stockGrbl ? stockReply(command) : builtInReply(command);
    // A target kept for a line that waited for the planner belongs to this answer alone.
    // jogReply() normally takes it; a handler or an error before it would leave it for the next
    // jog line.
    m_waitingBlock.clear();
    // Sent after the state has changed: a host that asks for the status as soon as it sees the
    // answer gets the new state.
    for (const QString &l : qAsConst(reply))
        emitLine(l, tagBytes);
}

// Works through the line in a fixed order: jogs and system lines, refusals, then the G-code words
// that change state. The follow methods return an empty list to let the line go on and an error to
// end it, so a line that passes them all gets ok.
QStringList FakeFirmware::builtInReply(const QString &command)
{
    const QString ok = QStringLiteral("ok");
    if (command.isEmpty())
        return {ok};
    if (isJogLine(command))
        return jogReply(command);
    // Taken only at rest, as a board takes them.
    static const QRegularExpression atRest(QStringLiteral("^\\$(458|459|I|\\$)$"));
    static const QRegularExpression moving(QStringLiteral("^(Run|Jog|Home|Hold)"));
    if (moving.match(m_state).hasMatch() && atRest.match(command).hasMatch())
        return {QStringLiteral("error:8")};
    if (command == QLatin1String("$458"))
        return {QStringLiteral("$458=%1").arg(m_serial), ok};
    if (command == QLatin1String("$459"))
        return {QStringLiteral("$459=%1").arg(m_modelId), ok};
    if (command == QLatin1String("$I"))
        return m_buildInfo + QStringList{ok};
    if (command == QLatin1String("$$")) {
        QStringList lines;
        for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it)
            lines << QStringLiteral("$%1=%2").arg(it.key()).arg(it.value());
        return lines << ok;
    }
    if (command == QLatin1String("$G"))
        return {m_parserState, ok};
    if (command == QLatin1String("$#")) {
        const bool inches = reportsInches();
        if (!m_toolChanger) {
            QStringList lines;
            for (const QString &line : qAsConst(m_offsets))
                lines << offsetLineInReportUnits(line, inches);
            return lines << ok;
        }
        // With a tool changer the stored "[T:" lines are left out, and the live table is printed
        // right before the probe line instead. It is in millimetres whatever $13 says.
        QStringList lines;
        for (const QString &line : qAsConst(m_offsets)) {
            if (line.startsWith(QLatin1String("[PRB:"))) {
                const QList<ToolEntry> table = toolTable();
                for (int i = 0; i < table.size(); ++i)
                    lines << QStringLiteral("[T:%1,0.000,0.000,%2,%3,%4]")
                                 .arg(i + 1)
                                 .arg(table.at(i).z, 0, 'f', 3)
                                 .arg(table.at(i).r, 0, 'f', 3)
                                 .arg(table.at(i).tool);
            }
            if (!line.startsWith(QLatin1String("[T:")))
                lines << offsetLineInReportUnits(line, inches);
        }
        return lines << ok;
    }
    if (command == QLatin1String("$BT"))
        return m_bluetooth + QStringList{ok};
    if (command == QLatin1String("$X")) {
        // Lifts an alarm but no other state. The message is sent in each case.
        if (m_state == QLatin1String("Alarm"))
            m_state = QStringLiteral("Idle");
        return {QStringLiteral("[MSG:Caution: Unlocked]"), ok};
    }
    static const QRegularExpression homing(QStringLiteral("^\\$H[XYZABC]?$"));
    if (homing.match(command).hasMatch()) {
        // Homing takes no time here. It lifts an alarm, and the reported position stays what it
        // was.
        m_state = QStringLiteral("Idle");
        return {ok};
    }
    static const QRegularExpression mpg(QStringLiteral("^\\$MPG=(\\d+)$"));
    const QRegularExpressionMatch mpgMatch = mpg.match(command);
    if (mpgMatch.hasMatch()) {
        setStatusField(QStringLiteral("MPG"), mpgMatch.captured(1));
        return {ok};
    }
    static const QRegularExpression calibration(QStringLiteral("^\\$M=([01])$"));
    const QRegularExpressionMatch calibrationMatch = calibration.match(command);
    if (calibrationMatch.hasMatch()) {
        const quint32 flags = fieldValue(QStringLiteral("Sys")).toUInt();
        // "$M=1" sets bit 15 of the Sys field and "$M=0" clears it, with the other bits kept: 3
        // becomes 32771 and goes back to 3. A missing field reads as 0 and is added.
        const quint32 bit = 1u << 15;
        const bool on = calibrationMatch.captured(1) == QLatin1String("1");
        setStatusField(QStringLiteral("Sys"), QString::number(on ? (flags | bit) : (flags & ~bit)));
        return {ok};
    }
    static const QRegularExpression write(QStringLiteral("^\\$(\\d+)=(.+)$"));
    const QRegularExpressionMatch writeMatch = write.match(command);
    if (writeMatch.hasMatch()) {
        const int key = writeMatch.captured(1).toInt();
        if (!m_settings.contains(key))
            return {QStringLiteral("error:3")};
        // Kept as the text the host sent, so after "$100=250" the settings list shows "250" rather
        // than "250.000000".
        m_settings.insert(key, writeMatch.captured(2));
        return {ok};
    }
    // System lines end here, ahead of the alarm check: "$X" and "$H" have to work in an alarm,
    // being the ways out of it.
    if (command.startsWith(QLatin1Char('$')))
        return {QStringLiteral("error:3")};
    // G-code is locked out while the machine is in alarm.
    if (m_state == QLatin1String("Alarm"))
        return {QStringLiteral("error:9")};
    // A word starts with a letter: a tape delimiter "%" is "expected command
    // letter", as GRBL answers it.
    if (command.startsWith(QLatin1Char('%')))
        return {QStringLiteral("error:1")};
    // Refused before the words are followed, so that a line the board rejects leaves no trace in
    // its modal state.
    if (refusesArc(command))
        return {QStringLiteral("error:26")};
    const QStringList systemReply = m_coordinateSystems ? followCoordinateSystems(command) : QStringList();
    if (!systemReply.isEmpty())
        return systemReply;
    followSpindle(command);
    followModal(command);
    if (m_workOffsetModel && m_coordinateSystems) {
        // In the units, distance mode and system the line leaves.
        const QStringList reply = followWorkOffsets(command);
        if (!reply.isEmpty())
            return reply;
    }
    // Comes after the words of the line have been followed, because the program end has the last
    // say: "G91 M30" leaves G90.
    static const QRegularExpression programEnd(QStringLiteral("(?:^|[^A-Z])M0*(?:2|30)(?![0-9.])"));
    if (command.contains(QLatin1Char('M'), Qt::CaseInsensitive) && programEnd.match(wordsOf(command)).hasMatch())
        endProgram();
    if (m_toolChanger) {
        const QStringList reply = followToolChanger(command);
        if (!reply.isEmpty())
            return reply;
    }
    // The test's own follower comes last and sees the state as this line leaves it. Its reply
    // takes the place of the ok.
    if (m_gcodeFollower) {
        const QStringList reply = m_gcodeFollower(command);
        if (!reply.isEmpty())
            return reply;
    }
    return {ok};
}

// The unit is taken from the line as well, or later lengths would be read in another unit than the
// one "$G" reports.
void FakeFirmware::setParserState(const QString &line)
{
    m_parserState = line;
    static const QRegularExpression inches(QStringLiteral("\\bG20\\b"));
    m_inches = inches.match(line).hasMatch();
}

// Reads the values of one "$#" line, in millimetres. An empty list means the board has no such
// line, which is how callers tell whether G59.1 or G59.2 exists.
QList<double> FakeFirmware::coordinateOffset(const QString &code) const
{
    // The colon is part of the prefix: without it, G59 would find the line of G59.1 too.
    const QString prefix = QLatin1Char('[') + code + QLatin1Char(':');
    for (const QString &line : m_offsets) {
        if (!line.startsWith(prefix) || !line.endsWith(QLatin1Char(']')))
            continue;
        QList<double> values;
        for (const QString &part : line.mid(prefix.size()).chopped(1).split(QLatin1Char(',')))
            values << part.toDouble();
        return values;
    }
    return {};
}

void FakeFirmware::setCoordinateOffset(const QString &code, const QList<double> &values)
{
    QStringList texts;
    for (double value : values)
        texts << QString::number(value, 'f', 3);
    const QString line = QStringLiteral("[%1:%2]").arg(code, texts.join(QLatin1Char(',')));
    const QString prefix = QLatin1Char('[') + code + QLatin1Char(':');
    bool replaced = false;
    for (QString &existing : m_offsets) {
        if (existing.startsWith(prefix)) {
            existing = line;
            replaced = true;
            break;
        }
    }
    // A code without a line gets one at the top of the list. This is also how a board comes to
    // have G59.1 or G59.2.
    if (!replaced)
        m_offsets.prepend(line);
    // The active system, G92 or the tool length may be what changed; the WCO field is made up of
    // all three.
    if (m_workOffsetModel)
        showWorkOffset();
}

QString FakeFirmware::activeCoordinateSystem() const
{
    static const QRegularExpression word(QStringLiteral("\\b(G5[4-9](?:\\.[12])?)(?![.0-9])"));
    const QRegularExpressionMatch match = word.match(m_parserState);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("G54");
}

// Follows a selection of a coordinate system, or else a G10 L2 that writes one. The result holds
// an error or is empty when the line may go on. A line that selects a system is not looked at for
// G10.
QStringList FakeFirmware::followCoordinateSystems(const QString &command)
{
    // A system word among the line's words (outside comments) selects it,
    // as a program's "G21 G90 G55" does; the last one counts.
    static const QRegularExpression select(QStringLiteral("G0*5([4-9](?:\\.[12])?)(?![.0-9])"));
    QRegularExpressionMatchIterator selections = select.globalMatch(wordsOf(command));
    QString selected;
    while (selections.hasNext()) {
        const QString system = QStringLiteral("G5") + selections.next().captured(1);
        if (!system.contains(QLatin1Char('.'))) {
            selected = system;
        } else if (m_workOffsetModel) {
            // G59.1 and G59.2 only on a board that has them.
            if (coordinateOffset(system).isEmpty())
                return {QStringLiteral("error:20")};
            selected = system;
        }
    }
    if (!selected.isEmpty()) {
        static const QRegularExpression word(QStringLiteral("\\bG5[4-9](?:\\.[12])?(?![.0-9])"));
        m_parserState.replace(word, selected);
        return {};
    }
    // Covers the whole line, so a G10 L2 with other words on it is not followed here.
    static const QRegularExpression offset(QStringLiteral("^G10\\s*L2\\s*P(\\d+)((?:\\s*[XYZABC]\\s*-?[0-9.]+)*)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch set = offset.match(command);
    if (!set.hasMatch())
        return {};
    const int p = set.captured(1).toInt();
    const QString code = systemOfP(p);
    if (code.isEmpty())
        return {QStringLiteral("error:29")};
    // Starts from the present values, so axes not named keep theirs. A list too short for a named
    // axis is filled with zeros below.
    QList<double> values = coordinateOffset(code);
    static const QRegularExpression axisWord(QStringLiteral("([XYZABC])\\s*(-?[0-9.]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    auto words = axisWord.globalMatch(set.captured(2));
    while (words.hasNext()) {
        const QRegularExpressionMatch w = words.next();
        const int axis = QStringLiteral("XYZABC").indexOf(w.captured(1).toUpper());
        while (values.size() <= axis)
            values << 0.0;
        // The unit is the one earlier lines left, as followModal() has not seen this line yet. In
        // G20, "G10 L2 P1 X1" stores 25.4.
        values[axis] = w.captured(2).toDouble() * (m_inches ? 25.4 : 1.0);
    }
    setCoordinateOffset(code, values);
    if (m_workOffsetModel)
        showWorkOffset();
    return {};
}

// Translates the P number of a G10: 0 is the active system, 1 to 6 are G54 to G59, 7 and 8 are
// G59.1 and G59.2. The result is empty for a system the board does not have, and callers answer
// error:29.
QString FakeFirmware::systemOfP(int p) const
{
    if (p == 0)
        return activeCoordinateSystem();
    if (p >= 1 && p <= 6)
        return QStringLiteral("G5%1").arg(3 + p);
    // G59.1 and G59.2 on a board that has them.
    const QString code = QStringLiteral("G59.%1").arg(p - 6);
    return (p == 7 || p == 8) && m_workOffsetModel && !coordinateOffset(code).isEmpty() ? code : QString();
}

// Switching on shows the WCO field at once. Switching off leaves the last value in the report.
void FakeFirmware::setWorkOffsetModel(bool on)
{
    m_workOffsetModel = on;
    if (on)
        showWorkOffset();
}

// Where the work zero of an axis lies in machine coordinates: MPos = WPos + frame. With G54 at Z
// -10, G92 at Z 2 and a tool length of 1.5, Z gives -6.5. Missing values count as 0.
double FakeFirmware::frameOf(int axis) const
{
    const double system = coordinateOffset(activeCoordinateSystem()).value(axis);
    const double shift = coordinateOffset(QStringLiteral("G92")).value(axis);
    return system + shift + (axis == 2 ? toolLengthOffset() : 0.0);
}

void FakeFirmware::showWorkOffset()
{
    QStringList values;
    for (int axis = 0; axis < 4; ++axis)
        values << QString::number(frameOf(axis), 'f', 3);
    setStatusField(QStringLiteral("WCO"), values.join(QLatin1Char(',')));
}

// Follows the commands that shift the work zero, and plain moves. One branch runs per line: offset
// commands use the axis words as values, so they are tested before the words can be taken for a
// move.
QStringList FakeFirmware::followWorkOffsets(const QString &command)
{
    const QString words = wordsOf(command);
    if (words.startsWith(QLatin1Char('$')))
        return {};
    static const QRegularExpression gWord(QStringLiteral("G0*(\\d+(?:\\.\\d)?)(?![0-9])"));
    static const QRegularExpression axisWord(QStringLiteral("([XYZA])(-?[0-9.]+)"));
    QStringList codes;
    QRegularExpressionMatchIterator g = gWord.globalMatch(words);
    while (g.hasNext())
        codes << g.next().captured(1);
    // Left unset for axes the line does not name; named tells which of them may be read.
    double values[4];
    bool named[4] = {false, false, false, false};
    QRegularExpressionMatchIterator a = axisWord.globalMatch(words);
    while (a.hasNext()) {
        const QRegularExpressionMatch m = a.next();
        const int axis = QStringLiteral("XYZA").indexOf(m.captured(1));
        // Inches concern the linear axes X, Y and Z. The A value is taken as written.
        values[axis] = m.captured(2).toDouble() * (axis < 3 && m_inches ? 25.4 : 1.0);
        named[axis] = true;
    }
    const bool any = named[0] || named[1] || named[2] || named[3];
    const auto setShift = [this](const QString &name, const QList<double> &shift) { setCoordinateOffset(name, shift); };
    if (codes.contains(QStringLiteral("92.1"))) {
        setShift(QStringLiteral("G92"), {0, 0, 0, 0});
    } else if (codes.contains(QStringLiteral("92"))) {
        if (!any)
            return {QStringLiteral("error:26")};
        // G92 = MPos - WCS - TLO - WPos, in the axes named.
        QList<double> shift = coordinateOffset(QStringLiteral("G92"));
        while (shift.size() < 4)
            shift << 0.0;
        const QList<double> system = coordinateOffset(activeCoordinateSystem());
        // Makes the present place read as the value given: at MPos X 10 with G54 at X 3, "G92 X2"
        // gives a shift of 10 - 3 - 2 = 5. Axes not named keep their shift.
        for (int axis = 0; axis < 4; ++axis) {
            if (named[axis])
                shift[axis] = m_position.value(axis) - system.value(axis) - (axis == 2 ? toolLengthOffset() : 0.0)
                    - values[axis];
        }
        setShift(QStringLiteral("G92"), shift);
    } else if (codes.contains(QStringLiteral("43.1"))) {
        if (!named[2])
            return {QStringLiteral("error:37")};
        setShift(QStringLiteral("TLO"), {values[2]});
    } else if (codes.contains(QStringLiteral("49"))) {
        setShift(QStringLiteral("TLO"), {0});
    } else if (codes.contains(QStringLiteral("10"))) {
        static const QRegularExpression l20(QStringLiteral("L20P(\\d+)"));
        const QRegularExpressionMatch m = l20.match(words);
        // G10 with L1 or L2 ends here; followToolChanger() and followCoordinateSystems() deal with
        // those.
        if (!m.hasMatch())
            return {};
        const QString code = systemOfP(m.captured(1).toInt());
        if (code.isEmpty() || coordinateOffset(code).isEmpty())
            return {QStringLiteral("error:29")};
        // WCS = MPos - G92 - TLO - WPos.
        QList<double> offset = coordinateOffset(code);
        while (offset.size() < 4)
            offset << 0.0;
        const QList<double> shift = coordinateOffset(QStringLiteral("G92"));
        // With no G92 shift, "G10 L20 P1 X0" at MPos X 10 puts G54 at X 10, so the machine now
        // stands at work zero. The system written need not be the active one, and it does not
        // become so.
        for (int axis = 0; axis < 4; ++axis) {
            if (named[axis])
                offset[axis] = m_position.value(axis) - shift.value(axis) - (axis == 2 ? toolLengthOffset() : 0.0)
                    - values[axis];
        }
        setCoordinateOffset(code, offset);
    } else if (any && !codes.contains(QStringLiteral("28")) && !codes.contains(QStringLiteral("30"))
               && !codes.contains(QStringLiteral("4")) && !words.startsWith(QLatin1String("T"))) {
        // A move: the parser's position is its end, at once.
        const bool machine = codes.contains(QStringLiteral("53"));
        const bool incremental = m_parserState.contains(QLatin1String(" G91"));
        QList<double> position = m_position;
        for (int axis = 0; axis < 4; ++axis) {
            if (!named[axis])
                continue;
            // G53 goes before G91. With a frame of 10, "X5" ends at 15; in G91 from there it ends
            // at 20; "G53 X5" ends at 5.
            position[axis] = machine ? values[axis]
                : incremental       ? position.value(axis) + values[axis]
                                    : values[axis] + frameOf(axis);
        }
        setPosition(position);
    }
    // Needed even when no offset was written: a selection such as G55 changes the active system in
    // followCoordinateSystems(), which leaves showing it to this line.
    showWorkOffset();
    return {};
}

void FakeFirmware::setToolChanger(bool on)
{
    m_toolChanger = on;
}

// The last number of the OPT line, or 0 when the build info has no such line; then each G10 L1 is
// refused and no tool line is printed.
int FakeFirmware::toolTableSize() const
{
    for (const QString &line : m_buildInfo) {
        if (line.startsWith(QLatin1String("[OPT:")))
            return line.mid(5).chopped(1).split(QLatin1Char(',')).last().toInt();
    }
    return 0;
}

// Has as many entries as the board claims. One that was not written comes as a default ToolEntry.
QList<FakeFirmware::ToolEntry> FakeFirmware::toolTable() const
{
    QList<ToolEntry> table;
    for (int i = 1; i <= toolTableSize(); ++i)
        table << m_toolTable.value(i);
    return table;
}

// Entries count from 1. One beyond toolTableSize() is kept but not reported.
void FakeFirmware::setToolTableEntry(int entry, double z, double r, int tool)
{
    m_toolTable.insert(entry, ToolEntry{z, r, tool});
}

// Bit 0 is output 1: a mask of 5 shows as "O1O3". With no output on, the field leaves the report.
void FakeFirmware::showOutputs()
{
    QString names;
    for (int i = 0; i < 32; ++i) {
        if (m_outputMask & (1u << i))
            names += QStringLiteral("O%1").arg(i + 1);
    }
    if (names.isEmpty())
        removeStatusField(QStringLiteral("Op"));
    else
        setStatusField(QStringLiteral("Op"), names);
}

QStringList FakeFirmware::followToolChanger(const QString &command)
{
    static const QRegularExpression output(QStringLiteral("^M6([45])P(\\d+)$"));
    const QRegularExpressionMatch out = output.match(command);
    if (out.hasMatch()) {
        // The P word is a mask, not an output number: "M64P5" switches O1 and O3 on, and "M65P1"
        // after it leaves O3.
        const quint32 mask = out.captured(2).toUInt();
        if (out.captured(1) == QLatin1String("4"))
            m_outputMask |= mask;
        else
            m_outputMask &= ~mask;
        showOutputs();
        return {};
    }
    static const QRegularExpression entry(
        QStringLiteral("^G10L1P(\\d+)(?:Z(-?[0-9.]+))?(?:R(-?[0-9.]+))?(?:T(\\d+))?$"));
    const QRegularExpressionMatch e = entry.match(command);
    if (e.hasMatch()) {
        const int p = e.captured(1).toInt();
        if (p < 1 || p > toolTableSize())
            return {QStringLiteral("error:3")};
        // Starts from the entry as it is, since a line may name Z, R and T separately; words left
        // out keep their values.
        ToolEntry t = m_toolTable.value(p);
        // The board keeps the entry in millimetres: a line in G20 is in inches.
        const double scale = m_inches ? 25.4 : 1.0;
        if (!e.captured(2).isEmpty())
            t.z = e.captured(2).toDouble() * scale;
        if (!e.captured(3).isEmpty())
            t.r = e.captured(3).toDouble() * scale;
        if (!e.captured(4).isEmpty())
            t.tool = e.captured(4).toInt();
        m_toolTable.insert(p, t);
        return {};
    }
    static const QRegularExpression toolWord(QStringLiteral("(?:^|[^A-Z])T(\\d+)"));
    const QRegularExpressionMatch t = toolWord.match(command);
    // In a G10 the T word names the tool stored in an entry and selects nothing.
    if (t.hasMatch() && !command.startsWith(QLatin1String("G10"))) {
        const int tool = t.captured(1).toInt();
        const QList<ToolEntry> table = toolTable();
        int holder = 0;
        for (int i = 0; i < table.size() && holder == 0; ++i) {
            // The first entry with the tool wins, and T0 finds none. T5 in entry 3 is reported as
            // "5,3", a tool without an entry as "5".
            if (table.at(i).tool == tool && tool != 0)
                holder = i + 1;
        }
        setStatusField(QStringLiteral("T"), holder > 0 ? QStringLiteral("%1,%2").arg(tool).arg(holder)
                                                       : QString::number(tool));
        // The selection is what "$G" reports as T.
        static const QRegularExpression parserT(QStringLiteral(" T\\d+(?= |\\])"));
        m_parserState.replace(parserT, QStringLiteral(" T") + QString::number(tool));
    }
    return {};
}

// The MPG field goes with the mode: a stock board does not report it, and going back starts it at
// 0. The mode also makes receive() treat the tag marker as a real-time byte.
void FakeFirmware::setStockGrbl(bool stock)
{
    m_stockGrbl = stock;
    if (stock)
        removeStatusField(QStringLiteral("MPG"));
    else
        setStatusField(QStringLiteral("MPG"), QStringLiteral("0"));
}

// Answers differently just where a stock board does, with its own "$I" and no $458, $459 or $MPG.
// The rest is left to builtInReply().
QStringList FakeFirmware::stockReply(const QString &command)
{
    const QString ok = QStringLiteral("ok");
    if (command == QLatin1String("$I"))
        return {QStringLiteral("[VER:1.1h.20190825:]"), QStringLiteral("[OPT:V,15,128]"), ok};
    if (command == QLatin1String("$458") || command == QLatin1String("$459") || command.startsWith(QLatin1String("$MPG")))
        return {QStringLiteral("error:3")};
    return builtInReply(command);
}

void FakeFirmware::forgetReceiveBuffer()
{
    // Nothing of what waits is answered; the line being answered is among it.
    m_queue.clear();
    m_current.clear();
    m_currentLost = false;
    m_used = 0;
    m_storing = 0;
    // The flags of the waits go together with the gate. m_dwellWaiting left set, for example,
    // would let stopMotion() open the gate under a later line that waits for something else.
    m_busy = false;
    m_holding = false;
    m_pausedAtM0 = false;
    m_dwellWaiting = false;
    m_waitingPlanner = false;
    m_waitingBlock.clear();
    m_delayTimer->stop();
    m_dwellTimer->stop();
}

// A soft reset: lines, planned moves and run reports still waiting are dropped. Position, offsets,
// settings and most of the modal state survive. powerLoss() uses it after clearing what a power
// cut takes along.
void FakeFirmware::reset()
{
    m_storing = 0;
    m_currentLost = false;
    m_dwellWaiting = false;
    m_planner.clear();
    m_waitingBlock.clear();
    m_cancelling = false;
    m_speed = 0.0;
    m_motionTimer->stop();
    m_waitingPlanner = false;
    m_delayTimer->stop();
    // The timer exists once setLineRate() has been called.
    if (m_rateTimer)
        m_rateTimer->stop();
    m_rateCredit = m_plannerCapacity;
    m_busy = false;
    m_holding = false;
    m_pausedAtM0 = false;
    m_queue.clear();
    m_current.clear();
    m_used = 0;
    // The lines behind these reports will not run any more, so their reports must not come after
    // the banner.
    m_waitingRuns.clear();
    m_state = m_stateAfterReset;
    // A reset forgets the tool selection: "$G" reports T0 (what is in the
    // spindle is no longer the board's to tell).
    static const QRegularExpression parserT(QStringLiteral(" T\\d+(?= |\\])"));
    m_parserState.replace(parserT, QStringLiteral(" T0"));
    // A reset puts the overrides back to 100 %, as GRBL does.
    if (!fieldValue(QStringLiteral("Ov")).isEmpty())
        setStatusField(QStringLiteral("Ov"), QStringLiteral("100,100,100"));
    // Last, so that a host which answers the banner at once finds a board that is ready and empty.
    sendBanner();
}

// Status report -------------------------------------------------------------

void FakeFirmware::setStatusField(const QString &name, const QString &value)
{
    // A known field is changed in place and keeps its position in the report; a new name goes to
    // the end.
    for (auto &field : m_fields) {
        if (field.first == name) {
            field.second = value;
            return;
        }
    }
    m_fields.append(qMakePair(name, value));
}

// A missing field and an empty one both read as an empty text.
QString FakeFirmware::fieldValue(const QString &name) const
{
    for (const auto &field : m_fields) {
        if (field.first == name)
            return field.second;
    }
    return QString();
}

void FakeFirmware::removeStatusField(const QString &name)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).first == name) {
            m_fields.removeAt(i);
            return;
        }
    }
}

bool FakeFirmware::reportsInches() const
{
    return m_settings.value(13) == QLatin1String("1");
}

QString FakeFirmware::statusReport() const
{
    QString report = QLatin1Char('<') + m_state;
    const bool inches = reportsInches();
    for (const auto &field : m_fields) {
        QString value = field.second;
        // A test may set Bf to a text of its own, which then stands instead of the live counts.
        if (field.first == QLatin1String("Bf") && value.isEmpty())
            value = QStringLiteral("%1,%2").arg(m_plannerCapacity - m_planner.size()).arg(bufferFree());
        if (field.first == QLatin1String("MPos") || field.first == QLatin1String("WPos")
            || field.first == QLatin1String("WCO"))
            value = inReportUnits(value, inches);
        report += QLatin1Char('|') + field.first + QLatin1Char(':') + value;
    }
    return report + QLatin1Char('>');
}

// Faults and unsolicited output --------------------------------------------

void FakeFirmware::dropReplies(int count, const QString &pattern)
{
    // A dropped reply does not stop the lines behind it, while a held one keeps them waiting too.
    // Faults of one kind are used in the order they were added.
    m_faults.append({Fault::Drop, QRegularExpression(pattern), count, 0});
}

void FakeFirmware::holdReplies(int count, const QString &pattern)
{
    m_faults.append({Fault::Hold, QRegularExpression(pattern), count, 0});
}

// Ends a hold: the front line is answered without another look at the faults, so a further hold
// waiting in the list strikes a later line.
void FakeFirmware::release()
{
    if (!m_holding) {
        // Most likely the held command is still on its way: wait for isHolding() first.
        qWarning() << "FakeFirmware: release() while no reply is held";
        return;
    }
    m_holding = false;
    m_busy = false;
    if (!m_queue.isEmpty())
        answer(m_queue.takeFirst());
    processQueue();
}

void FakeFirmware::failCommands(int errorCode, int count, const QString &pattern)
{
    m_faults.append({Fault::Fail, QRegularExpression(pattern), count, errorCode});
}

void FakeFirmware::setHandler(const QString &pattern, Handler handler)
{
    // In front, so the newest handler wins over older ones whose pattern fits the same line. The
    // handler's lines are the whole answer: the ok has to be among them.
    m_handlers.prepend(qMakePair(QRegularExpression(pattern), std::move(handler)));
}

void FakeFirmware::setReply(const QString &pattern, const QStringList &lines)
{
    // An empty list makes the line go unanswered, though its room in the buffer is given back.
    setHandler(pattern, [lines](const QString &, const QRegularExpressionMatch &) { return lines; });
}

// Reports lines as running some lines after they were taken, as moves wait in a planner. With
// m_runLag at 2, the third line brings the report of the first.
void FakeFirmware::reportRun(const QString &command, const QByteArray &tag)
{
    m_waitingRuns.append({tag, command});
    static const QRegularExpression emptiesPlanner(
        QStringLiteral("^G0*4(?![0-9.])|(?:^|[^A-Z])M0*(?:0|2|30)(?![0-9.])"));
    // A dwell, a pause or a program end runs after the moves before it, so the waiting reports go
    // out first and this line's own comes last.
    const bool flush = emptiesPlanner.match(wordsOf(command)).hasMatch();
    while (!m_waitingRuns.isEmpty() && (flush || m_waitingRuns.size() > m_runLag)) {
        // Taken off the list before it is sent, because a listener to the output may lead back
        // here.
        const QPair<QByteArray, QString> run = m_waitingRuns.takeFirst();
        m_lastRunLine = run.second;
        emitLine(QStringLiteral("run"), run.first);
    }
}

// Sends the waiting run reports regardless of the lag, as when the planner gets to run without new
// lines coming in.
void FakeFirmware::startWaitingRuns()
{
    while (!m_waitingRuns.isEmpty()) {
        const QPair<QByteArray, QString> run = m_waitingRuns.takeFirst();
        m_lastRunLine = run.second;
        emitLine(QStringLiteral("run"), run.first);
    }
}

// The tag stands between the text and the line end, in the same place as on the host's own lines.
void FakeFirmware::emitLine(const QString &line, const QByteArray &tag)
{
    emit output(line.toLatin1() + tag + QByteArray("\r\n"));
}

void FakeFirmware::sendLine(const QString &line)
{
    emitLine(line);
}

void FakeFirmware::sendRaw(const QByteArray &bytes)
{
    emit output(bytes);
}

void FakeFirmware::powerLoss()
{
    // What is not kept in non-volatile memory is gone; the rest of a reset.
    static const QRegularExpression shift(QStringLiteral("^\\[(G92|TLO):.*\\]$"));
    for (QString &line : m_offsets) {
        const QRegularExpressionMatch m = shift.match(line);
        if (m.hasMatch())
            line = m.captured(1) == QLatin1String("TLO") ? QStringLiteral("[TLO:0.000]")
                                                          : QStringLiteral("[G92:0.000,0.000,0.000,0.000]");
    }
    // The same text as in installDefaults(): the two have to be changed together. m_inches follows
    // from its G21.
    m_parserState = QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]");
    m_inches = false;
    removeStatusField(QStringLiteral("A"));
    if (m_workOffsetModel)
        showWorkOffset();
    const QString after = m_stateAfterReset;
    // With $22 at 1, homing enabled, the board comes up locked. m_stateAfterReset is borrowed for
    // this one reset and put back, so that a later soft reset ends in the state the test chose.
    if (m_settings.value(22) == QLatin1String("1"))
        m_stateAfterReset = QStringLiteral("Alarm");
    reset();
    m_stateAfterReset = after;
}

void FakeFirmware::sendAlarm(int code)
{
    // Set before the message goes out, so that a status request it provokes already shows the
    // alarm. Queue and motion are left alone; limitAlarm() clears them.
    m_state = QStringLiteral("Alarm");
    sendLine(QStringLiteral("ALARM:%1").arg(code));
}

// The queue goes first, so none of the lines waiting is answered behind the alarm. The planner is
// cleared here rather than by stopMotion(), which would emit motionStopped and run the queue
// again.
void FakeFirmware::limitAlarm(int code)
{
    forgetReceiveBuffer();
    m_planner.clear();
    m_motionTimer->stop();
    m_speed = 0.0;
    sendAlarm(code);
}

void FakeFirmware::sendBanner()
{
    sendLine(m_banner);
}

void FakeFirmware::closeLink()
{
    // The board itself knows no transport. FakeController hears this, drops its TCP client and
    // closes its pseudo-terminal.
    emit closeRequested();
}

// Forgets what was recorded, not what the board is doing: queue, faults, waiting run reports and
// the noted losses and overflow remain.
void FakeFirmware::clearRecord()
{
    m_received.clear();
    m_commands.clear();
    m_lines.clear();
    m_realTime.clear();
    m_statusRequests = 0;
    m_jogLinesPlanned = 0;
    m_lastRunLine.clear();
}

// Jogging ---------------------------------------------------------------------

void FakeFirmware::setMotionTick(int ms)
{
    // Also the step width of advanceClock(), so it matters with a manual clock too.
    m_motionTimer->setInterval(ms);
}

bool FakeFirmware::isJogLine(const QString &command) const
{
    return command.startsWith(QLatin1String("$J="));
}

// Reads a jog line into a target in millimetres and a feed in mm/min without changing the board.
// An empty text means success; on an error *block is untouched. from must hold six values: it is
// the base of relative words and gives the axes not named.
QString FakeFirmware::parseJog(const QString &command, const QList<double> &from, Block *block) const
{
    const QString invalid = QStringLiteral("error:16");
    static const QRegularExpression word(QStringLiteral("([A-Z])([-+]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    const QString body = command.mid(3);
    bool relative = false;
    double scale = 1.0;
    double feed = -1.0;
    // NaN marks an axis not named, because 0 is a proper target.
    QList<double> words{qQNaN(), qQNaN(), qQNaN(), qQNaN(), qQNaN(), qQNaN()};
    int consumed = 0;
    auto it = word.globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The words have to join end to end: a stray character between two of them, a space too,
        // makes the line invalid. The check behind the loop catches what is left after the last
        // word.
        if (m.capturedStart() != consumed)
            return invalid;
        consumed = m.capturedEnd();
        const QChar letter = m.captured(1).at(0);
        const double value = m.captured(2).toDouble();
        const int axis = axisLetters.indexOf(letter);
        if (letter == QLatin1Char('G')) {
            // Absolute words are machine coordinates, with no work offset added, so G53 is
            // accepted and changes nothing.
            if (value == 90.0)
                relative = false;
            else if (value == 91.0)
                relative = true;
            else if (value == 20.0)
                scale = 25.4;
            else if (value == 21.0)
                scale = 1.0;
            else if (value != 53.0)
                return invalid;
        } else if (letter == QLatin1Char('F')) {
            feed = value;
        } else if (axis >= 0) {
            words[axis] = value;
        } else {
            return invalid;
        }
    }
    if (consumed != body.size())
        return invalid;
    QList<double> target = from;
    int firstAxis = -1;
    for (int i = 0; i < 6; ++i) {
        if (std::isnan(words.at(i)))
            continue;
        if (firstAxis < 0)
            firstAxis = i;
        // Scaled after the loop, so G20 counts wherever it stands on the line: "G91G20X1" from 10
        // ends at 35.4.
        target[i] = (relative ? from.at(i) : 0.0) + words.at(i) * scale;
    }
    if (firstAxis < 0)
        return invalid;
    // Without an F word the jog runs at the maximum rate of the first axis named, in the order
    // XYZABC: $111 for a jog in Y and Z.
    if (feed < 0.0)
        feed = m_settings.value(110 + firstAxis).toDouble();
    else
        feed *= scale;
    // The motion code divides by the feed, so a block with a feed of zero must not reach the
    // planner.
    if (feed <= 0.0)
        return invalid;
    *block = Block{target, feed};
    return QString();
}

// Plans a jog; its ok means planned, not arrived. A jog is accepted at rest or behind another jog,
// and gets error:8 in other states.
QStringList FakeFirmware::jogReply(const QString &command)
{
    if (m_state != QLatin1String("Idle") && m_state != QLatin1String("Jog"))
        return {QStringLiteral("error:8")};
    if (m_state == QLatin1String("Idle")) {
        // The machine stands where its report says, also after a test moved it by hand.
        QList<double> position;
        for (const QString &v : fieldValue(QStringLiteral("MPos")).split(QLatin1Char(',')))
            position << v.toDouble();
        // The loops of the motion code run over six axes, whatever number the report shows.
        while (position.size() < 6)
            position << 0.0;
        m_position = position.mid(0, 6);
    }
    // A new jog starts where the last planned one ends, not where the machine is at this moment.
    const QList<double> from = m_planner.isEmpty() ? m_position : m_planner.last().target;
    Block block;
    if (m_plannerModel && !m_waitingBlock.isEmpty()) {
        // Read before the planner had room: the target it was given then.
        block = m_waitingBlock.takeFirst();
    } else {
        const QString error = parseJog(command, from, &block);
        if (!error.isEmpty())
            return {error};
    }
    ++m_jogLinesPlanned;
    // A jog to where the queue already ends counts as a line planned but adds no block: a block
    // without length would start a motion with nowhere to go.
    if (block.target == from)
        return {QStringLiteral("ok")};
    m_planner.append(block);
    // A motion already under way must not be started again: startMotion() sets the speed to zero
    // and ends a cancel.
    if (m_state != QLatin1String("Jog"))
        startMotion();
    return {QStringLiteral("ok")};
}

void FakeFirmware::startMotion()
{
    m_state = QStringLiteral("Jog");
    m_speed = 0.0;
    m_cancelling = false;
    m_motionClock.start();
    m_motionLast = 0;
    // With a manual clock the machine moves in advanceClock() alone, which keeps a test
    // independent of real time.
    if (!m_manualClock)
        m_motionTimer->start();
}

void FakeFirmware::setManualClock(bool manual)
{
    m_manualClock = manual;
    if (manual) {
        m_motionTimer->stop();
    } else if (m_state == QLatin1String("Jog") && !m_planner.isEmpty()) {
        // Restarted when the timer takes over, or the time spent on the manual clock would count
        // as one long step.
        m_motionClock.start();
        m_motionLast = 0;
        m_motionTimer->start();
    }
}

// Moves the machine in steps of the tick: 12 ms with a tick of 5 go as 5, 5 and 2. Lines waiting
// for the planner are taken up between the steps, as with the timer.
void FakeFirmware::advanceClock(int ms)
{
    // A timer interval of 0 would otherwise keep the loop from getting on.
    const int tick = std::max(1, m_motionTimer->interval());
    for (int done = 0; done < ms; done += tick) {
        const int step = std::min(tick, ms - done);
        m_manualTime += step;
        moveFor(double(step) / 1000.0);
    }
}

// In mm/min. The model keeps m_speed in mm/s, hence the 60; without it the machine runs at the
// feed of the front block.
double FakeFirmware::speed() const
{
    if (m_plannerModel)
        return m_speed * 60.0;
    return m_state == QLatin1String("Jog") && !m_planner.isEmpty() ? m_planner.first().feed : 0.0;
}

void FakeFirmware::advanceMotion()
{
    // The time really gone by counts, not the timer's interval, so a late tick makes a longer step
    // and the jog still lasts as long as it should.
    const qint64 now = m_motionClock.elapsed();
    const double seconds = double(now - m_motionLast) / 1000.0;
    m_motionLast = now;
    moveFor(seconds);
}

void FakeFirmware::moveFor(double seconds)
{
    if (m_state != QLatin1String("Jog"))
        return;
    if (m_plannerModel)
        moveModelled(seconds);
    else
        moveAtFeed(seconds);
}

// Moves at the blocks' feed with no acceleration. One step may finish several short blocks; the
// time left over carries on into the next.
void FakeFirmware::moveAtFeed(double seconds)
{
    double minutes = seconds / 60.0;
    QList<double> position = m_position;
    while (minutes > 0.0 && !m_planner.isEmpty()) {
        const Block &block = m_planner.first();
        double length = 0.0;
        for (int i = 0; i < 6; ++i)
            length += (block.target.at(i) - position.at(i)) * (block.target.at(i) - position.at(i));
        length = std::sqrt(length);
        const double needed = length / block.feed;
        // 10 mm at a feed of 600 need one second. A step of 0.25 s does not finish the block and
        // goes a quarter of it, 2.5 mm. A finished block sets its exact target, so rounding does
        // not add up.
        if (needed <= minutes) {
            minutes -= needed;
            position = block.target;
            m_planner.removeFirst();
            continue;
        }
        const double part = minutes * block.feed / length;
        for (int i = 0; i < 6; ++i)
            position[i] += (block.target.at(i) - position.at(i)) * part;
        minutes = 0.0;
    }
    setPosition(position);
    // The position has been set before: a line taken up by either call must see where the machine
    // stands now.
    if (m_planner.isEmpty())
        stopMotion(QStringLiteral("Idle"));
    else
        planWaitingLine();
}

namespace {

// Straight-line distance over the six axes. Both lists have to hold six values.
double distance(const QList<double> &a, const QList<double> &b)
{
    double sum = 0.0;
    for (int i = 0; i < 6; ++i)
        sum += (b.at(i) - a.at(i)) * (b.at(i) - a.at(i));
    return std::sqrt(sum);
}

} // namespace

double FakeFirmware::accelerationAlong(const QList<double> &from, const QList<double> &to) const
{
    // No axis may accelerate beyond its own setting.
    const double length = distance(from, to);
    double limit = 0.0;
    for (int i = 0; i < 6 && length > 0.0; ++i) {
        const double share = std::abs(to.at(i) - from.at(i)) / length;
        const double axis = m_settings.value(120 + i).toDouble();
        if (share < 1e-9 || axis <= 0.0)
            continue;
        // An axis that takes a share of the move allows the whole move axis / share. With 10 on X
        // and Y, a diagonal has shares of 0.707 and may accelerate at 14.1; the smallest such
        // limit counts.
        const double a = axis / share;
        limit = limit > 0.0 ? std::min(limit, a) : a;
    }
    // Without a setting the machine changes its speed at once.
    return limit > 0.0 ? limit : 1e9;
}

// The way still to go, from the present position through the planned targets. moveModelled() takes
// it as the room left for stopping.
double FakeFirmware::queuedLength() const
{
    double length = 0.0;
    QList<double> from = m_position;
    for (const Block &block : m_planner) {
        length += distance(from, block.target);
        from = block.target;
    }
    return length;
}

void FakeFirmware::moveModelled(double seconds)
{
    // Steps of a millisecond at most keep the speed profile close to the
    // real one whatever the caller's step.
    double left = seconds;
    while (left > 0.0 && !m_planner.isEmpty() && m_state == QLatin1String("Jog")) {
        const double h = std::min(left, 0.001);
        left -= h;
        const double a = accelerationAlong(m_position, m_planner.first().target);
        double v;
        if (m_cancelling) {
            v = std::max(0.0, m_speed - a * h);
        } else {
            // Never faster than what stops by the end of the queue.
            const double cruise = m_planner.first().feed / 60.0;
            // The speed that can still be braked to zero within the rest, v = sqrt(2as): with an
            // acceleration of 200 and 4 mm left, 40 mm/s. The rest of the whole queue counts, so
            // joined jogs run on without a stop between them.
            const double stoppable = std::sqrt(2.0 * a * queuedLength());
            v = std::min({m_speed + a * h, cruise, stoppable});
        }
        // The mean of the old and the new speed, which is exact while the speed changes evenly.
        double travel = (m_speed + v) / 2.0 * h;
        m_speed = v;
        while (travel > 0.0 && !m_planner.isEmpty()) {
            const QList<double> target = m_planner.first().target;
            const double length = distance(m_position, target);
            if (length > travel) {
                for (int i = 0; i < 6; ++i)
                    m_position[i] += (target.at(i) - m_position.at(i)) * travel / length;
                break;
            }
            // What is left of the travel goes on into the next block within the same step.
            travel -= length;
            m_position = target;
            m_planner.removeFirst();
        }
        if (m_planner.isEmpty() || (m_cancelling && m_speed <= 0.0)) {
            m_speed = 0.0;
            if (m_cancelling) {
                finishCancel();
            } else {
                // The field is set first: stopMotion() may take up a waiting jog line, and
                // jogReply() reads its start from MPos.
                setPosition(m_position);
                stopMotion(QStringLiteral("Idle"));
            }
            // Goes on rather than leaving: a jog line taken up by the stop may have started a new
            // motion, which gets the rest of the time. Otherwise the loop's condition ends it.
            continue;
        }
        // A block that left makes room for the line waiting in the buffer,
        // during a cancel too: the cancel's end then empties the planner.
        planWaitingLine();
    }
    setPosition(m_position);
}

void FakeFirmware::planWaitingLine()
{
    if (m_waitingPlanner && m_planner.size() < m_plannerCapacity) {
        // Both are cleared before the queue runs, as processQueue() may set them again for the
        // next jog line that finds the planner full.
        m_waitingPlanner = false;
        m_busy = false;
        processQueue();
    }
}

void FakeFirmware::finishCancel()
{
    m_cancelling = false;
    m_speed = 0.0;
    setPosition(m_position);
    stopMotion(QStringLiteral("Idle"));
}

// Cuts or fills the list to six values, which the motion code relies on.
void FakeFirmware::setMachinePosition(const QList<double> &position)
{
    QList<double> full = position.mid(0, 6);
    while (full.size() < 6)
        full << 0.0;
    setPosition(full);
}

void FakeFirmware::setPosition(const QList<double> &position)
{
    m_position = position;
    // Keeps the number of axes the report had, with three as the least. m_position holds the full
    // precision; the field shows three decimals.
    const int count = std::max(3, int(fieldValue(QStringLiteral("MPos")).split(QLatin1Char(',')).size()));
    QStringList values;
    for (int i = 0; i < count && i < 6; ++i)
        values << QString::number(position.at(i), 'f', 3);
    setStatusField(QStringLiteral("MPos"), values.join(QLatin1Char(',')));
}

// Ends a motion, finished or cancelled, and then wakes the line that waited for it. The state is
// set before that, because a jog line taken up here starts a new motion from it.
void FakeFirmware::stopMotion(const QString &state)
{
    m_planner.clear();
    m_motionTimer->stop();
    m_state = state;
    emit motionStopped();
    if (m_dwellWaiting) {
        m_dwellWaiting = false;
        m_busy = false;
        processQueue();
    }
    // A jog line that waited for room is planned now, after a cancel too, and so begins a new
    // motion.
    if (m_waitingPlanner) {
        m_waitingPlanner = false;
        m_busy = false;
        processQueue();
    }
}

// Splits a line from its tag. "G1X5" followed by marker, "042" and marker gives 42 and leaves
// "G1X5" in untagged, which may be null. Without a complete tag the result is -1 and the line is
// passed on whole.
int FakeFirmware::tagOf(const QByteArray &line, QByteArray *untagged)
{
    const int n = line.size();
    const bool tagged = n >= 5 && uchar(line.at(n - 5)) == tagMarker && uchar(line.at(n - 1)) == tagMarker
                        && std::isdigit(uchar(line.at(n - 4))) && std::isdigit(uchar(line.at(n - 3)))
                        && std::isdigit(uchar(line.at(n - 2)));
    if (untagged)
        *untagged = tagged ? line.left(n - 5) : line;
    return tagged ? line.mid(n - 4, 3).toInt() : -1;
}

} // namespace testsupport
