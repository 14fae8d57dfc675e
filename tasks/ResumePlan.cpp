/*
 * Compares the offsets a record holds with those the board reports, and turns the differences into
 * G-code lines and into text for the operator. make() runs its checks in a fixed order and returns
 * at the first that fails, with refusal set; changes collected before that stay in the plan, so
 * ok() has to be asked before its lines are used. offsetLines(), shiftLines() and describe() only
 * read the finished plan. The offset lines have to run before the shift line, whose values count
 * on the system offset and the tool length being in effect.
 */
#include "tasks/ResumePlan.h"

#include "controller/CncGrblParams.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/Format.h"
#include "core/machine/Reach.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// Indexed by axis number, 0 to 3, the same index as in the vectors and in Change::axis.
const char kAxes[] = "XYZA";

// ResumePlan is no QObject and has no tr() of its own, so the translation context is named by
// hand.
QString tr(const char *text)
{
    return QCoreApplication::translate("ResumePlan", text);
}

QString mm(double value)
{
    return QString::number(value, 'f', 3);
}

// The P word of G10 for a system whose offset the board stores.
int pOf(const QString &system)
{
    static const QStringList codes{"G54", "G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2"};
    // The place in the list plus one: G54 gives 1, G59.2 gives 8. An unlisted name has index -1
    // and gives 0, which make() takes as a system it cannot write.
    return int(codes.indexOf(system)) + 1;
}

// The reach of an axis: its travel where the board gives it, else that of
// any machine. Which setting it is, for the operator.
double reachOf(int axis, const controller::config::Config *config, QString *source)
{
    // The source text is also a flag: it stays empty for the general limit, and withinReach()
    // picks its message by that.
    if (const std::optional<double> travel = config ? config->knownTravel(axis) : std::nullopt) {
        *source = QStringLiteral("$%1").arg(controller::config::ConfigKeys::MAX_TRAVEL_VALUE_X + axis);
        return *travel;
    }
    source->clear();
    return machine::maxReach;
}

} // namespace

bool ResumePlan::isZero(const Vector4D &v) const
{
    // Only the axes of the plan count, so with three axes a recorded shift in A does not make the
    // vector nonzero.
    for (int axis = 0; axis < axes; ++axis) {
        if (std::fabs(double(v[axis])) > sameOffset)
            return false;
    }
    return true;
}

ResumePlan ResumePlan::make(const ProgramState &record, const controller::CncGrblParams *board,
                            std::optional<bool> reportInches, const controller::config::Config *config, int axes)
{
    ResumePlan plan;
    // Anything but 4 becomes 3, which keeps every axis index within kAxes and the four-element
    // vectors.
    plan.axes = axes == 4 ? 4 : 3;
    plan.system = record.coordSystem;
    if (!record.offsetsKnown) {
        plan.refusal = record.offsetsProblem.isEmpty()
            ? tr("the record does not hold the work offsets of the run (a record of an older version), so it "
                 "cannot tell which of them the controller lost")
            : tr("the work offsets of the run are not known: %1").arg(record.offsetsProblem);
        return plan;
    }
    const int p = pOf(record.coordSystem);
    if (p <= 0) {
        plan.refusal = tr("its work coordinate system (%1) is none of G54 to G59.2, whose offsets the controller "
                          "stores")
                           .arg(record.coordSystem.isEmpty() ? tr("none") : record.coordSystem);
        return plan;
    }
    // Without this check, value() further down would quietly give a default offset for the run's
    // own system, and the G92 line would be computed from it.
    if (!record.storedOffsets.contains(record.coordSystem)) {
        plan.refusal = tr("it does not hold the stored offset of its work coordinate system %1 "
                          "(gcodeProgramStoredOffset%1)")
                           .arg(record.coordSystem);
        return plan;
    }
    if (!board) {
        plan.refusal = tr("the controller's work offsets could not be read (\"$#\")");
        return plan;
    }
    if (!reportInches) {
        plan.refusal = tr("the controller's report units (setting $13) are not known, so its work offsets "
                          "cannot be compared with those of the run");
        return plan;
    }
    const double scale = *reportInches ? 25.4 : 1.0;
    // A missing answer, or one with fewer values than axes, reads as 0. With inch reports an X of
    // 1.0 becomes 25.4, while an A of 90 stays 90.
    const auto boardValue = [scale](const std::optional<QList<double>> &values, int axis) {
        // Lengths in the report units; A in degrees.
        return values && axis < values->size() ? values->at(axis) * (axis < 3 ? scale : 1.0) : 0.0;
    };
    // A value the resume writes: finite, and within the axis' reach.
    const auto withinReach = [&plan, config](const QString &field, int axis, double value) {
        QString source;
        const double reach = reachOf(axis, config, &source);
        // The slack lets a value pass that reads the same as the limit at three decimals: with a
        // travel of 200, 200.0004 passes and 200.001 does not.
        if (std::isfinite(value) && std::fabs(value) <= reach + 0.0005)
            return true;
        // The refusal is set here, so a caller only has to return the plan when it gets false.
        plan.refusal = source.isEmpty()
            ? tr("%1 holds %2 in %3, beyond %4: no machine reaches that far")
                  .arg(field, std::isfinite(value) ? mm(value) : QStringLiteral("no number"))
                  .arg(QLatin1Char(kAxes[axis]))
                  .arg(mm(reach))
            : tr("%1 holds %2 mm in %3, beyond the machine's travel of %4 mm on that axis (%5)")
                  .arg(field, std::isfinite(value) ? mm(value) : QStringLiteral("no number"))
                  .arg(QLatin1Char(kAxes[axis]))
                  .arg(mm(reach), source);
        return false;
    };

    // Every system in the record is compared, not only the one in effect at the line, since the
    // rest of the run may switch to another. The changes of one system end up next to each other
    // in the list, which offsetLines() and describe() rely on.
    for (auto it = record.storedOffsets.cbegin(); it != record.storedOffsets.cend(); ++it) {
        const std::optional<QList<double>> values = board->offset(it.key());
        if (!values) {
            plan.refusal = tr("the controller reports no stored offset of %1 (\"$#\"), which the run uses").arg(it.key());
            return plan;
        }
        if (pOf(it.key()) <= 0)
            continue;
        for (int axis = 0; axis < plan.axes; ++axis) {
            const double recorded = double(it.value()[axis]);
            const double now = boardValue(values, axis);
            // A board value of 10.001 against a recorded 10.000 is left alone; 10.005 is a change.
            // A recorded value that is not finite never counts as equal, so it reaches
            // withinReach() and is refused there.
            if (std::isfinite(recorded) && std::fabs(now - recorded) <= sameOffset)
                continue;
            if (!withinReach(QStringLiteral("gcodeProgramStoredOffset") + it.key(), axis, recorded))
                return plan;
            plan.stored << Change{it.key(), axis, now, recorded};
        }
    }
    plan.systemOffset = record.storedOffsets.value(record.coordSystem);

    const std::optional<QList<double>> tlo = board->offset(QStringLiteral("TLO"));
    // The tool length answer is read at its first value, but the length acts along Z, hence axis 2
    // in the reach check below.
    plan.boardTlo = boardValue(tlo, 0);
    plan.recordedTlo = double(record.tlo);
    // Written as a negation so that a recorded length that is not a number enters the branch and
    // is refused; a plain "greater than" would let it through.
    if (!(std::fabs(plan.boardTlo - plan.recordedTlo) <= sameOffset)) {
        if (!withinReach(QStringLiteral("gcodeProgramValueTlo"), 2, plan.recordedTlo))
            return plan;
        plan.writeTlo = true;
    }
    const std::optional<QList<double>> g92 = board->offset(QStringLiteral("G92"));
    for (int axis = 0; axis < 4; ++axis) {
        plan.boardG92[axis] = float(boardValue(g92, axis));
        plan.recordedG92[axis] = record.g92[axis];
    }
    for (int axis = 0; axis < plan.axes; ++axis) {
        const double recorded = double(plan.recordedG92[axis]);
        if (std::fabs(double(plan.boardG92[axis]) - recorded) <= sameOffset)
            continue;
        if (!withinReach(QStringLiteral("gcodeProgramValueG92") + QLatin1Char(kAxes[axis]), axis, recorded))
            return plan;
        // One differing axis is enough, and shiftLines() then writes all axes of the plan.
        plan.writeG92 = true;
    }
    return plan;
}

QStringList ResumePlan::offsetLines() const
{
    QStringList lines;
    QString system;
    QString words;
    // Ends the line of the system collected so far. On the first change there are no words yet, so
    // nothing is added.
    const auto flush = [&]() {
        if (!words.isEmpty())
            lines << QStringLiteral("G10 L2 P%1 ").arg(pOf(system)) + words;
        words.clear();
    };
    for (const Change &change : stored) {
        if (change.system != system) {
            flush();
            system = change.system;
        }
        words += QLatin1Char(kAxes[change.axis]) + formatGcodeNumber(change.recorded);
    }
    // The last system has no successor in the loop to end its line.
    flush();
    if (writeTlo)
        lines << (std::fabs(recordedTlo) > sameOffset ? QStringLiteral("G43.1 Z") + formatGcodeNumber(recordedTlo)
                                                       : QStringLiteral("G49"));
    return lines;
}

QStringList ResumePlan::shiftLines(const Vector6D *machinePosition) const
{
    if (!writeG92)
        return {};
    // Clearing the shift needs no machine position, so this is settled before the pointer is
    // looked at.
    if (isZero(recordedG92))
        return {QStringLiteral("G92.1")};
    if (!machinePosition)
        return {};
    // G92 makes the position the given work position: the machine position
    // less the system's offset, the shift and (in Z) the tool length, which
    // the line before has set.
    QString line = QStringLiteral("G92 ");
    for (int axis = 0; axis < axes; ++axis) {
        // With the machine at Z -50, a system offset of -80, a shift of 5 and a tool length of 10,
        // the word is -50 + 80 - 5 - 10 = 15. It holds only while the machine stands at the
        // position passed in; a move in between would give another shift.
        const double value = double((*machinePosition)[axis]) - double(systemOffset[axis])
            - double(recordedG92[axis]) - (axis == 2 ? recordedTlo : 0.0);
        // One value that cannot be written drops the whole line, as a G92 with some axes missing
        // would set only part of the shift. The caller then gets an empty list although writeG92
        // is set.
        if (!isGcodeNumber(value))
            return {};
        line += QLatin1Char(kAxes[axis]) + formatGcodeNumber(value);
    }
    return {line};
}

QString ResumePlan::describe() const
{
    if (!writesAnything())
        return QString();
    QStringList lines;
    QString system;
    QStringList parts;
    // Leaves parts empty after each system, so the G92 text below can use the same list.
    const auto flush = [&]() {
        if (!parts.isEmpty())
            lines << tr("the stored offset of %1: %2").arg(system, parts.join(QStringLiteral(", ")));
        parts.clear();
    };
    for (const Change &change : stored) {
        if (change.system != system) {
            flush();
            system = change.system;
        }
        parts << QStringLiteral("%1 %2 \u2192 %3").arg(QLatin1Char(kAxes[change.axis])).arg(mm(change.board), mm(change.recorded));
    }
    flush();
    if (writeTlo)
        lines << tr("the tool length offset: Z %1 \u2192 %2").arg(mm(boardTlo), mm(recordedTlo));
    if (writeG92) {
        // Unlike the stored offsets above, the shift is listed for all axes of the plan, also
        // those that keep their value, because the G92 line names them all.
        for (int axis = 0; axis < axes; ++axis)
            parts << QStringLiteral("%1 %2 \u2192 %3")
                         .arg(QLatin1Char(kAxes[axis]))
                         .arg(mm(double(boardG92[axis])), mm(double(recordedG92[axis])));
        lines << tr("the G92 shift: %1").arg(parts.join(QStringLiteral(", ")));
        parts.clear();
    }
    return tr("The controller does not hold these work offsets of the run (in mm); they are written before it goes "
              "on:\n%1")
        .arg(lines.join(QLatin1Char('\n')));
}
