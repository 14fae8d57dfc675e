/*
 * Normalises a copy of the text before QDoubleValidator judges it: where the locale's point is a
 * comma, 1.5 is checked as 1,5.
 */
#include "widgets/DoubleValidator.h"

DoubleValidator::DoubleValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
}

QValidator::State DoubleValidator::validate(QString &input, int &pos) const
{
    QString copy = input;
    const QString point = locale().decimalPoint();
    for (const QString &separator : m_separators)
        copy.replace(separator, point);
    return QDoubleValidator::validate(copy, pos);
}
