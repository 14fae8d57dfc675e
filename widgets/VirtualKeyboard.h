#pragma once

#include <QObject>

namespace software_keyboard {

// The on-screen keyboard.
// Placeholder until its subsystem is built: exists so the start-up order holds.
class VirtualKeyboard : public QObject
{
    Q_OBJECT
public:
    explicit VirtualKeyboard(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("VirtualKeyboard")); }
};

} // namespace software_keyboard
