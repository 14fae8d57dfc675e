#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <optional>

namespace controller {

// One entry of the controller's tool table.
struct CncToolParams
{
    CncToolParams(double length, double radius, int pocket) : length(length), radius(radius), pocket(pocket) {}

    double length; // tool length offset
    double radius;
    int pocket;

    // Exact comparison: the table is compared with what the program wrote.
    bool operator==(const CncToolParams &other) const
    {
        return length == other.length && radius == other.radius && pocket == other.pocket;
    }
    bool operator!=(const CncToolParams &other) const { return !(*this == other); }
};

// The controller's tool table, read from the "[T:" lines of its "$#" answer,
// and the offsets of the same answer: the coordinate systems ("G54" ..
// "G59.2"), "G28", "G30", the G92 shift "G92" and the tool length offset "TLO".
class CncGrblParams : public QObject
{
    Q_OBJECT
public:
    explicit CncGrblParams(QObject *parent = nullptr);

    // Replaces the table by the tool lines of the answer, in answer order.
    void parseCncGrblParams(const QStringList &lines);

    // The entry at that position; nothing outside the table.
    std::optional<CncToolParams> toolParams(int index) const;
    QList<CncToolParams> toolParamsList() const { return m_tools; }
    int count() const { return m_tools.size(); }
    // The values of the offset of that name ("G55", "G59.1", "G92", "TLO"),
    // in axis order as the answer gave them; none when the last answer did not
    // hold it (or nothing was read yet).
    std::optional<QList<double>> offset(const QString &name) const;
    void clear();
    void dumpTools() const;

private:
    QList<CncToolParams> m_tools;
    QMap<QString, QList<double>> m_offsets;
};

} // namespace controller
