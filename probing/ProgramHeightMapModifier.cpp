#include "probing/ProgramHeightMapModifier.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "core/AsyncTask.h"
#include "core/Format.h"
#include "core/MainProvider.h"
#include "core/ObjectHelpers.h"
#include "core/TaskProgressDialog.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "probing/ProbeProgram.h"
#include "program/GCodeModel.h"
#include "program/GCodeProgramData.h"
#include "program/GcodeLineLexer.h"
#include "program/HeightMapData.h"
#include "program/HeightMapInterpolator.h"
#include "program/HeightMapSegmentList.h"
#include "program/VisualizerProgramData.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

// The result grows by this many characters whenever it is full.
constexpr int growCharacters = 8388608;
// How many pieces of one line are written between two looks at the cancel flag.
constexpr int cancelCheckPieces = 65536;

bool fuzzyDiffers(double a, double b)
{
    return std::fabs(a - b) * 1e12 > std::min(std::fabs(a), std::fabs(b));
}

bool areaDiffers(const QRectF &a, const QRectF &b)
{
    return fuzzyDiffers(a.x(), b.x()) || fuzzyDiffers(a.y(), b.y()) || fuzzyDiffers(a.width(), b.width())
           || fuzzyDiffers(a.height(), b.height());
}

void reserveFor(QString &result, int more)
{
    if (result.size() + more > result.capacity())
        result.reserve(result.capacity() + std::max(growCharacters, more));
}

// A line as it was, without its surrounding blanks, and CR LF.
void appendLine(QString &result, QStringView line)
{
    const QStringView text = line.trimmed();
    reserveFor(result, int(text.size()) + 2);
    result.append(text);
    result.append(QLatin1String("\r\n"));
}

// The piece's end as the words of a line in the piece's own units.
void writeCoordinates(QString &words, double x, double y, double z, GcodeUnits units)
{
    words.clear();
    words += QLatin1Char('X');
    words += formatGcodeNumber(x, units);
    words += QLatin1Char('Y');
    words += formatGcodeNumber(y, units);
    words += QLatin1Char('Z');
    words += formatGcodeNumber(z, units);
}

// Cuts the moves of one line into pieces of at most one interpolation step
// and raises each piece's ends by the map's height there. A line whose first
// segment follows the previous line's last one starts where the previous
// line's last piece ended, so that incremental output adds up.
class HeightMapLineTransformer
{
public:
    HeightMapLineTransformer(const QRectF &area, float stepX, float stepY, const DoubleTable &values)
        : m_origin{area.x(), area.y()}
        , m_interpolator(m_origin, &values, values.columnCount(), values.rowCount(), area.width(), area.height(), true)
    {
        m_splitter.initSegmentList(stepX, stepY);
    }

    void setStopCheck(std::function<bool()> check)
    {
        m_stopCheck = check;
        m_splitter.setStopCheck(std::move(check));
    }

    // The pieces of the line; when stopped, only some of them (the caller
    // throws them away).
    // With startUnknown the line's first segment is one piece: the machine
    // is not where the toolpath thinks, so no point between its ends is one
    // the program named.
    const std::vector<LineSegment> &process(const GeometryLines &lines, const SegmentRange &range,
                                            bool startUnknown)
    {
        const bool follows = !startUnknown && m_hasLast && range.first == m_lastSegment + 1;
        m_splitter.loadRange(lines, range, startUnknown);
        m_pieces.clear();
        // Raising millions of pieces takes longer than cutting them: an
        // Abort that stopped the cutting is not kept waiting for it.
        if (stopped())
            return m_pieces;
        Vector3D previousEnd = follows ? m_lastPiece.end() : Vector3D();
        bool hasPrevious = follows;
        int sinceCheck = 0;
        for (const LineSegment &segment : m_splitter.segments()) {
            if (++sinceCheck == cancelCheckPieces) {
                sinceCheck = 0;
                if (stopped())
                    return m_pieces;
            }
            LineSegment piece = segment;
            Vector3D start = piece.start();
            if (hasPrevious)
                start = previousEnd;
            else
                start[2] = float(double(start[2]) + height(start));
            Vector3D end = piece.end();
            end[2] = float(double(end[2]) + height(end));
            piece.setStart(start);
            piece.setEnd(end);
            m_pieces.push_back(piece);
            previousEnd = end;
            hasPrevious = true;
        }
        if (!m_pieces.empty()) {
            m_lastPiece = m_pieces.back();
            m_hasLast = true;
        }
        m_lastSegment = range.last;
        return m_pieces;
    }

    void release() { m_splitter.releaseSegmentList(); }

private:
    double height(const Vector3D &p) const { return m_interpolator.value(p[0], p[1]); }
    bool stopped() const { return m_stopCheck && m_stopCheck(); }

    double m_origin[2];
    HeightMapInterpolator m_interpolator;
    HeightMapSegmentList m_splitter;
    std::vector<LineSegment> m_pieces;
    std::function<bool()> m_stopCheck;
    LineSegment m_lastPiece;
    bool m_hasLast = false;
    int m_lastSegment = -1;
};

bool isCancelled(const AsyncTask *task)
{
    return task && task->isCancelled();
}

// What the words of one line mean for its rewriting.
struct LineWords
{
    // The words kept for the first piece, concatenated.
    QString kept;
    // G0, G1, G2 or G3.
    bool hasMotion = false;
    // A G word other than motion and the modal words below, or an M word:
    // without a motion word the line is copied.
    bool hasOther = false;
    // A G word other than motion and the modal words: a move of such a line
    // (a probe, a tool length offset) ends where the toolpath cannot tell.
    bool otherG = false;
    // G53, G28, G30, G10 or G92 (with their decimals): the coordinates mean
    // something else than the toolpath's work coordinates, or set them. The
    // line is copied as it stands.
    bool coordinateWord = false;
    // G28, G30, G10 or G92: afterwards no axis is where the toolpath thinks.
    bool movesOrSetsAll = false;
    // G54 to G59.3: the line's coordinates are those of another system.
    bool systemWord = false;
    // X, Y or Z named.
    bool named[3] = {false, false, false};
};

// Fills w (its text reused from line to line) from the lexer's words.
void classifyWords(const GcodeLineLexer &lexer, bool *motionSeen, LineWords &w)
{
    w.kept.clear();
    w.hasMotion = w.hasOther = w.otherG = w.coordinateWord = w.movesOrSetsAll = w.systemWord = false;
    w.named[0] = w.named[1] = w.named[2] = false;
    for (const GcodeLineLexer::Word &word : lexer.words()) {
        const QStringView view = word.view();
        if (view.isEmpty())
            continue;
        const char16_t letter = QChar(view.at(0)).toUpper().unicode();
        switch (letter) {
        case u'X': w.named[0] = true; continue;
        case u'Y': w.named[1] = true; continue;
        case u'Z': w.named[2] = true; continue;
        case u'I': case u'J': case u'K': case u'R':
            // The rewritten coordinates take their place.
            continue;
        case u'G': {
            const quint16 code = encodeCodeWord(view);
            switch (code) {
            case gcode(0): case gcode(1):
                w.kept.append(view);
                *motionSeen = true;
                w.hasMotion = true;
                continue;
            case gcode(2): case gcode(3):
                // The parser made chords of the arc.
                w.kept.append(QLatin1String("G1"));
                *motionSeen = true;
                w.hasMotion = true;
                continue;
            case gcode(17): case gcode(18): case gcode(19):
                // No arcs are written: the plane is of no use.
                continue;
            case gcode(20): case gcode(21): case gcode(40): case gcode(41): case gcode(42): case gcode(90):
            case gcode(91): case gcode(94):
                // Modal words that leave the coordinates' meaning to the
                // toolpath, which follows them.
                w.kept.append(view);
                continue;
            case gcode(54): case gcode(55): case gcode(56): case gcode(57): case gcode(58): case gcode(59):
            case gcode(59, 1): case gcode(59, 2): case gcode(59, 3):
                w.kept.append(view);
                w.systemWord = true;
                continue;
            case gcode(53):
                w.coordinateWord = true;
                continue;
            case gcode(28): case gcode(28, 1): case gcode(30): case gcode(30, 1): case gcode(10): case gcode(92):
            case gcode(92, 1): case gcode(92, 2): case gcode(92, 3):
                w.coordinateWord = true;
                w.movesOrSetsAll = true;
                continue;
            default:
                w.kept.append(view);
                w.hasOther = true;
                w.otherG = true;
                continue;
            }
        }
        case u'M':
            w.hasOther = true;
            w.kept.append(view);
            continue;
        default:
            w.kept.append(view);
            continue;
        }
    }
}

// Which of X, Y and Z are where the toolpath has them: an axis is known once
// a line moved it to a place the program named in the work coordinates the
// toolpath follows. A move in machine coordinates, a return to a stored
// position, a probe, a set or changed origin or another work coordinate
// system leaves it unknown until a line names it again. The toolpath starts
// at 0, which is not where the machine is: nothing is known at the start.
struct KnownAxes
{
    bool axis[3] = {false, false, false};

    bool all() const { return axis[0] && axis[1] && axis[2]; }
    void forget() { axis[0] = axis[1] = axis[2] = false; }
    // After a line that named some axes: an absolute one is known when the
    // line took it where it said; an incremental one when it was known.
    void follow(const LineWords &w, bool absolute, bool toNamedPlace)
    {
        for (int i = 0; i < 3; ++i) {
            if (w.named[i])
                axis[i] = toNamedPlace && (absolute || axis[i]);
        }
    }
};

} // namespace

QString ProgramHeightMapModifier::modify(const ProgramData &source, const GCodeModel &model, const HeightMapData &map,
                                         const QPointF &workOffset, AsyncTask *task)
{
    QString result;
    const int lineCount = source.lineCount();
    if (lineCount <= 0)
        return result;
    const GeometryLines &lines = model.geometry()->lines();
    result.reserve(source.textLength());

    QRectF area = map.probeSettings().area.value();
    // A map probed in machine coordinates lies where the work offset puts it.
    if (map.probeSettings().coordType.value() == 1)
        area.translate(-workOffset.x(), -workOffset.y());
    const HeightMapDrawSettings &draw = map.drawSettings();
    const float stepX = float(area.width() / (draw.interpolationStepX.value() - 1.0));
    const float stepY = float(area.height() / (draw.interpolationStepY.value() - 1.0));
    HeightMapLineTransformer transformer(area, stepX, stepY, map.values());
    transformer.setStopCheck([task]() { return isCancelled(task); });

    GcodeLineLexer lexer;
    bool motionSeen = false;
    KnownAxes known;
    LineWords w;
    QString words;
    const auto copyLine = [&](int i, QStringView line) {
        appendLine(result, line);
        if (task)
            task->setProgress(i + 1);
    };
    for (int i = 0; i < lineCount; ++i) {
        if (isCancelled(task))
            break;
        const QStringView line = *source.line(i);
        const SegmentRange range(model, i);
        if (!range.valid) {
            // A line without moves may still set or change what the
            // coordinates mean (G92 X0, G10 L20, G55, G28.1).
            if (line.contains(QLatin1Char('G'), Qt::CaseInsensitive) && lexer.tokenize(line)) {
                bool seen = motionSeen;
                classifyWords(lexer, &seen, w);
                if (w.movesOrSetsAll || w.systemWord)
                    known.forget();
            }
            copyLine(i, line);
            continue;
        }
        if (lexer.tokenize(line))
            classifyWords(lexer, &motionSeen, w);
        else
            w = LineWords();
        const LineSegment &first = *lines.at(range.first);
        const bool absolute = first.attrs().isAbsolute();
        if (w.coordinateWord) {
            // Copied as it stands; the axes it moves are no longer where the
            // toolpath has them.
            if (w.movesOrSetsAll)
                known.forget();
            else
                known.follow(w, absolute, false);
            copyLine(i, line);
            continue;
        }
        if (w.systemWord)
            known.forget();
        const bool startKnown = known.all();
        const Vector3D firstEnd = first.end();
        const bool undefined = std::isnan(firstEnd[0]) || std::isnan(firstEnd[1]) || std::isnan(firstEnd[2]);
        // Probing moves, dwells, tool and spindle lines and the moves before
        // the first G0 or G1 stay as they are; modal continuations do not.
        if (undefined || (!w.hasMotion && (w.hasOther || !motionSeen))) {
            known.follow(w, absolute, !w.otherG);
            copyLine(i, line);
            continue;
        }
        known.follow(w, absolute, true);
        // Absolute pieces name every axis: a line is copied rather than
        // given an axis the program has not placed, and an arc from an
        // unknown start rather than chords of an arc it does not run.
        if (absolute && (!known.all() || (!startKnown && range.last > range.first))) {
            copyLine(i, line);
            continue;
        }
        const std::vector<LineSegment> &pieces = transformer.process(lines, range, !startKnown && absolute);
        if (isCancelled(task))
            break;
        int written = 0;
        for (const LineSegment &piece : pieces) {
            if (++written % cancelCheckPieces == 0 && isCancelled(task))
                break;
            Vector3D p = piece.end();
            if (!piece.attrs().isAbsolute())
                p = p - piece.start();
            double x = p[0];
            double y = p[1];
            double z = p[2];
            const bool metric = piece.attrs().isMetric();
            if (!metric) {
                x /= 25.4;
                y /= 25.4;
                z /= 25.4;
            }
            writeCoordinates(words, x, y, z, metric ? GcodeUnits::Millimetres : GcodeUnits::Inches);
            reserveFor(result, w.kept.size() + words.size() + 2);
            if (written == 1)
                result.append(w.kept);
            result.append(words);
            result.append(QLatin1String("\r\n"));
        }
        if (task)
            task->setProgress(i + 1);
    }
    transformer.release();
    result.squeeze();
    return result;
}

class ProgramHeightMapModifier::ProgramHeightMapModifierImpl
{
public:
    ProgramHeightMapModifierImpl(ProgramHeightMapModifier *owner, QWidget *window, ActiveProgramHolder *holder,
                                 ProgramWithData *program)
        : owner(owner)
        , holder(holder)
        , program(program)
        , window(window)
    {
    }

    ProgramData *sourceData() const { return program ? program->programData() : nullptr; }
    HeightMapData *probeMap() const
    {
        auto *probe = holder ? qobject_cast<ProbeProgram *>(holder->probeProgram()) : nullptr;
        return probe ? probe->heightMapData() : nullptr;
    }
    VisualizerProgramData *visualizerData() const
    {
        ProgramData *source = sourceData();
        return source ? source->findChild<VisualizerProgramData *>(QString(), Qt::FindChildrenRecursively) : nullptr;
    }

    void watchVisualizerData(AProgramData *child);
    void apply(bool on);
    void build(VisualizerProgramData *vis);
    void swapModifiedData();
    void deleteModifiedData();
    void connectOriginalData();
    bool mapDiffers(const HeightMapData &map) const;

    ProgramHeightMapModifier *owner;
    ActiveProgramHolder *holder;
    QPointer<ProgramWithData> program;
    HeightMapData mapCopy;
    bool swapped = false;
    QPointer<GCodeProgramData> modified;
    QPointer<QWidget> window;
    QObject receiver;
    QObject visualizerReceiver;
    Condition condition;
    qint64 showDialogAfter = TaskProgressDialog::kShowDialogAfterMs;
    Rewrite rewrite = &ProgramHeightMapModifier::modify;
};

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::watchVisualizerData(AProgramData *child)
{
    auto *vis = qobject_cast<VisualizerProgramData *>(child);
    if (!vis || vis->parentData() != sourceData())
        return;
    QObject::disconnect(vis, &AProgramData::dataLoad, &visualizerReceiver, nullptr);
    // Once the program's 3D data is built again, the map follows the switch.
    QObject::connect(vis, &AProgramData::dataLoad, &visualizerReceiver, [this]() {
        if (!condition)
            return;
        apply(condition() && !(holder && holder->isProbeMode()));
    });
}

QString ProgramHeightMapModifier::unusableReason(const HeightMapData &map)
{
    if (!HeightMapData::isUsableArea(map.probeSettings().area.value()))
        return tr("the width and the height of its probe area must be above 0.");
    const HeightMapDrawSettings &draw = map.drawSettings();
    // Fewer than two points give no step to cut the moves by.
    if (!(draw.interpolationStepX.value() >= 2.0) || !(draw.interpolationStepY.value() >= 2.0)
        || !std::isfinite(draw.interpolationStepX.value()) || !std::isfinite(draw.interpolationStepY.value()))
        return tr("its interpolation grid must have at least 2 points along X and along Y.");
    return QString();
}

bool ProgramHeightMapModifier::ProgramHeightMapModifierImpl::mapDiffers(const HeightMapData &map) const
{
    const ProbeSettings &a = map.probeSettings();
    const ProbeSettings &b = mapCopy.probeSettings();
    const HeightMapDrawSettings &da = map.drawSettings();
    const HeightMapDrawSettings &db = mapCopy.drawSettings();
    // The interpolation steps decide where the moves are cut: a copy built
    // with others is stale as well.
    return map.values() != mapCopy.values() || areaDiffers(a.area.value(), b.area.value())
           || a.gridX.value() != b.gridX.value() || a.gridY.value() != b.gridY.value()
           || da.interpolationStepX.value() != db.interpolationStepX.value()
           || da.interpolationStepY.value() != db.interpolationStepY.value();
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::apply(bool on)
{
    // Builds and swaps reload the 3D data, whose reaction must not come back here.
    Condition held = std::exchange(condition, Condition());
    const ScopeGuard restore([this, &held]() { condition = std::move(held); });
    if (!on) {
        if (swapped) {
            qDebug() << "[hmap_mod]"
                     << "dismiss" << owner << program.data();
            swapModifiedData();
        }
        return;
    }
    HeightMapData *map = probeMap();
    if (!map || !sourceData())
        return;
    if (swapped) {
        if (!mapDiffers(*map))
            return;
        // Another map (loaded or probed meanwhile): the lines built with the
        // old one go, and the new one is applied now, so that the program is
        // never left with its own lines while the map is meant to be used.
        qDebug() << "[hmap_mod]"
                 << "dismiss" << owner << program.data();
        swapModifiedData();
    }
    if (modified && mapDiffers(*map))
        deleteModifiedData();
    const QString unusable = unusableReason(*map);
    if (!unusable.isEmpty()) {
        qWarning().noquote() << "[hmap_mod]" << "The height map cannot be applied:" << unusable;
        emit owner->notApplied(unusable);
        return;
    }
    mapCopy.copyFrom(*map);
    VisualizerProgramData *vis = visualizerData();
    // Without the 3D data the map is applied once it has been built.
    if (!vis || !vis->isLoadingOrLoaded())
        return;
    qDebug() << "[hmap_mod]"
             << "apply" << owner << program.data() << modified.data();
    if (modified) {
        swapModifiedData();
        connectOriginalData();
        return;
    }
    build(vis);
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::build(VisualizerProgramData *vis)
{
    ProgramData *source = sourceData();
    const GCodeModel *model = vis->model();
    if (!source || !model)
        return;
    // Read here: status reports change it on this thread while the worker runs.
    QPointF workOffset;
    controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr;
    if (status) {
        const Vector6D wco = status->workOffset();
        workOffset = QPointF(wco[0], wco[1]);
    }
    QString result;
    {
        TaskProgressDialog dialog(window ? static_cast<QObject *>(window.data()) : owner);
        dialog.setShowDialogAfter(showDialogAfter);
        ThreadTask task(source->lineCount());
        source->addTask(&task);
        const HeightMapData *map = &mapCopy;
        TaskProgressDialog *progress = &dialog;
        const Rewrite work = rewrite;
        task.start([&result, source, model, map, workOffset, progress, work](AsyncTask *self) {
            progress->setText(ProgramHeightMapModifier::tr("Modifying G-code program...."));
            QElapsedTimer timer;
            timer.start();
            result = work(*source, *model, *map, workOffset, self);
            qDebug() << "[hmap_mod]"
                     << "Program modification time: " << timer.elapsed();
        });
        try {
            dialog.exec(&task, QString());
        } catch (const CancelException &) {
            qDebug() << "[hmap_mod]"
                     << "aborted" << owner << program.data();
            deleteModifiedData();
            if (vis->isLoadingOrLoaded())
                vis->reload();
            emit owner->notApplied(ProgramHeightMapModifier::tr("applying it was aborted."));
            return;
        } catch (const std::exception &e) {
            qWarning() << "[hmap_mod]"
                       << "The height map could not be applied:" << e.what();
            deleteModifiedData();
            emit owner->notApplied(ProgramHeightMapModifier::tr("the program could not be rewritten (%1).")
                                       .arg(QString::fromLocal8Bit(e.what())));
            return;
        }
    }
    if (!modified) {
        modified = new GCodeProgramData(source, program.data());
        modified->setObjectName(QStringLiteral("heightMapModified"));
    }
    modified->unload();
    modified->setText(std::move(result));
    swapModifiedData();
    connectOriginalData();
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::swapModifiedData()
{
    qDebug() << "[hmap_mod]"
             << "swapModifiedData" << owner << (swapped ? "true" : "false");
    ProgramData *source = sourceData();
    if (!source || !modified)
        return;
    swapped = !swapped;
    source->swapLines(modified.data());
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::deleteModifiedData()
{
    qDebug() << "[hmap_mod]"
             << "deleteModifiedData" << owner << program.data();
    swapped = false;
    delete modified.data();
}

void ProgramHeightMapModifier::ProgramHeightMapModifierImpl::connectOriginalData()
{
    ProgramData *source = sourceData();
    if (!source)
        return;
    QObject::disconnect(source, nullptr, &receiver, nullptr);
    QObject::connect(source, &AProgramData::dataUnload, &receiver, [this]() { deleteModifiedData(); });
    // Editing the program's own lines, or loading another file into it,
    // makes a withdrawn copy stale; edits of the applied lines keep it.
    const auto whenWithdrawn = [this]() {
        if (!swapped)
            deleteModifiedData();
    };
    QObject::connect(source, &AProgramDataLines::insertEnd, &receiver, whenWithdrawn);
    QObject::connect(source, &AProgramDataLines::removeEnd, &receiver, whenWithdrawn);
    QObject::connect(source, &AProgramDataLines::lineChanged, &receiver, whenWithdrawn);
}

ProgramHeightMapModifier::ProgramHeightMapModifier(QWidget *window, ActiveProgramHolder *holder,
                                                   ProgramWithData *program)
    : QObject(program)
    , d(std::make_unique<ProgramHeightMapModifierImpl>(this, window, holder, program))
{
    if (ProgramData *source = d->sourceData()) {
        connect(source, &AProgramData::childCreated, this,
                [this](AProgramData *child) { d->watchVisualizerData(child); });
        if (VisualizerProgramData *vis = VisualizerProgramData::of(source))
            d->watchVisualizerData(vis);
    }
}

ProgramHeightMapModifier::~ProgramHeightMapModifier() = default;

ProgramHeightMapModifier *ProgramHeightMapModifier::forProgram(QWidget *window, ActiveProgramHolder *holder)
{
    ProgramWithData *program = holder ? holder->activeProgram() : nullptr;
    if (!program || program == holder->probeProgram())
        return nullptr;
    if (auto *existing = program->findChild<ProgramHeightMapModifier *>())
        return existing;
    return new ProgramHeightMapModifier(window, holder, program);
}

void ProgramHeightMapModifier::setCondition(Condition condition)
{
    d->condition = std::move(condition);
}

void ProgramHeightMapModifier::apply(bool on)
{
    d->apply(on);
}

bool ProgramHeightMapModifier::isApplied() const
{
    return d->swapped;
}

ProgramData *ProgramHeightMapModifier::modifiedData() const
{
    return d->modified.data();
}

void ProgramHeightMapModifier::setRewrite(Rewrite rewrite)
{
    d->rewrite = rewrite ? std::move(rewrite) : Rewrite(&ProgramHeightMapModifier::modify);
}

void ProgramHeightMapModifier::setShowDialogAfter(qint64 ms)
{
    d->showDialogAfter = ms;
}
