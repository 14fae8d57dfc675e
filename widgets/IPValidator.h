#pragma once

#include <QRegularExpressionValidator>

// A dotted IPv4 address: four octets of 0 to 255, each with up to two leading
// zeros. Partial input is Intermediate, so an address can be typed in order.
class IPValidator : public QRegularExpressionValidator
{
    Q_OBJECT
public:
    explicit IPValidator(QObject *parent = nullptr);
};
