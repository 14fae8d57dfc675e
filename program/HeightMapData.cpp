#include "program/HeightMapData.h"

#include "core/LastPostable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The channel of the content-saved check: one check for a burst of requests.
constexpr quint64 contentSavedCheckId = 0x4d4150c5;

// Every allocation of a point set holds this many bytes at least, so that
// editing a usual grid never reallocates.
constexpr int minimumPointBytes = 409600;

// The area as the ".map" text and the grid rules see it: the same when no
// coordinate differs by more than a millionth of a millionth of itself.
bool fuzzyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool sameArea(const QRectF &a, const QRectF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width())
        && fuzzyEqual(a.height(), b.height());
}

// A grid count as the table takes it; -1 for one too large for any grid.
qint64 gridCount(double value)
{
    if (!(value >= 1.0))
        return 0;
    if (value >= double(HeightMapData::maxGridPoints) + 1.0)
        return -1;
    return qint64(value);
}

struct GridSize
{
    int columns = 0;
    int rows = 0;
    // The settings ask for more points than any grid holds.
    bool tooLarge = false;
};

GridSize gridSize(double gridX, double gridY)
{
    const qint64 columns = gridCount(gridX);
    const qint64 rows = gridCount(gridY);
    if (columns < 0 || rows < 0 || columns * rows > HeightMapData::maxGridPoints)
        return {0, 0, true};
    return {int(columns), int(rows), false};
}

GridSize gridSize(const ProbeSettings &settings)
{
    return gridSize(settings.gridX.value(), settings.gridY.value());
}

// A field of a ".map" line: a double with a decimal point whatever the
// user's locale; nan and inf in any case. An empty field is 0 (a missing
// one); *readable is false for text that is no number ("0,5", "abc").
double parseNumber(const QString &field, bool *readable = nullptr)
{
    const QString text = field.trimmed();
    const QString lower = text.toLower();
    if (readable)
        *readable = true;
    if (text.isEmpty())
        return 0.0;
    if (lower == QLatin1String("nan") || lower == QLatin1String("+nan") || lower == QLatin1String("-nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (lower == QLatin1String("inf") || lower == QLatin1String("+inf"))
        return std::numeric_limits<double>::infinity();
    if (lower == QLatin1String("-inf"))
        return -std::numeric_limits<double>::infinity();
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    if (!ok && readable)
        *readable = false;
    return ok ? value : 0.0;
}

// A whole decimal number, else 0; *readable is false for a field that is
// neither empty nor a whole number ("1.0" too).
int parseInteger(const QString &field, bool *readable = nullptr)
{
    const QString text = field.trimmed();
    if (readable)
        *readable = true;
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok && readable)
        *readable = false;
    return ok ? value : 0;
}

// Both NaN, or closer than the file's precision could tell apart.
bool sameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b || std::fabs(a - b) < 1e-7;
}

QStringList readFields(QTextStream &stream)
{
    return stream.atEnd() ? QStringList() : stream.readLine().split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

void setDouble(BaseAttribute<double> &attribute, double value)
{
    if (!sameNumber(attribute.value(), value))
        attribute.setValue(value);
}

void setInteger(BaseAttribute<int> &attribute, int value)
{
    if (attribute.value() != value)
        attribute.setValue(value);
}

} // namespace

ProbeSettings::ProbeSettings(const ProbeSettings &other) : ProbeSettings()
{
    assign(other);
}

ProbeSettings &ProbeSettings::operator=(const ProbeSettings &other)
{
    if (this != &other)
        assign(other);
    return *this;
}

HeightMapDrawSettings::HeightMapDrawSettings(const HeightMapDrawSettings &other) : HeightMapDrawSettings()
{
    assign(other);
}

HeightMapDrawSettings &HeightMapDrawSettings::operator=(const HeightMapDrawSettings &other)
{
    if (this != &other)
        assign(other);
    return *this;
}

void SelectedPoints::resize(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    reset();
}

void SelectedPoints::reset()
{
    const qint64 count = m_rows > 0 && m_columns > 0 ? qint64(m_rows) * m_columns : 0;
    const int bytes = int((count + 7) / 8);
    QByteArray bits;
    bits.reserve(std::max(bytes, minimumPointBytes));
    bits.fill('\0', bytes);
    m_bits = bits;
    emit changed();
}

bool SelectedPoints::contains(int row, int column) const
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return false;
    const qint64 index = qint64(row) * m_columns + column;
    return (quint8(m_bits.at(int(index / 8))) >> (index % 8)) & 1u;
}

void SelectedPoints::set(int row, int column, bool on)
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return;
    const qint64 index = qint64(row) * m_columns + column;
    const int at = int(index / 8);
    const quint8 byte = quint8(m_bits.at(at));
    const quint8 mask = quint8(1u << (index % 8));
    m_bits[at] = char(on ? (byte | mask) : (byte & ~mask));
}

void SelectedPoints::setRanges(const TRanges &ranges, bool on)
{
    for (const TRange &range : ranges) {
        const int firstRow = std::max(0, range.firstRow);
        const int lastRow = std::min(m_rows - 1, range.lastRow);
        const int firstColumn = std::max(0, range.firstColumn);
        const int lastColumn = std::min(m_columns - 1, range.lastColumn);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
                set(row, column, on);
        }
    }
}

void SelectedPoints::setFrom(const SelectedPoints &other, bool on)
{
    if (other.m_rows != m_rows || other.m_columns != m_columns)
        return;
    for (int i = 0; i < m_bits.size() && i < other.m_bits.size(); ++i) {
        const quint8 mask = quint8(other.m_bits.at(i));
        const quint8 byte = quint8(m_bits.at(i));
        m_bits[i] = char(on ? (byte | mask) : (byte & ~mask));
    }
    emit changed();
}

SelectedPoints::TRanges SelectedPoints::toRanges(const QItemSelection &selection) const
{
    TRanges ranges;
    for (const QItemSelectionRange &range : selection) {
        if (range.isEmpty())
            continue;
        const QModelIndex topLeft = range.topLeft();
        const QModelIndex bottomRight = range.bottomRight();
        if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent() != bottomRight.parent())
            continue;
        if (range.bottom() < range.top() || range.right() < range.left())
            continue;
        // The table shows the last grid row on top.
        ranges << TRange{range.left(), m_rows - 1 - range.bottom(), range.right(), m_rows - 1 - range.top()};
    }
    return ranges;
}

void SelectedPoints::updateFromSelection(const QItemSelection &selected, const QItemSelection &deselected)
{
    const TRanges on = toRanges(selected);
    const TRanges off = toRanges(deselected);
    setRanges(on, true);
    setRanges(off, false);
    emit itemsChanged(on, off);
}

bool SelectedPoints::operator==(const SelectedPoints &other) const
{
    return m_rows == other.m_rows && m_columns == other.m_columns && m_bits == other.m_bits;
}

HeightMapData::HeightMapData(QObject *parent)
    : QObject(parent)
{
    connect(m_probeSettings.events(), &AttrEvents::changed, this, &HeightMapData::applyGridSize);
    connect(m_drawSettings.events(), &AttrEvents::changed, this, &HeightMapData::requestContentSavedCheck);
}

HeightMapData::~HeightMapData() = default;

QString HeightMapData::untitledName()
{
    return QCoreApplication::translate("HeightMapData", "Untitled");
}

void HeightMapData::copyFrom(const HeightMapData &other)
{
    if (&other == this)
        return;
    emit resetStart();
    m_probeSettings = other.m_probeSettings;
    m_lastProbeSettings = other.m_lastProbeSettings;
    m_drawSettings = other.m_drawSettings;
    m_values = other.m_values;
    m_selected.resize(m_values.rowCount(), m_values.columnCount());
    m_excluded.resize(m_values.rowCount(), m_values.columnCount());
    if (m_fileName != other.m_fileName) {
        m_fileName = other.m_fileName;
        emit fileNameChanged();
    }
    m_savedContent = other.m_savedContent;
    if (m_contentSaved != other.m_contentSaved) {
        m_contentSaved = other.m_contentSaved;
        emit contentSavedChanged();
    }
    emit resetEnd();
}

void HeightMapData::createNew()
{
    restart(untitledName());
}

void HeightMapData::clear()
{
    restart(QString());
}

void HeightMapData::restart(const QString &fileName)
{
    emit resetStart();
    m_values.clear();
    m_selected.reset();
    m_excluded.reset();
    if (m_fileName != fileName) {
        m_fileName = fileName;
        emit fileNameChanged();
    }
    m_savedContent = toText();
    requestContentSavedCheck();
    emit resetEnd();
}

void HeightMapData::excludeSelected(bool on)
{
    m_excluded.setFrom(m_selected, on);
}

void HeightMapData::setValue(int row, int column, double z)
{
    m_values.setValue(row, column, z);
    emit dataChanged(row, column);
    requestContentSavedCheck();
}

void HeightMapData::setFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    emit fileNameChanged();
    requestContentSavedCheck();
}

int HeightMapData::gridColumns() const
{
    return gridSize(m_probeSettings).columns;
}

int HeightMapData::gridRows() const
{
    return gridSize(m_probeSettings).rows;
}

bool HeightMapData::gridDefinitionChanged() const
{
    const ProbeSettings &now = m_probeSettings;
    const ProbeSettings &was = m_lastProbeSettings;
    // Plain == on purpose: NaN differs from everything, so a NaN limit never
    // passes for the one the heights were measured with.
    return !sameArea(now.area.value(), was.area.value()) || !(now.gridX.value() == was.gridX.value())
        || !(now.gridY.value() == was.gridY.value()) || !(now.zTop.value() == was.zTop.value())
        || !(now.zBottom.value() == was.zBottom.value()) || now.coordType.value() != was.coordType.value()
        || !(now.refPointX.value() == was.refPointX.value()) || !(now.refPointY.value() == was.refPointY.value());
}

void HeightMapData::applyGridSize()
{
    const GridSize grid = gridSize(m_probeSettings);
    if (grid.tooLarge) {
        qWarning().noquote() << "[heightmap]"
                             << QStringLiteral("A grid of %1 x %2 points is too large; the map holds no grid")
                                    .arg(m_probeSettings.gridX.value())
                                    .arg(m_probeSettings.gridY.value());
    }
    const int rows = grid.rows;
    const int columns = grid.columns;
    if (!m_values.isSize(rows, columns)) {
        emit resetStart();
        m_values.resize(rows, columns);
        m_selected.resize(rows, columns);
        m_excluded.resize(rows, columns);
        emit resetEnd();
    } else if (m_values.hasValues() && gridDefinitionChanged()) {
        emit resetStart();
        m_values.clear();
        m_selected.reset();
        m_excluded.reset();
        emit resetEnd();
    }
    requestContentSavedCheck();
    m_lastProbeSettings = m_probeSettings;
}

void HeightMapData::write(QTextStream &stream) const
{
    // The stream's own number format (C locale, six significant digits):
    // the file must read the same on every machine.
    const ProbeSettings &p = m_probeSettings;
    const HeightMapDrawSettings &d = m_drawSettings;
    const QRectF area = p.area.value();
    const char *end = "\r\n";
    stream << area.x() << ';' << area.y() << ';' << area.width() << ';' << area.height() << end;
    stream << p.gridX.value() << ';' << p.gridY.value() << ';' << p.zBottom.value() << ';' << p.zTop.value() << ';'
           << p.coordType.value() << ';' << p.refPointX.value() << ';' << p.refPointY.value() << end;
    stream << d.interpolationType.value() << ';' << d.interpolationStepX.value() << ';'
           << d.interpolationStepY.value() << end;
    const GridSize grid = gridSize(p);
    const int rows = grid.rows;
    const int columns = grid.columns;
    // The grid lines follow the table; it has the settings' size except
    // between a change of the counts and the reaction to it.
    const int tableRows = std::min(rows, m_values.rowCount());
    const int tableColumns = std::min(columns, m_values.columnCount());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                stream << ';';
            if (r < tableRows && c < tableColumns)
                stream << m_values.value(r, c);
            else
                stream << "nan";
        }
        stream << end;
    }
}

QString HeightMapData::toText() const
{
    QString text;
    QTextStream stream(&text);
    write(stream);
    stream.flush();
    return text;
}

bool HeightMapData::save(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    // Replaces the file only once the whole text is written: the old map
    // survives a full disk or a lost drive.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = toText();
    const QByteArray bytes = text.toUtf8();
    // A buffered write fails only when flushed, and committing does not tell.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        return false;
    setFileName(fileName);
    m_savedContent = text;
    requestContentSavedCheck();
    return true;
}

void HeightMapData::requestContentSavedCheck()
{
    LastPostable::forId(contentSavedCheckId, this)->post([this]() { checkContentSaved(); });
}

void HeightMapData::checkContentSaved()
{
    const bool saved = m_fileName.isEmpty() || toText() == m_savedContent;
    if (saved == m_contentSaved)
        return;
    m_contentSaved = saved;
    emit contentSavedChanged();
}

QString HeightMapData::load(const QString &fileName, const ReachCheck &reach)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return tr("Can't open file:\n") + fileName;
    const QByteArray bytes = file.readAll();
    file.close();
    QTextStream stream(bytes);
    MapFileContent content;
    QString problem;
    // Every line the program writes ends with its line end: a last line
    // without one was cut short while written, and its last number may be
    // cut too ("0." of "0.25"), as the other readers of the program's files
    // take it.
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        problem = tr("the file ends in the middle of line %1: it was cut short.").arg(bytes.count('\n') + 1);
    else
        problem = content.read(stream);
    if (problem.isEmpty() && reach) {
        ProbeSettings read;
        read.area.setValue(content.area);
        read.gridX.setValue(content.gridX);
        read.gridY.setValue(content.gridY);
        read.zTop.setValue(content.zTop);
        read.zBottom.setValue(content.zBottom);
        read.coordType.setValue(content.coordType);
        read.refPointX.setValue(content.refPointX);
        read.refPointY.setValue(content.refPointY);
        if (const std::optional<ReachProblem> beyond = reach(read))
            problem = tr("line %1: %2").arg(beyond->line).arg(beyond->text);
    }
    // A file the map cannot use leaves the map as it was.
    if (!problem.isEmpty())
        return tr("Cannot use the height map %1:\n%2").arg(fileName, problem);
    emit resetStart();
    take(content);
    emit resetEnd();
    setFileName(fileName);
    // The heights read belong to the grid read with them: the deferred
    // reaction to the settings' change must not take them for stale.
    m_lastProbeSettings = m_probeSettings;
    m_savedContent = toText();
    requestContentSavedCheck();
    return QString();
}

bool HeightMapData::isUsableArea(const QRectF &area)
{
    return std::isfinite(area.x()) && std::isfinite(area.y()) && std::isfinite(area.width())
        && std::isfinite(area.height()) && area.width() > 0.0 && area.height() > 0.0;
}

double HeightMapData::interpolationStepsInRange(double steps)
{
    if (std::isnan(steps))
        return minInterpolationSteps;
    return std::clamp(steps, double(minInterpolationSteps), double(maxInterpolationSteps));
}

namespace {
QString notFinite(int line, const QString &field)
{
    return HeightMapData::tr("line %1 holds \"%2\", which is not a finite number.").arg(line).arg(field.trimmed());
}

QString notANumber(int line, int field, const QString &text)
{
    return HeightMapData::tr("line %1, field %2 holds \"%3\", which is not a number.")
        .arg(line)
        .arg(field)
        .arg(text.trimmed().left(40));
}

QString beyondMachine(int line, int field, const QString &text)
{
    return HeightMapData::tr("line %1, field %2 holds %3, beyond the %4 mm that a machine can reach.")
        .arg(line)
        .arg(field)
        .arg(text.trimmed().left(40))
        .arg(HeightMapData::maxCoordinate, 0, 'f', 3);
}
} // namespace

bool HeightMapData::isReachable(double value)
{
    return std::fabs(value) <= maxCoordinate;
}

QString HeightMapData::MapFileContent::read(QTextStream &stream)
{
    int lineNumber = 0;
    QString problem;
    const auto nextFields = [&]() {
        ++lineNumber;
        return readFields(stream);
    };
    // Every number of the file but an unmeasured height must be finite: a NaN
    // or infinite corner, limit or step would end up in the probing program
    // and in the rewritten program. A field that is no number is not taken
    // for 0 either: a height of "0,5" read as 0 would cut 0.5 mm deeper.
    const auto finite = [&](const QStringList &fields, int i) {
        bool readable = true;
        const double value = parseNumber(fields.value(i), &readable);
        if (!problem.isEmpty())
            return value;
        if (!readable)
            problem = notANumber(lineNumber, i + 1, fields.value(i));
        else if (!std::isfinite(value))
            problem = notFinite(lineNumber, fields.value(i));
        return value;
    };
    // A place or a length of the machine: within its reach.
    const auto coordinate = [&](const QStringList &fields, int i) {
        const double value = finite(fields, i);
        if (problem.isEmpty() && !isReachable(value))
            problem = beyondMachine(lineNumber, i + 1, fields.value(i));
        return value;
    };
    const auto integer = [&](const QStringList &fields, int i) {
        bool readable = true;
        const int value = parseInteger(fields.value(i), &readable);
        if (problem.isEmpty() && !readable)
            problem = HeightMapData::tr("line %1, field %2 holds \"%3\", which is not a whole number.")
                          .arg(lineNumber)
                          .arg(i + 1)
                          .arg(fields.value(i).trimmed().left(40));
        return value;
    };

    QStringList fields = nextFields();
    area = QRectF(coordinate(fields, 0), coordinate(fields, 1), coordinate(fields, 2), coordinate(fields, 3));
    if (!problem.isEmpty())
        return problem;
    // Each field within reach, the grid's far corner may still lie beyond it
    // (a corner at 99999 and a width of 99999).
    const double farX = area.x() + area.width();
    const double farY = area.y() + area.height();
    if (!isReachable(farX) || !isReachable(farY))
        return HeightMapData::tr("line 1: the probe area reaches X %1 Y %2, beyond the %3 mm that a machine can reach.")
            .arg(farX, 0, 'f', 3)
            .arg(farY, 0, 'f', 3)
            .arg(HeightMapData::maxCoordinate, 0, 'f', 3);
    // Cut by a step of 0 the moves of a program would never end, and a
    // negative extent gives a surface that is flat everywhere.
    if (!isUsableArea(area))
        return HeightMapData::tr("line 1: the width and the height of the probe area must be above 0.");

    fields = nextFields();
    gridX = finite(fields, 0);
    gridY = finite(fields, 1);
    zBottom = coordinate(fields, 2);
    zTop = coordinate(fields, 3);
    coordType = integer(fields, 4);
    refPointX = coordinate(fields, 5);
    refPointY = coordinate(fields, 6);
    if (!problem.isEmpty())
        return problem;
    // 0 is a map in work coordinates, 1 one in machine coordinates: another
    // number would put the map at a place nobody chose.
    if (coordType != 0 && coordType != 1)
        return HeightMapData::tr("line 2, field 5 holds %1; the coordinates are 0 (work) or 1 (machine).")
            .arg(coordType);
    // A grid the editor cannot show is one it would cut down, dropping the
    // heights, at the first edit; no grid at all is no map.
    const qint64 columns = gridCount(gridX);
    const qint64 rows = gridCount(gridY);
    if (columns < 1 || rows < 1 || columns > maxGridCount || rows > maxGridCount)
        return HeightMapData::tr("line 2: a grid of %1 x %2 points; a map has 1 to %3 points along X and along Y.")
            .arg(QString::number(gridX, 'g', QLocale::FloatingPointShortest),
                 QString::number(gridY, 'g', QLocale::FloatingPointShortest))
            .arg(maxGridCount);

    fields = nextFields();
    interpolationType = integer(fields, 0);
    // The editor's range: more points would only cost memory in the 3D view.
    interpolationStepX = interpolationStepsInRange(finite(fields, 1));
    interpolationStepY = interpolationStepsInRange(finite(fields, 2));
    if (!problem.isEmpty())
        return problem;

    const GridSize size = gridSize(gridX, gridY);
    values.resize(size.rows, size.columns);
    const double stepX = size.columns > 1 ? area.width() / (size.columns - 1) : 0.0;
    const double stepY = size.rows > 1 ? area.height() / (size.rows - 1) : 0.0;
    // Missing lines and fields (and empty ones) leave their points
    // unmeasured; "nan" is an unmeasured point. A height that is no number
    // or beyond the machine is refused, naming its point.
    for (int row = 0; row < size.rows && !stream.atEnd(); ++row) {
        fields = nextFields();
        for (int column = 0; column < size.columns && column < fields.size(); ++column) {
            const QString &field = fields.at(column);
            if (field.trimmed().isEmpty())
                continue;
            bool readable = true;
            const double value = parseNumber(field, &readable);
            const auto point = [&](const QString &why) {
                return HeightMapData::tr("%1 It is the height at X %2 Y %3.")
                    .arg(why)
                    .arg(area.x() + column * stepX, 0, 'f', 3)
                    .arg(area.y() + row * stepY, 0, 'f', 3);
            };
            if (!readable)
                return point(notANumber(lineNumber, column + 1, field));
            if (std::isinf(value))
                return point(notFinite(lineNumber, field));
            if (!std::isnan(value) && !isReachable(value))
                return point(beyondMachine(lineNumber, column + 1, field));
            values.setValue(row, column, value);
        }
    }
    return QString();
}

void HeightMapData::take(const MapFileContent &content)
{
    if (!sameArea(content.area, m_probeSettings.area.value()))
        m_probeSettings.area.setValue(content.area);
    setDouble(m_probeSettings.gridX, content.gridX);
    setDouble(m_probeSettings.gridY, content.gridY);
    setDouble(m_probeSettings.zBottom, content.zBottom);
    setDouble(m_probeSettings.zTop, content.zTop);
    setInteger(m_probeSettings.coordType, content.coordType);
    setDouble(m_probeSettings.refPointX, content.refPointX);
    setDouble(m_probeSettings.refPointY, content.refPointY);
    setInteger(m_drawSettings.interpolationType, content.interpolationType);
    setDouble(m_drawSettings.interpolationStepX, content.interpolationStepX);
    setDouble(m_drawSettings.interpolationStepY, content.interpolationStepY);
    m_values = content.values;
    m_selected.resize(m_values.rowCount(), m_values.columnCount());
    m_excluded.resize(m_values.rowCount(), m_values.columnCount());
}
