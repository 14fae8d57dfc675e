#include "program/HeightMapData.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <limits>

namespace {
// A field of a ".map" line: a double with a decimal point whatever the
// user's locale; nan and inf in any case; anything else unreadable is 0.
double parseNumber(const QString &field)
{
    const QString text = field.trimmed();
    const QString lower = text.toLower();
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
    return ok ? value : 0.0;
}

// A whole decimal number, else 0 ("1.0" too).
int parseInteger(const QString &field)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// Both NaN, or closer than the file's precision could tell apart.
bool isEqual(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b || std::fabs(a - b) < 1e-7;
}

bool fuzzyEqual(double a, double b)
{
    return std::fabs(a - b) * 1e12 <= qMin(std::fabs(a), std::fabs(b));
}

QStringList readFields(QTextStream &stream)
{
    return stream.atEnd() ? QStringList() : stream.readLine().split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

void setDouble(BaseAttribute<double> &attribute, double value)
{
    if (!isEqual(attribute.value(), value))
        attribute.setValue(value);
}

void setInteger(BaseAttribute<int> &attribute, int value)
{
    if (attribute.value() != value)
        attribute.setValue(value);
}

const char kLineEnd[] = "\r\n";

// The points of the grid along an axis: the setting truncated. A setting
// that is no count of points (negative, NaN, out of range; a map file can
// hold anything) gives none.
int pointCount(double setting)
{
    return std::isfinite(setting) && setting >= 1 && setting < std::numeric_limits<int>::max() ? int(setting) : 0;
}
} // namespace

void SelectedPoints::resize(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    reset();
}

void SelectedPoints::reset()
{
    const qint64 count = m_rows > 0 && m_columns > 0 ? qint64(m_rows) * m_columns : 0;
    m_bits = QByteArray(int((count + 7) / 8), '\0');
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

HeightMapData::HeightMapData(QObject *parent)
    : QObject(parent)
{
    connect(m_probeSettings.events(), &AttrEvents::changed, this, &HeightMapData::applyGridSize);
}

HeightMapData::~HeightMapData() = default;

void HeightMapData::setValue(int row, int column, double z)
{
    m_values.setValue(row, column, z);
    emit dataChanged(row, column);
}

void HeightMapData::setFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    m_fileName = fileName;
    emit fileNameChanged();
}

void HeightMapData::applyGridSize()
{
    const int rows = pointCount(m_probeSettings.gridY.value());
    const int columns = pointCount(m_probeSettings.gridX.value());
    if (m_values.isSize(rows, columns))
        return;
    emit resetStart();
    m_values.resize(rows, columns);
    m_selected.resize(rows, columns);
    m_excluded.resize(rows, columns);
    emit resetEnd();
}

QString HeightMapData::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return tr("Can't open file:\n") + fileName;
    QTextStream stream(&file);
    emit resetStart();
    read(stream);
    emit resetEnd();
    file.close();
    setFileName(fileName);
    return QString();
}

bool HeightMapData::save(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    write(stream);
    stream.flush();
    if (stream.status() != QTextStream::Ok)
        return false;
    file.close();
    setFileName(fileName);
    return true;
}

void HeightMapData::write(QTextStream &stream) const
{
    // The stream's own number format is the file's: %g-like, six digits, C locale.
    stream.setLocale(QLocale::c());
    const QRectF area = m_probeSettings.area.value();
    stream << area.x() << ';' << area.y() << ';' << area.width() << ';' << area.height() << kLineEnd;
    stream << m_probeSettings.gridX.value() << ';' << m_probeSettings.gridY.value() << ';'
           << m_probeSettings.zBottom.value() << ';' << m_probeSettings.zTop.value() << ';'
           << m_probeSettings.coordType.value() << ';' << m_probeSettings.refPointX.value() << ';'
           << m_probeSettings.refPointY.value() << kLineEnd;
    stream << m_drawSettings.interpolationType.value() << ';' << m_drawSettings.interpolationStepX.value() << ';'
           << m_drawSettings.interpolationStepY.value() << kLineEnd;
    for (int row = 0; row < m_values.rowCount(); ++row) {
        for (int column = 0; column < m_values.columnCount(); ++column) {
            if (column > 0)
                stream << ';';
            stream << m_values.value(row, column);
        }
        stream << kLineEnd;
    }
}

void HeightMapData::read(QTextStream &stream)
{
    const auto number = [](const QStringList &fields, int i) { return parseNumber(fields.value(i)); };
    const auto integer = [](const QStringList &fields, int i) { return parseInteger(fields.value(i)); };

    QStringList fields = readFields(stream);
    const QRectF area(number(fields, 0), number(fields, 1), number(fields, 2), number(fields, 3));
    const QRectF current = m_probeSettings.area.value();
    if (!(fuzzyEqual(area.x(), current.x()) && fuzzyEqual(area.y(), current.y())
          && fuzzyEqual(area.width(), current.width()) && fuzzyEqual(area.height(), current.height())))
        m_probeSettings.area.setValue(area);

    fields = readFields(stream);
    setDouble(m_probeSettings.gridX, number(fields, 0));
    setDouble(m_probeSettings.gridY, number(fields, 1));
    setDouble(m_probeSettings.zBottom, number(fields, 2));
    setDouble(m_probeSettings.zTop, number(fields, 3));
    setInteger(m_probeSettings.coordType, integer(fields, 4));
    setDouble(m_probeSettings.refPointX, number(fields, 5));
    setDouble(m_probeSettings.refPointY, number(fields, 6));

    fields = readFields(stream);
    setInteger(m_drawSettings.interpolationType, integer(fields, 0));
    setDouble(m_drawSettings.interpolationStepX, number(fields, 1));
    setDouble(m_drawSettings.interpolationStepY, number(fields, 2));

    const int rows = pointCount(m_probeSettings.gridY.value());
    const int columns = pointCount(m_probeSettings.gridX.value());
    m_values.resize(rows, columns);
    m_selected.resize(rows, columns);
    m_excluded.resize(rows, columns);
    // Missing lines and fields leave their points unmeasured.
    for (int row = 0; row < rows && !stream.atEnd(); ++row) {
        fields = readFields(stream);
        for (int column = 0; column < columns && column < fields.size(); ++column)
            m_values.setValue(row, column, parseNumber(fields.at(column)));
    }
}
