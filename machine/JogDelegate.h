#pragma once

#include <QObject>

// Tells which kind of jog a press of a jog button or key asks for. The jog
// controller asks it on every such press; the pendant's jogs by axis do not.
class JogDelegate : public QObject
{
    Q_OBJECT
public:
    enum JogType {
        ONE_MM = 0, // one step of 1 (mm or degree) at the stored feed
        FAST = 1,   // a continuous jog at the axis' maximum rate
        NORMAL = 2, // the stored step (continuous when it is 0) at the stored feed
    };
    Q_ENUM(JogType)

    using QObject::QObject;

    virtual JogType jogType() const { return NORMAL; }
};

// The delegate of the desktop: the keyboard modifiers held at the moment of
// the press decide. Control asks for one millimetre, else Alt for a fast jog.
class GUIJogDelegate : public JogDelegate
{
    Q_OBJECT
public:
    using JogDelegate::JogDelegate;

    JogType jogType() const override;
};
