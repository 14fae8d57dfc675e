#pragma once

#include "controller/run/CmdTransformer.h"

#include <QHash>
#include <QString>

// Maps the axis words of a line to other axis letters through a letter map.
// One letter may become several axes, each with the same number ("X" to "XA":
// "G1 X10" becomes "G1 X10 A10"), which is how one program drives several
// machine heads at once; mapping letters onto each other swaps them. The
// number keeps the blanks around it. Comments are removed and the line comes
// back upper-cased, also when nothing is mapped.
class CmdAxisTransformer : public CmdTransformer
{
    Q_OBJECT
public:
    // Source letter (upper case) -> target letters, one per axis, upper case.
    using AxisMap = QHash<QString, QString>;

    explicit CmdAxisTransformer(QObject *parent = nullptr) : CmdTransformer(parent) {}

    QString transform(const QString &line) override;

    const AxisMap &axisMap() const { return m_axisMap; }
    void setAxisMap(const AxisMap &map) { m_axisMap = map; }

protected:
    AxisMap m_axisMap;
};
