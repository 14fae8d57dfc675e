/*
 * Decides whether a text is a plain number, a signed step or a bracketed step, and keeps the
 * number for the getters. strictValidate settles the first two; what it calls Invalid is then
 * tried as "+(...)", whose inside goes through the same check. The range therefore applies to the
 * step itself, not to the position it leads to.
 */
#include "widgets/RelativeDoubleValidator.h"

#include <QRegularExpression>

RelativeDoubleValidator::RelativeDoubleValidator(QObject *parent)
    : QDoubleValidator(parent)
{
}

RelativeDoubleValidator::RelativeDoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
}

// With a range of -100 to 100 the base class calls "500" Intermediate and this makes it Invalid,
// while "-" stays Intermediate so that typing can begin.
QValidator::State RelativeDoubleValidator::strictValidate(const QString &text) const
{
    QString copy = text;
    int pos = 0;
    const State state = QDoubleValidator::validate(copy, pos);
    if (state != Intermediate)
        return state;
    if (text.isEmpty() || text == QLatin1String("+") || text == QLatin1String("-"))
        return Intermediate;
    return Invalid;
}

QValidator::State RelativeDoubleValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    const State state = strictValidate(input);
    // Cleared on each call, so an unfinished or refused text doesn't keep the previous entry's
    // flag.
    m_relative = false;
    if (state == Intermediate)
        return state;
    if (state == Acceptable) {
        const double number = locale().toDouble(input);
        if (input.startsWith(QLatin1Char('+'))) {
            m_relative = true;
            m_relativeValue = number;
        } else {
            m_absoluteValue = number;
        }
        return Acceptable;
    }

    static const QRegularExpression bracketed(QStringLiteral("^(?:\\+)\\((.+)\\)$"));
    const QRegularExpressionMatch match = bracketed.match(input);
    if (match.hasMatch()) {
        const QString inner = match.captured(1);
        const State innerState = strictValidate(inner);
        if (innerState == Acceptable) {
            m_relative = true;
            m_relativeValue = locale().toDouble(inner);
        }
        return innerState;
    }
    if (input.startsWith(QLatin1String("+("))) {
        // With a range of -100 to 100, "+(" and "+(-5" are Intermediate, while "+(x" is Invalid.
        const QString rest = input.mid(2);
        if (rest.isEmpty())
            return Intermediate;
        const State restState = strictValidate(rest);
        // A number without its closing parenthesis yet.
        return restState == Acceptable ? Intermediate : restState;
    }
    return Invalid;
}
