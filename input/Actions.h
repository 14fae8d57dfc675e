#pragma once

#include <QObject>

namespace hotkey {

// The registry of hot-key groups and actions.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class Actions : public QObject
{
    Q_OBJECT
public:
    explicit Actions(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("Actions")); }
};

} // namespace hotkey
