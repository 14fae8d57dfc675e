#pragma once

#include "tests/support/FakeFirmware.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace testsupport {

// A probe and what it can touch, for a FakeFirmware: while the fixture
// lives, the board follows G-code moves at once (no time passes) and
// answers probing moves where they meet the material.
//
// Motion, as the board's parser has it: G0, G1, G38.2 and G38.3 are modal
// motion words; G90 and G91 choose absolute or incremental distances, G20
// and G21 inches or millimetres; G53 takes the line's coordinates as
// machine coordinates; G28 and G30 take the axes they name (all of them
// when they name none) to the stored position of the board's "$#" line
// ("[G28:...]", "[G30:...]", machine coordinates); otherwise they are work
// coordinates of the one work
// offset (G54), which "G10 L2 P0|1" sets and "G10 L20 P0|1" computes from
// the current position. The work offset is shown in the report's "WCO:"
// field and in the "[G54:...]" line of "$#". M2 and M30 end the program:
// absolute distances and G1 again, the units kept. G17, G40, G49, G54, G68,
// G69, G94 and other G words, other M words, S, T, F and P words are
// accepted and change nothing here; rotation (G68) is not applied to later
// moves.
//
// Material, in machine coordinates: a surface (a function of X and Y giving
// the Z of its top; none by default) and a box standing on it, a rectangle
// turned by an angle about its centre with a top height, optionally with a
// rectangular pocket of the same turn with its own floor. The probe is a
// vertical cylinder of the probe diameter (0 by default) with its flat end
// at the machine position: it touches the box where its circle reaches the
// box's outline and its end is below the box's top (or below the pocket's
// floor inside the pocket); the surface is touched at the probe's axis.
//
// A G38.2 move runs from the position towards its target and stops at the
// first point of contact, found to a billionth of a millimetre; the answer
// is "[PRB:x,y,z:1]" (machine coordinates with three decimals, four of an
// inch on a board that reports in inches) and "ok".
// Without contact the machine ends at the target and the answer is
// "ALARM:5", "[PRB:x,y,z:0]" and "ok", and the board is in alarm (so the
// lines after it get "error:9"); G38.3 answers ":0" and "ok" without an
// alarm. A probe already touching at the start gives "ALARM:4" and "ok".
class ProbingFixture
{
public:
    struct Box
    {
        // The centre of the outline and its size along its own axes, turned
        // counter-clockwise by angle degrees.
        QPointF center;
        QSizeF size;
        double angle = 0.0;
        double top = 0.0;
        // A pocket (empty size: none), centred at pocketCenter with the box's turn.
        QPointF pocketCenter;
        QSizeF pocketSize;
        double pocketFloor = 0.0;
    };

    struct Probe
    {
        QList<double> target;
        QList<double> contact;
        bool touched = false;
    };

    explicit ProbingFixture(FakeFirmware *firmware);
    ~ProbingFixture();
    ProbingFixture(const ProbingFixture &) = delete;
    ProbingFixture &operator=(const ProbingFixture &) = delete;

    using Surface = std::function<double(double x, double y)>;
    void setSurface(Surface surface) { m_surface = std::move(surface); }
    void setBox(const Box &box) { m_box = box; }
    void removeBox() { m_box.reset(); }
    void setProbeDiameter(double diameter) { m_radius = diameter / 2.0; }

    // The work offset (G54) in machine coordinates, X Y Z.
    void setWorkOffset(double x, double y, double z);
    QList<double> workOffset() const { return m_offset; }
    // Machine X Y Z.
    QList<double> position() const;
    void setPosition(double x, double y, double z);

    // The height of the material under a probe whose axis stands at X, Y;
    // minus infinity where there is none.
    double materialHeight(double x, double y) const;

    // Every probing move since the fixture was made or cleared, oldest first.
    const QList<Probe> &probes() const { return m_probes; }
    void clearProbes() { m_probes.clear(); }

private:
    QStringList follow(const QString &command);
    QStringList probe(const QList<double> &target, bool alarmOnMiss);
    bool touches(const QList<double> &point) const;
    void showOffset();
    // A machine position as the board's "PRB:" gives it, in its report units.
    QString reported(const QList<double> &position) const;

    FakeFirmware *m_firmware;
    Surface m_surface;
    std::optional<Box> m_box;
    double m_radius = 0.0;
    QList<double> m_offset{0, 0, 0};
    bool m_incremental = false;
    bool m_inches = false;
    int m_motion = 0;
    QList<Probe> m_probes;
};

} // namespace testsupport
