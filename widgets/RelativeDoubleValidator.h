#pragma once

#include <QDoubleValidator>

// A coordinate field that takes either an absolute number or a step relative
// to the present position: "+5" or "+(5)" is five more, "+(-5)" five less (the
// only way to type a negative step, since "-5" is the absolute value).
//
// Unlike QDoubleValidator it refuses, while typing, every incomplete form that
// cannot become valid (a number out of range among them), so the field never
// holds a value the range would reject on leaving it.
//
// validate() records, as a side effect, whether the text was relative and its
// number. A caller reads isRelative() and value() once editing has finished
// (the last validate() then saw the final text) and adds the present position
// itself when the entry was relative.
class RelativeDoubleValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    explicit RelativeDoubleValidator(QObject *parent = nullptr);
    RelativeDoubleValidator(double bottom, double top, int decimals, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // Whether the last validated text was an Acceptable relative entry.
    bool isRelative() const { return m_relative; }
    // The relative step when the last text was relative, else the last
    // Acceptable absolute value (kept through Invalid and Intermediate texts).
    double value() const { return m_relative ? m_relativeValue : m_absoluteValue; }
    double relativeValue() const { return m_relativeValue; }

private:
    State strictValidate(const QString &text) const;

    mutable bool m_relative = false;
    mutable double m_relativeValue = 0.0;
    mutable double m_absoluteValue = 0.0;
};
