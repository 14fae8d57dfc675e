#pragma once

#include "core/UserInterface.h"

#include <QObject>

// The widgets implementation of the user-interface abstraction.
// Placeholder until the dialogs for non-UI code are built.
class WidgetsInterface : public QObject, public AUserInterface
{
    Q_OBJECT
public:
    explicit WidgetsInterface(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("WidgetsInterface")); }
};
