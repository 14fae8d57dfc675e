/*
 * Edits a pin's function and inversion as single bits in mask words shared through pointers.
 * Setters report changes, with special results where a word is absent.
 */
#include "controller/IOSignal.h"

#include "controller/IOSignalList.h"

bool IOSignal::MaskBit::set(bool on)
{
    // An unchanged bit returns false too, so callers can tell real edits.
    if (!mask || isSet() == on)
        return false;
    if (on)
        *mask |= 1u << bit;
    else
        *mask &= ~(1u << bit);
    return true;
}

IOSignal::IOSignal(int index, const QStringList &labels, MaskBit portBit, MaskBit invertBit, MaskBit probeBit,
                   const QString &pinName, const QString &title, IOSignalList *parent)
    : QObject(parent)
    , m_index(index)
    , m_labels(labels)
    , m_portBit(portBit)
    , m_invertBit(invertBit)
    , m_probeBit(probeBit)
    , m_pinName(pinName)
    , m_title(title)
{
}

QString IOSignal::functionName() const
{
    // The probe input itself has no separate probe label: with its probe bit
    // set it is still shown by its own function.
    if (m_probeBit.isSet() && m_labels.size() > ProbeFunction)
        return m_labels.at(ProbeFunction);
    if (m_portBit.isSet())
        return m_labels.value(PortFunction);
    // value() gives an empty string when the list has no such label.
    return m_labels.value(DefaultFunction);
}

bool IOSignal::setInverted(bool inverted)
{
    if (!m_invertBit.mask)
        return inverted;
    return m_invertBit.set(inverted);
}

bool IOSignal::setFunction(int function)
{
    switch (function) {
    case DefaultFunction: {
        // Both bits are set before the results are combined; calling set() inside the || would
        // skip the second after a change.
        const bool port = m_portBit.set(false);
        const bool probe = m_probeBit.set(false);
        return port || probe;
    }
    case PortFunction: {
        const bool port = m_portBit.set(true);
        const bool probe = m_probeBit.set(false);
        // Without a port word this returns true even if nothing changed, so the caller treats the
        // row as changed.
        return port || probe || !m_portBit.mask;
    }
    case ProbeFunction: {
        const bool port = m_portBit.set(false);
        const bool probe = m_probeBit.set(true);
        return port || probe || !m_probeBit.mask;
    }
    default:
        return false;
    }
}
