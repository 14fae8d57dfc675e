#pragma once

#include <QObject>

// A key source: one hot-key action (or any other control held down by the
// operator) as a pair of signals. The hot-key actions drive one each; the jog
// controller follows the press and the release of its jog keys through it.
class IKeyPress : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void pressed();
    void released();
};
