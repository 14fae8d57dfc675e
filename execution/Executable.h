#pragma once

#include <QObject>

// A unit of work that the executors run.
// Placeholder until the executable framework is built.
class Executable : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
};
