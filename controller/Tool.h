#pragma once

#include <QObject>
#include <QString>

namespace controller {

// The kind of working tool the machine uses; the values are those of the
// controller setting TOOL_MODE ($32).
class Tool : public QObject
{
    Q_OBJECT
public:
    enum ToolType { Milling = 0, Laser = 1, Lathe = 2, TangentialBlade = 3, Plasma = 4, None = 5 };
    Q_ENUM(ToolType)

    explicit Tool(QObject *parent = nullptr);
    Tool(ToolType type, QObject *parent = nullptr);

    ToolType type() const { return m_type; }
    void setType(ToolType type) { m_type = type; }

    // 0..5 as the kind; anything else (negative values too) is None.
    static ToolType toToolType(int value);
    // The translated display text; "not set" (untranslated) outside Milling..Plasma.
    static QString typeText(ToolType type);
    // The inverse of typeText; no match gives None.
    static ToolType typeFromText(const QString &text);
    // The stable identifier ("milling", "laser", ...); "not set" outside Milling..Plasma.
    static QString typeId(ToolType type);
    // The kind of an identifier; any other text gives Milling.
    static ToolType typeFromId(const QString &id);

private:
    ToolType m_type = Milling;
};

} // namespace controller
