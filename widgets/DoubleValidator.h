#pragma once

#include <QDoubleValidator>
#include <QStringList>

// A number field that takes "." and "," alike as the decimal separator, so an
// operator on any keyboard layout can type it. The text keeps the character
// typed: whoever converts it to a number has to accept both.
class DoubleValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    DoubleValidator(double bottom, double top, int decimals, QObject *parent = nullptr);

    // Judges the text with every separator read as the locale's decimal point;
    // changes neither the text nor the cursor.
    State validate(QString &input, int &pos) const override;

private:
    QStringList m_separators{QStringLiteral("."), QStringLiteral(",")};
};
