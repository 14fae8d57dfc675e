#include "program/HeightMapData.h"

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
    const int rows = int(m_probeSettings.gridY.value());
    const int columns = int(m_probeSettings.gridX.value());
    if (m_values.isSize(rows, columns))
        return;
    emit resetStart();
    m_values.resize(rows, columns);
    m_selected.resize(rows, columns);
    m_excluded.resize(rows, columns);
    emit resetEnd();
}
