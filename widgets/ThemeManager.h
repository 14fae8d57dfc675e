#pragma once

#include <QObject>

// Lists the themes and applies the current one.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class ThemeManager : public QObject
{
    Q_OBJECT
public:
    explicit ThemeManager(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("ThemeManager")); }
};
