#pragma once

#include <QObject>

// Switches the advanced features on and off.
// Placeholder until the advanced mode is built.
class AdvancedMode : public QObject
{
    Q_OBJECT
public:
    explicit AdvancedMode(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("AdvancedMode")); }
};
