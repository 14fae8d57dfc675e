/*
 * Picks the jog type from the modifier state Qt's latest events left.
 */
#include "machine/JogDelegate.h"

#include <QGuiApplication>

JogDelegate::JogType GUIJogDelegate::jogType() const
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // Bit test, so Ctrl+Alt also gives ONE_MM.
    if (modifiers & Qt::ControlModifier)
        return ONE_MM;
    if (modifiers & Qt::AltModifier)
        return FAST;
    return NORMAL;
}
