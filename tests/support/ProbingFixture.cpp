/*
 * Plays the machine behind a simulated board: each G-code line the board passes in is read, turned
 * into a target in machine millimetres and reached at once. The line handler first collects the
 * words and updates the modal state, then acts as an offset change, a move to a stored position, a
 * probing move or a plain move. A probing move samples its path against a height model of surface
 * and box and narrows down the first contact. Motion word, distance mode, units and work offset
 * last from line to line, while the position itself is kept by the board.
 */
#include "tests/support/ProbingFixture.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace testsupport {

namespace {

// Minus infinity loses against any real height in a maximum and lies below any finite Z, so empty
// space needs no special case.
constexpr double noMaterial = -std::numeric_limits<double>::infinity();

// The probing values are the G number times ten, as the parser computes it; G0 and G1 are mapped
// to 0 and 1 there.
enum Motion { Rapid = 0, Linear = 1, ProbeToward = 382, ProbeTowardNoError = 383 };

QString coordinates(const QList<double> &p)
{
    return QStringLiteral("%1,%2,%3").arg(p.at(0), 0, 'f', 3).arg(p.at(1), 0, 'f', 3).arg(p.at(2), 0, 'f', 3);
}

// The point in the frame of a rectangle centred at c and turned by the angle.
QPointF local(double x, double y, const QPointF &c, double degrees)
{
    // The negated angle undoes the turn: for a box turned by 90 degrees about the origin, the
    // point (0, 1) becomes (1, 0).
    const double a = -degrees * M_PI / 180.0;
    const double dx = x - c.x();
    const double dy = y - c.y();
    return QPointF(dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a));
}

} // namespace

ProbingFixture::ProbingFixture(FakeFirmware *firmware)
    : m_firmware(firmware)
{
    m_firmware->setGcodeFollower([this](const QString &command) { return follow(command); });
    showOffset();
}

ProbingFixture::~ProbingFixture()
{
    // The installed function holds a raw pointer to this fixture, so it has to be detached before
    // the fixture goes. The firmware must therefore outlive the fixture.
    m_firmware->setGcodeFollower({});
}

void ProbingFixture::setWorkOffset(double x, double y, double z)
{
    m_offset = {x, y, z};
    showOffset();
}

// Has to follow every change of the offset, or the board's reports disagree with the moves. A G54
// line is rewritten where one exists; none is added.
void ProbingFixture::showOffset()
{
    const QString text = coordinates(m_offset);
    m_firmware->setStatusField(QStringLiteral("WCO"), text);
    QStringList offsets = m_firmware->offsets();
    for (QString &line : offsets) {
        if (line.startsWith(QLatin1String("[G54:")))
            line = QStringLiteral("[G54:%1,0.000]").arg(text);
    }
    m_firmware->setOffsets(offsets);
}

QList<double> ProbingFixture::position() const
{
    return m_firmware->position().mid(0, 3);
}

void ProbingFixture::setPosition(double x, double y, double z)
{
    // Starts from the board's full list so that axes after Z keep their values; the list needs at
    // least three entries.
    QList<double> p = m_firmware->position();
    p[0] = x;
    p[1] = y;
    p[2] = z;
    m_firmware->setMachinePosition(p);
}

double ProbingFixture::materialHeight(double x, double y) const
{
    double height = m_surface ? m_surface(x, y) : noMaterial;
    if (!m_box)
        return height;
    const Box &b = *m_box;
    const QPointF p = local(x, y, b.center, b.angle);
    // How far the axis lies outside each pair of sides, 0 between them. Their hypotenuse is the
    // distance to the outline, which rounds the corners: with radius 1, a point 0.9 and 0.8
    // outside is 1.2 away and misses.
    const double dx = std::max(std::fabs(p.x()) - b.size.width() / 2.0, 0.0);
    const double dy = std::max(std::fabs(p.y()) - b.size.height() / 2.0, 0.0);
    if (std::hypot(dx, dy) > m_radius)
        return height;
    double box = b.top;
    if (!b.pocketSize.isEmpty()) {
        const QPointF q = local(x, y, b.pocketCenter, b.angle);
        // The floor counts where the whole circle fits in the pocket; nearer the wall the flat end
        // still rests on the rim. A pocket 10 wide and a radius of 1 leave the axis 4 to either
        // side.
        if (std::fabs(q.x()) + m_radius <= b.pocketSize.width() / 2.0
            && std::fabs(q.y()) + m_radius <= b.pocketSize.height() / 2.0)
            box = b.pocketFloor;
    }
    return std::max(height, box);
}

bool ProbingFixture::touches(const QList<double> &point) const
{
    // Equality counts as contact, so an end resting exactly on the top touches.
    return materialHeight(point.at(0), point.at(1)) >= point.at(2);
}

QStringList ProbingFixture::probe(const QList<double> &target, bool alarmOnMiss)
{
    const QList<double> from = position();
    Probe record;
    record.target = target;
    // Point at fraction t of the path, 0 being the start and 1 the target.
    const auto at = [&](double t) {
        return QList<double>{from.at(0) + (target.at(0) - from.at(0)) * t, from.at(1) + (target.at(1) - from.at(1)) * t,
                             from.at(2) + (target.at(2) - from.at(2)) * t};
    };
    // The machine stays where it is and the alarm comes for G38.3 too. The record keeps touched
    // false although contact is filled in.
    if (touches(from)) {
        record.contact = from;
        m_probes << record;
        m_firmware->setState(QStringLiteral("Alarm"));
        return {QStringLiteral("ALARM:4"), QStringLiteral("ok")};
    }
    const double length = std::hypot(target.at(0) - from.at(0), target.at(1) - from.at(1), target.at(2) - from.at(2));
    // Steps of at most a hundredth of a millimetre find every face thicker
    // than that; the step that meets one is then halved down to 1e-9 mm.
    const int steps = std::max(1, int(std::ceil(length / 0.01)));
    double before = 0.0;
    std::optional<double> after;
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        if (touches(at(t))) {
            after = t;
            break;
        }
        before = t;
    }
    if (!after) {
        // Adding lists appends here: the new X, Y and Z are followed by the board's remaining
        // axes, unchanged.
        m_firmware->setMachinePosition(target + m_firmware->position().mid(3));
        record.contact = target;
        m_probes << record;
        const QString report = QStringLiteral("[PRB:%1:0]").arg(reported(target));
        if (!alarmOnMiss)
            return {report, QStringLiteral("ok")};
        m_firmware->setState(QStringLiteral("Alarm"));
        return {QStringLiteral("ALARM:5"), report, QStringLiteral("ok")};
    }
    double hi = *after;
    double lo = before;
    // Throughout, lo is free and hi touches. On a 100 mm move the 0.01 mm step is halved 27 times.
    // The lower limit of 1 on the length keeps short moves from demanding ever finer fractions.
    while ((hi - lo) * std::max(length, 1.0) > 1e-10) {
        const double mid = (lo + hi) / 2.0;
        if (touches(at(mid)))
            hi = mid;
        else
            lo = mid;
    }
    // The touching end is taken, not the free one, so the reported point does not stop short of
    // the material.
    const QList<double> contact = at(hi);
    m_firmware->setMachinePosition(contact + m_firmware->position().mid(3));
    record.contact = contact;
    record.touched = true;
    m_probes << record;
    return {QStringLiteral("[PRB:%1:1]").arg(reported(contact)), QStringLiteral("ok")};
}

QString ProbingFixture::reported(const QList<double> &p) const
{
    // As the board reports positions: in inches, four decimals, with $13 = 1.
    if (!m_firmware->reportsInches())
        return coordinates(p);
    return QStringLiteral("%1,%2,%3")
        .arg(p.at(0) / 25.4, 0, 'f', 4)
        .arg(p.at(1) / 25.4, 0, 'f', 4)
        .arg(p.at(2) / 25.4, 0, 'f', 4);
}

QStringList ProbingFixture::follow(const QString &command)
{
    static const QRegularExpression wordPattern(QStringLiteral("([A-Z])\\s*([-+]?[0-9]*\\.?[0-9]*)"));
    // Comments are no words.
    QString text = command.toUpper();
    // Bracketed comments go first, so a semicolon inside one does not cut off the words after it.
    text.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
    const int semicolon = text.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        text.truncate(semicolon);

    bool machine = false;
    bool programEnd = false;
    // G28 or G30: the stored position the "$#" answer names.
    QString stored;
    // -1 without G10, 0 once G10 is read, then the L number; L is therefore ignored unless G10
    // comes before it.
    int g10 = -1;
    double p = -1;
    // Tells an axis that was not named from one given as 0.
    std::optional<double> axis[3];
    QRegularExpressionMatchIterator it = wordPattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QChar letter = m.captured(1).at(0);
        const double value = m.captured(2).toDouble();
        switch (letter.toLatin1()) {
        case 'G': {
            // Tenths make the codes whole numbers: G38.2 gives 382, and G91.1 gives 911, which is
            // not mistaken for G91. Rounding absorbs the inexact product.
            const int code = int(std::lround(value * 10));
            if (code == 0 || code == 10)
                m_motion = code == 0 ? Rapid : Linear;
            else if (code == 382 || code == 383)
                m_motion = code;
            else if (code == 900)
                m_incremental = false;
            else if (code == 910)
                m_incremental = true;
            else if (code == 200)
                m_inches = true;
            else if (code == 210)
                m_inches = false;
            else if (code == 530)
                machine = true;
            else if (code == 280 || code == 300)
                stored = code == 280 ? QStringLiteral("G28") : QStringLiteral("G30");
            else if (code == 100)
                g10 = 0;
            break;
        }
        case 'L':
            if (g10 >= 0)
                g10 = int(value);
            break;
        case 'M':
            // Program end: absolute distances and G1 again, the units kept.
            if (value == 2.0 || value == 30.0)
                programEnd = true;
            break;
        case 'P':
            p = value;
            break;
        case 'X':
        case 'Y':
        case 'Z':
            // Converted with the units in force when the word is read: "G20 X1" gives 25.4.
            axis[letter.toLatin1() - 'X'] = value * (m_inches ? 25.4 : 1.0);
            break;
        default:
            break;
        }
    }
    Q_UNUSED(p)
    struct EndOfProgram
    {
        ProbingFixture *fixture;
        bool active;
        // Runs at whichever return ends the call, after the line's own move has used the old
        // modes: "G91 X5 M2" still moves by 5.
        ~EndOfProgram()
        {
            if (!active)
                return;
            fixture->m_incremental = false;
            fixture->m_motion = Linear;
        }
    } endOfProgram{this, programEnd};

    const QList<double> current = position();
    if (g10 == 2 || g10 == 20) {
        // The coordinate system's offset: given (L2), or such that the
        // current position has the given work coordinates (L20).
        for (int i = 0; i < 3; ++i) {
            // With the machine at X 30, "G10 L20 X10" sets the offset to 20, so the position reads
            // 10 in work coordinates. Axes not named keep their offset.
            if (axis[i])
                m_offset[i] = g10 == 2 ? *axis[i] : current.at(i) - *axis[i];
        }
        showOffset();
        return {};
    }
    if (!stored.isEmpty()) {
        // The named axes (all when none is named) end at the stored
        // position, in machine coordinates; the point on the way is passed.
        const QList<double> home = m_firmware->coordinateOffset(stored);
        const bool all = !axis[0] && !axis[1] && !axis[2];
        QList<double> target = current;
        for (int i = 0; i < 3; ++i) {
            // An axis word merely selects the axis here, its value is unused; a coordinate the
            // board does not supply counts as 0.
            if (all || axis[i])
                target[i] = home.value(i, 0.0);
        }
        m_firmware->setMachinePosition(target + m_firmware->position().mid(3));
        return {};
    }
    if (!axis[0] && !axis[1] && !axis[2])
        return {};
    QList<double> target = current;
    for (int i = 0; i < 3; ++i) {
        if (!axis[i])
            continue;
        // G53 overrides G91. From X 30 with an offset of 20, "X5" goes to 35 under G91, to 25
        // under G90 and to 5 with G53.
        if (m_incremental && !machine)
            target[i] = current.at(i) + *axis[i];
        else
            target[i] = *axis[i] + (machine ? 0.0 : m_offset.at(i));
    }
    // The probing word stays modal, so a following line with just "Z-5" probes again until G0 or
    // G1 replaces it.
    if (m_motion == ProbeToward || m_motion == ProbeTowardNoError)
        return probe(target, m_motion == ProbeToward);
    // Plain moves are not checked against the material and may end inside it.
    m_firmware->setMachinePosition(target + m_firmware->position().mid(3));
    return {};
}

} // namespace testsupport
