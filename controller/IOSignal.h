#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class IOSignalList;

// One pin of a board as the user interface shows it: its names, and which
// function it has and whether it is inverted. The function and the inversion
// are bits of the configuration masks that the owning list holds; a signal
// only refers to them, so that editing a signal changes the list's words and
// the configuration learns of it only when the list saves its masks.
//
// The index is the number under which controller::IOState files the reported
// pin, so a list's signals are matched with the active pins by index.
class IOSignal : public QObject
{
    Q_OBJECT
public:
    // The controller's inputs; 12 and 14 are not used.
    enum InputIndex {
        II_LIMITX = 1,
        II_LIMITY1 = 2,
        II_LIMITZ = 3,
        II_LIMITA = 4,
        II_LIMITB = 5,
        II_LIMITC = 6,
        II_RESET = 7,
        II_HOLD = 8,
        II_START = 9,
        II_DOOR = 10,
        II_PROBE = 11,
        II_LIMITY2 = 13,
        II_ESTOP = 15,
        II_I16 = 16,
    };
    Q_ENUM(InputIndex)

    // The controller's standard outputs; extra outputs continue from 5.
    enum OutputIndex {
        OI_SPINDLE_ON = 1,
        OI_SPINDLE_REV = 2,
        OI_MIST = 3,
        OI_FLOOD = 4,
    };
    Q_ENUM(OutputIndex)

    // One bit of a mask word held by the list; a reference without a word
    // reads as false and cannot be set.
    struct MaskBit
    {
        quint32 *mask = nullptr;
        int bit = 0;

        bool isSet() const { return mask && ((*mask >> bit) & 1u); }
        // Whether the bit changed; nothing changes without a word.
        bool set(bool on);
    };

    // Label positions: 0 the default function, 1 the plain numbered port, 2 the probe input.
    enum Function { DefaultFunction = 0, PortFunction = 1, ProbeFunction = 2 };

    IOSignal(int index, const QStringList &labels, MaskBit portBit, MaskBit invertBit, MaskBit probeBit,
             const QString &pinName, const QString &title, IOSignalList *parent);

    int index() const { return m_index; }
    QString indexText() const { return QString::number(m_index); }
    const QStringList &labels() const { return m_labels; }
    // "XLIM", "SPEN", "OUT7"; empty on the extension board.
    const QString &pinName() const { return m_pinName; }
    const QString &title() const { return m_title; }

    // The label of the current function: the probe label when the probe bit
    // is set, else the port label when the port bit is set, else the default.
    QString functionName() const;
    bool isPortOverride() const { return m_portBit.isSet(); }
    bool isInverted() const { return m_invertBit.isSet(); }
    bool isProbe() const { return m_probeBit.isSet(); }

    // Without an inversion word: returns the requested value and changes
    // nothing. Otherwise whether the bit changed.
    bool setInverted(bool inverted);
    // Chooses the function by label position; returns whether the caller
    // should treat the row as changed (see the implementation for the rules
    // on signals without a port or probe word). Any other value changes nothing.
    bool setFunction(int function);

private:
    int m_index;
    QStringList m_labels;
    MaskBit m_portBit;
    MaskBit m_invertBit;
    MaskBit m_probeBit;
    QString m_pinName;
    QString m_title;
};
