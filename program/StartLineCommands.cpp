/*
 * Turns a start line of a program into the commands that lead the machine to it. toolpathProblem()
 * first rules out a toolpath that cannot answer, then findLineSegments() picks the segment whose
 * start point, feed and modal state everything else reads. startPointCommands() builds the rapid
 * move, the spindle command and the feed approach in millimetres; commandsBeforeStartLine() puts
 * the safe position and coolant before them and the modal line after them. That line has to stay
 * last, because it switches back to the program's own units and distance mode. For an arc it names
 * no motion, and carriedMotion() with withMotionWord() put G2 or G3 on the program line instead.
 */
#include "program/StartLineCommands.h"

#include "controller/AdvancedMode.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/GcodeLineLexer.h"
#include "program/LineSegment.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Free functions have no tr() of their own, so the translation context is named here; translations
// are looked up under exactly this name.
QString tr(const char *text)
{
    return QCoreApplication::translate("StartLineCommands", text);
}

// Positions are the toolpath's millimetres, written under the move's G21.
// The modal line at the end sets the program's own units, and its feed is
// written in them.
QString coordinate(double value)
{
    return formatGcodeNumber(value);
}

QString feed(double value, GcodeUnits units = GcodeUnits::Millimetres)
{
    return formatGcodeNumber(value, units);
}

const GCodeGeometry *geometryOf(const ProgramData *data)
{
    const VisualizerProgramData *visualizer = VisualizerProgramData::of(data);
    return visualizer ? visualizer->geometry() : nullptr;
}

StartLineCommands failure(const QString &error)
{
    StartLineCommands result;
    result.error = error;
    return result;
}

StartLineCommands toolpathFailure(const QString &error)
{
    StartLineCommands result;
    result.error = error;
    return result;
}

// A move down in Z at a feed (not a rapid): a plunge into the material.
bool isPlunge(const LineSegment &segment)
{
    // Only rapids are ruled out, so an arc that descends at a feed counts as a plunge too.
    if (segment.attrs().isRapid())
        return false;
    const float from = segment.start()[2];
    const float to = segment.end()[2];
    // The margin keeps rounding noise from passing as a plunge: 5.0 to 4.99995 is level, 5.0 to
    // 4.9 is a plunge. A non-finite end is never one.
    return std::isfinite(from) && std::isfinite(to) && to < from - 1e-4f;
}

QString unknownPosition(int line, const char *axis)
{
    return tr("The start position of line %1 is not known (%2 is not a number); the machine cannot be moved there.")
        .arg(line + 1)
        .arg(QLatin1String(axis));
}

} // namespace

// Each source may be absent. Without main settings or advanced mode the defaults stay, but a tool
// mode that cannot be read is recorded in toolModeError. toolMode then still holds its Milling
// default, so toolModeError has to be checked before toolMode is used.
StartLineSettings StartLineSettings::fromApplication()
{
    StartLineSettings settings;
    MainProvider *provider = MainProvider::instance();
    if (MainSettings *main = provider ? provider->mainSettings() : nullptr) {
        settings.safePositionCommands = main->safePositionCommands();
        settings.radiusCompensation = main->radiusCompensation.value();
        const QVector3D &a = main->rotaryAxisADirection();
        settings.rotaryAxisADirection = Vector3D(a.x(), a.y(), a.z());
    }
    if (AdvancedMode *advanced = AdvancedMode::instance())
        settings.advancedMode = advanced->isEnabled();
    controller::Controller *controller = provider ? provider->controller() : nullptr;
    controller::config::Config *config = controller ? controller->config() : nullptr;
    if (!config) {
        settings.toolModeError = tr("The controller's tool mode is not known.");
        return settings;
    }
    // Tested before toolMode() is asked, so that a listed but unread setting gets the message that
    // tells the user what to do. A key the configuration does not contain goes on to toolMode(),
    // and an exception from there becomes the error text.
    if (config->contains(controller::config::ConfigKeys::TOOL_MODE)
        && !config->isKnown(controller::config::ConfigKeys::TOOL_MODE)) {
        settings.toolModeError = tr("The controller's tool mode ($32) is not known: its settings could not be read. Open the "
                                   "controller properties, or reset the controller, to read them again.");
        return settings;
    }
    try {
        settings.toolMode = config->toolMode();
    } catch (const std::exception &e) {
        settings.toolModeError = tr("The controller's tool mode is not known: %1").arg(QString::fromLatin1(e.what()));
    }
    return settings;
}

namespace start_line {

QString toolpathProblem(const ProgramData *data, int line)
{
    // From the first line the program sets up everything itself.
    if (!data || line <= 0)
        return QString();
    // Covers a toolpath that is absent, not loaded or without geometry. These are errors rather
    // than an empty command list, since an empty list with no error reads as "nothing needs to be
    // sent".
    const VisualizerProgramData *visualizer = VisualizerProgramData::of(data);
    if (!visualizer || !visualizer->isLoaded() || !visualizer->geometry()) {
        return tr("The toolpath of the program was not built (its build was cancelled or failed), so the commands "
                  "that bring the machine to line %1 cannot be computed. Nothing was sent. Open the program again "
                  "so that its toolpath is built, then start from the line.")
            .arg(line + 1);
    }
    // A parse that stopped early leaves a model of the lines before the stop:
    // a line after it has no segment, which is not the end of the moves.
    if (!visualizer->parseError().isEmpty() && !findLineSegments(data, line).valid) {
        return tr("The toolpath of the program ends before line %1, where its build stopped: %2\nThe commands that "
                  "bring the machine to the line cannot be computed. Nothing was sent.")
            .arg(line + 1)
            .arg(visualizer->parseError());
    }
    // Also reached when the parse had no error and no segment follows the line: the program simply
    // has no more moves, and the callers return an empty, successful result.
    return QString();
}

LineSegmentsInfo findLineSegments(const ProgramData *data, int line)
{
    LineSegmentsInfo info;
    const VisualizerProgramData *visualizer = VisualizerProgramData::of(data);
    if (!visualizer || !visualizer->geometry() || line < 0)
        return info;
    const GCodeModel &model = *visualizer->model();
    const GeometryLines &segments = visualizer->geometry()->lines();
    for (int k = line; k < data->lineCount(); ++k) {
        // A range that begins past the built segments is skipped like a line without any, which
        // keeps the at() below within bounds.
        const SegmentRange range(model, k);
        if (!range.valid || range.first >= segments.count())
            continue;
        info.line = k;
        info.firstSegment = range.first;
        info.lastSegment = range.last;
        // The pointer is taken from the geometry without copying the segment, so it is good only
        // as long as that geometry is.
        info.segment = segments.at(range.first);
        info.valid = true;
        return info;
    }
    return info;
}

double plungeFeed(const ProgramData *data, int firstSegment, const StartLineSettings &settings)
{
    const VisualizerProgramData *visualizer = VisualizerProgramData::of(data);
    const GCodeGeometry *geometry = visualizer ? visualizer->geometry() : nullptr;
    if (!geometry || firstSegment < 0 || firstSegment >= geometry->lines().count())
        return 0.0;
    const GeometryLines &segments = geometry->lines();
    const LineSegment &start = *segments.at(firstSegment);
    const double lineFeed = metricFeed(start, settings);
    // The nearest plunge before the start wins, even if it is faster than the line's feed.
    for (int i = firstSegment - 1; i >= 0; --i) {
        if (isPlunge(*segments.at(i)))
            return metricFeed(*segments.at(i), settings);
    }
    // Begins at the start segment itself, so a start on a plunge finds its own feed. The smaller
    // value is taken: a line feed of 800 with a next plunge at 200 gives 200, and with one at 1200
    // gives 800.
    for (int i = firstSegment; i < segments.count(); ++i) {
        if (isPlunge(*segments.at(i)))
            return std::min(lineFeed, metricFeed(*segments.at(i), settings));
    }
    return lineFeed;
}

double metricFeed(const LineSegment &segment, const StartLineSettings &settings)
{
    // The toolpath keeps feeds in mm/min whatever the program's units.
    const double f = segment.attrs().feed();
    // Zero, negative and non-finite feeds all count as missing. A task rate of 1234.7 in advanced
    // mode gives 1234; without advanced mode or a task rate the result is 1000.
    if (!std::isfinite(f) || !(f > 0.0))
        return settings.advancedMode && settings.taskFeedRate > 0.0 ? std::trunc(settings.taskFeedRate) : 1000.0;
    return f;
}

double feedValue(const LineSegment &segment, const StartLineSettings &settings)
{
    const double f = metricFeed(segment, settings);
    // 254 mm/min becomes 10 in/min for a segment programmed in inches.
    return segment.attrs().isMetric() ? f : f / 25.4;
}

// Builds up to three commands in a fixed order: rapid move, spindle, feed approach. The spindle
// command thus precedes the move into the work. Any failure returns a fresh result holding only
// the error, so commands already collected are dropped and no partial sequence gets out.
StartLineCommands startPointCommands(const ProgramData *data, int line, const StartLineSettings &settings)
{
    const QString problem = toolpathProblem(data, line);
    if (!problem.isEmpty())
        return toolpathFailure(problem);
    // No segment and no problem reported means there is nothing to move to: the result is empty
    // and ok().
    const LineSegmentsInfo info = findLineSegments(data, line);
    if (!info.valid)
        return {};
    // Checked before the mode is read, because the mode decides below which axes move at rapid and
    // which at a feed.
    if (!settings.toolModeError.isEmpty())
        return failure(settings.toolModeError);
    const controller::Tool::ToolType toolMode = settings.toolMode;
    const LineSegment &segment = *info.segment;
    const SegmentAttributes &attrs = segment.attrs();
    const GCodeGeometry *geometry = geometryOf(data);

    float x = segment.start()[0];
    float y = segment.start()[1];
    float z = segment.start()[2];
    const float a = segment.startABC()[0];
    const bool aOk = std::isfinite(a);
    const auto *rotary = qobject_cast<const RotaryGeometry *>(geometry);
    // Axis index 3 is A; 0 and 2 below are X and Z. With A unused or not finite the point is taken
    // as it stands.
    if (rotary && rotary->info().isAxisUsed(3) && aOk) {
        // Right-handed turn by A about the axis direction (Rodrigues).
        const Vector3D &u = settings.rotaryAxisADirection;
        // Degrees to radians. With the axis along X and A at 90, c is 0 and s is 1, so the point
        // (10, 0, 5) turns to about (10, -5, 0).
        const float theta = a * 0.017453292f;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        const float k = 1.0f - c;
        const float tx = (c + u[0] * u[0] * k) * x + (u[0] * u[1] * k - u[2] * s) * y + (u[0] * u[2] * k + u[1] * s) * z;
        const float ty = (u[1] * u[0] * k + u[2] * s) * x + (c + u[1] * u[1] * k) * y + (u[1] * u[2] * k - u[0] * s) * z;
        const float tz = (u[2] * u[0] * k - u[1] * s) * x + (u[2] * u[1] * k + u[0] * s) * y + (c + u[2] * u[2] * k) * z;
        x = tx;
        y = ty;
        z = tz;
    }
    // Tested after the turn, not before: zero times NaN is still NaN, so one unknown coordinate
    // can make the turned ones unknown as well.
    const bool xOk = std::isfinite(x);
    const bool yOk = std::isfinite(y);
    const bool zOk = std::isfinite(z);

    StartLineCommands result;
    if (xOk || yOk || aOk) {
        QString move = QStringLiteral("G21 G90 G0");
        // A lathe goes to its Z at rapid and leaves X for the feed approach. The other modes
        // position X, Y and A here and leave Z for the approach, so this move never carries the
        // axis that enters the work.
        if (toolMode == controller::Tool::Lathe) {
            if (zOk)
                move += QStringLiteral(" Z%1").arg(coordinate(z));
        } else {
            if (xOk)
                move += QStringLiteral(" X%1").arg(coordinate(x));
            if (yOk)
                move += QStringLiteral(" Y%1").arg(coordinate(y));
            if (aOk)
                move += QStringLiteral(" A%3").arg(coordinate(a));
            if (settings.radiusCompensation && settings.correctRadius) {
                // The corrector gets the finished text of the move and the line of the segment
                // found, which may lie after the requested one. Its answer replaces the whole
                // move, so it has to come after the last axis word is added.
                const StartLineSettings::Corrected corrected = settings.correctRadius(move, info.line);
                if (!corrected.error.isEmpty())
                    return failure(corrected.error);
                move = corrected.move;
            }
        }
        result.commands << move;
    }

    QStringList spindle;
    // State 1 gives M5, 2 gives M3 and 3 gives M4. Any other value adds no word, which leaves the
    // spindle's state as it is.
    switch (attrs.spindleState()) {
    case 1:
        spindle << QStringLiteral("M5");
        break;
    case 2:
        spindle << QStringLiteral("M3");
        break;
    case 3:
        spindle << QStringLiteral("M4");
        break;
    default:
        break;
    }
    if (attrs.hasSpindleSpeed()) {
        if (!std::isfinite(attrs.spindleSpeed()))
            return failure(tr("The spindle speed at line %1 is not a number.").arg(info.line + 1));
        spindle << QStringLiteral("S%1").arg(feed(attrs.spindleSpeed()));
    }
    // The direction and S words share one command; with neither known, no spindle command is sent.
    if (!spindle.isEmpty())
        result.commands << spindle.join(QLatin1Char(' '));

    if (geometry) {
        // Down in Z into the work at the feed the program plunges with, not
        // at the cutting feed of the line; a lathe's X approach at the line's.
        // In mm/min: the approach follows the move's "G21".
        const double lineFeed = metricFeed(segment, settings);
        const double zFeed = plungeFeed(data, info.firstSegment, settings);
        // Returns false without adding anything when the value is unknown, and each caller turns
        // that into an error. On success the command is already in the result.
        const auto approach = [&](const char *axis, double value, bool known) {
            if (!known)
                return false;
            const double f = axis[0] == 'Z' ? zFeed : lineFeed;
            result.commands << QStringLiteral("G1 %1%2 F%3").arg(QLatin1String(axis), coordinate(value), feed(f));
            return true;
        };
        const GeometryInfo &used = geometry->info();
        // Applies only when the task sets a height. A laser without one goes on to the last branch
        // and approaches the segment's own Z.
        if (toolMode == controller::Tool::Laser && settings.hasTask && settings.setLaserHeight) {
            if (!approach("Z", settings.laserHeight, std::isfinite(settings.laserHeight)))
                return failure(tr("The laser height of the task is not a number."));
        } else if (toolMode == controller::Tool::Lathe) {
            // The axis test comes first, so an axis the program does not use gives neither a
            // command nor an error, even if its position is unknown.
            if (used.isAxisUsed(0) && !approach("X", x, xOk))
                return failure(unknownPosition(info.line, "X"));
        } else if (used.isAxisUsed(2) && !approach("Z", z, zOk)) {
            return failure(unknownPosition(info.line, "Z"));
        }
    }
    return result;
}

StartLineCommands moveToLineCommands(const ProgramData *data, int line, const StartLineSettings &settings)
{
    // An error passes through unchanged, since a failed result has no commands to cut.
    StartLineCommands result = startPointCommands(data, line, settings);
    if (result.commands.size() > 1)
        result.commands = result.commands.mid(0, 1);
    return result;
}

StartLineCommands commandsBeforeStartLine(const ProgramData *data, int line, const StartLineSettings &settings)
{
    const QString problem = toolpathProblem(data, line);
    if (!problem.isEmpty())
        return toolpathFailure(problem);
    const LineSegmentsInfo info = findLineSegments(data, line);
    if (!info.valid)
        return {};
    // Has to precede the switch, which would otherwise add the safe position commands for the
    // default mode.
    if (!settings.toolModeError.isEmpty())
        return failure(settings.toolModeError);
    const SegmentAttributes &attrs = info.segment->attrs();

    StartLineCommands result;
    switch (settings.toolMode) {
    case controller::Tool::Milling:
    case controller::Tool::Lathe:
    case controller::Tool::Plasma:
        // Goes ahead of everything else, so the rapid move to the start point begins from the safe
        // position.
        result.commands << settings.safePositionCommands;
        break;
    default:
        break;
    }
    if (attrs.isMist())
        result.commands << QStringLiteral("M7");
    if (attrs.isFlood())
        result.commands << QStringLiteral("M8");

    // On failure the start result is returned in place of this one, which discards the safe
    // position and coolant commands gathered so far.
    const StartLineCommands start = startPointCommands(data, line, settings);
    if (!start.ok())
        return start;
    result.commands << start.commands;

    // An arc's word goes with the line that moves along it (carriedMotion).
    const QString motion = attrs.isArc() ? QString()
                                         : (attrs.isRapid() ? QStringLiteral("G0 ") : QStringLiteral("G1 "));
    // The motion text brings its own trailing space, so an arc leaves no gap. A metric, absolute
    // straight cut at 500 gives G21 G90 G1 F500, while an arc gives G21 G90 F500. The feed value
    // and its number format both follow the segment's units and must change together.
    QString modal = QStringLiteral("%1 %2 %3F%4")
                        .arg(attrs.isMetric() ? QStringLiteral("G21") : QStringLiteral("G20"),
                             attrs.isAbsolute() ? QStringLiteral("G90") : QStringLiteral("G91"), motion,
                             feed(feedValue(*info.segment, settings),
                                  attrs.isMetric() ? GcodeUnits::Millimetres : GcodeUnits::Inches));
    // Entry 0 is null, so the test for a plane above 0 is needed before the lookup. Values 1 to 3
    // select G17 to G19, and the table ends there.
    static const char *const planes[] = {nullptr, "G17 ", "G18 ", "G19 "};
    if (attrs.plane() > 0)
        modal.prepend(QLatin1String(planes[attrs.plane()]));
    result.commands << modal;
    return result;
}

// The counterpart of the modal line that leaves out an arc's motion: both use findLineSegments(),
// so they agree on which segment comes first. The result names that segment's line, which is where
// the word belongs, not the line requested.
CarriedMotion carriedMotion(const ProgramData *data, int line)
{
    CarriedMotion carried;
    if (line <= 0)
        return carried;
    const LineSegmentsInfo info = findLineSegments(data, line);
    if (!info.valid || !info.segment->attrs().isArc())
        return carried;
    carried.line = info.line;
    carried.word = info.segment->attrs().isClockwise() ? QStringLiteral("G2") : QStringLiteral("G3");
    return carried;
}

QString withMotionWord(const QString &line, const QString &word)
{
    // A line the lexer cannot split is handed back untouched.
    GcodeLineLexer lexer;
    if (!lexer.tokenize(line))
        return line;
    bool moves = false;
    // The scan runs to the end before anything is inserted, because a G word may follow the axis
    // words: "X5 G1" already has its motion and stays as it is. Lower-case letters count too.
    for (const GcodeLineLexer::Word &w : lexer.words()) {
        const QStringView text = w.view();
        const QChar letter = text.isEmpty() ? QChar() : text.at(0).toUpper();
        if (letter == QLatin1Char('G')) {
            const quint16 code = encodeCodeWord(text);
            // G0 to G3, the probes, G80: the line has its motion word.
            if (code == gcode(0) || code == gcode(1) || code == gcode(2) || code == gcode(3) || code == gcode(80)
                || (code >= gcode(38, 2) && code <= gcode(38, 5)))
                return line;
            // These take the line's axis words for themselves.
            if (code == gcode(10) || code == gcode(28) || code == gcode(28, 1) || code == gcode(30)
                || code == gcode(30, 1) || code == gcode(92) || code == gcode(92, 1))
                return line;
        } else if (QStringView(u"XYZABC").contains(letter)) {
            moves = true;
        }
    }
    // I, J, K or R alone do not count as a move, so a line with only those gets no word.
    if (!moves)
        return line;
    // With G2, "N20 X5 Y0 I2" becomes "N20 G2 X5 Y0 I2", and "X5 Y0 I2" becomes "G2 X5 Y0 I2". The
    // line number stays in front.
    static const QRegularExpression lineNumber(QStringLiteral("^\\s*[Nn]\\d+\\s*"));
    const QRegularExpressionMatch n = lineNumber.match(line);
    if (n.hasMatch())
        return line.left(n.capturedEnd()).trimmed() + QLatin1Char(' ') + word + QLatin1Char(' ')
            + line.mid(n.capturedEnd());
    return word + QLatin1Char(' ') + line;
}

} // namespace start_line
