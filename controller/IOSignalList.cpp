/*
 * Builds one signal for every pin a board kind can have, then narrows that set to the pins the
 * connected board has. Signals refer to bits of mask words held as members of their list, so
 * loading, editing and saving all work on the same words. Availability is decided by position in
 * m_builtSignals, so the build order in a constructor and the tests in its isAvailable must stay
 * in step. The extra outputs are made on demand and appended after that selection.
 */
#include "controller/IOSignalList.h"

#include "controller/config/Config.h"

#include <QMetaEnum>

#include <initializer_list>

using controller::CncInfo;
using controller::config::Config;
using controller::config::ConfigKeys;
namespace DeviceId = controller::CncInfoState;
using DeviceType = controller::CncInfoState::DeviceType;

IOSignalList::IOSignalList(DeviceType type, QObject *parent)
    : QObject(parent)
    , m_deviceType(int(type))
{
}

IOSignalList::SignalList IOSignalList::flaggedSignals() const
{
    SignalList flagged;
    for (IOSignal *signal : m_currentSignals) {
        if (signal->isPortOverride())
            flagged.append(signal);
    }
    return flagged;
}

void IOSignalList::availableSignals(const CncInfo *info)
{
    // Empties only the selection: the built signals stay alive as children. Extra outputs drop out
    // as well, so addExtraSignals has to follow each call.
    m_currentSignals.clear();
    for (int p = 0; p < m_builtSignals.size(); ++p) {
        if (isAvailable(p, info))
            m_currentSignals.append(m_builtSignals.at(p));
    }
}

void IOSignalList::loadMasks(const Config &config)
{
    for (const Mask &mask : qAsConst(m_masks)) {
        // A present key replaces the whole word, so unsaved edits to it are lost.
        if (config.contains(mask.key))
            *mask.word = quint32(controller::config::toInt(config.value(mask.key)));
    }
}

void IOSignalList::saveMasks(Config &config)
{
    // Whole words are written, including the bits of pins the board lacks. Load first, or the
    // initial zeros are saved over the configured values.
    for (const Mask &mask : qAsConst(m_masks))
        config.setValue(mask.key, int(*mask.word));
}

void IOSignalList::addExtraSignals(const CncInfo *)
{
}

bool IOSignalList::isAvailable(int, const CncInfo *) const
{
    return true;
}

// The signals keep the address of invertMask, so it must be a member that lives as long as the
// list, not a local. Pin 1 uses bit 0 and pin 16 uses bit 15.
void IOSignalList::buildBoardSignals(quint32 &invertMask, const QString &label, const QString &title)
{
    // The extension board's pins have no functions of their own: always
    // plain ports, never probes.
    for (int i = 1; i <= 16; ++i) {
        m_builtSignals << new IOSignal(i, {QString(), label + QString::number(i)}, fixedBit(), bitOf(invertMask, i - 1),
                                       zeroBit(), QString(), title + QString::number(i), this);
    }
}

bool IOSignalList::isIdentified(const CncInfo *info)
{
    return info && info->deviceId() != DeviceId::NOT_INITIALIZED;
}

// Builds no signals and registers no masks, so loading and saving do nothing.
EmptyInputSignalList::EmptyInputSignalList(QObject *parent)
    : InputSignalList(DeviceType::NOT_INITIALIZED, parent)
{
}

ControllerInputSignalList::ControllerInputSignalList(QObject *parent)
    : InputSignalList(DeviceType::CONTROLLER, parent)
{
    setMasks({{ConfigKeys::IOPORT_INPUTS_OVERRIDE, &m_portMask},
              {ConfigKeys::INVERT_LIMIT_PINS, &m_limitInvertMask},
              {ConfigKeys::INVERT_PROBE_PIN, &m_probeInvertMask},
              {ConfigKeys::CONTROL_SIGNALS_INVERT, &m_controlInvertMask},
              {ConfigKeys::PROBE_PINS_OVERRIDE, &m_probeMask}});

    struct Row
    {
        const char *pin;
        const char *label;
        quint32 *invertWord;
        int invertBit;
    };
    // In the order of IOSignal::InputIndex; the port and probe bits are the
    // index minus one, except for input 16, which is always a port and has
    // probe bit 15.
    const Row rows[] = {
        {"XLIM", "LimitX", &m_limitInvertMask, 0},    {"Y1LIM", "LimitY1", &m_limitInvertMask, 1},
        {"ZLIM", "LimitZ", &m_limitInvertMask, 2},    {"ALIM", "LimitA", &m_limitInvertMask, 3},
        {"BLIM", "LimitB", &m_limitInvertMask, 4},    {"CLIM", "LimitC", &m_limitInvertMask, 5},
        {"RST", "Reset", &m_controlInvertMask, 0},    {"HOLD", "Hold", &m_controlInvertMask, 1},
        {"STRT", "Start", &m_controlInvertMask, 2},   {"DOOR", "Door", &m_controlInvertMask, 3},
        {"PRB", "Probe", &m_probeInvertMask, 0},
        // Both Y limits share the inversion bit of Y.
        {"Y2LIM", "LimitY2", &m_limitInvertMask, 1},
        {"ESTP", "EStop", &m_controlInvertMask, 4},   {"IN16", "", &m_controlInvertMask, 15},
    };
    const QMetaEnum indexes = QMetaEnum::fromType<IOSignal::InputIndex>();
    // The enum's key count bounds this loop, not the table: a new InputIndex key needs a row at
    // the same place in rows.
    for (int p = 0; p < indexes.keyCount(); ++p) {
        const Row &row = rows[p];
        // Position and index part ways where the numbering has gaps: Y2LIM is at position 11 but
        // has index 13, hence port and probe bit 12.
        const int index = indexes.value(p);
        QStringList labels{QString::fromLatin1(row.label), QStringLiteral("I%1").arg(index)};
        // The probe input already has Probe as its own function, so it gets no second label of
        // that name.
        if (index != IOSignal::II_PROBE)
            labels << QStringLiteral("Probe");
        const bool input16 = index == IOSignal::II_I16;
        // Input 16 has no bit in m_portMask; its port function hangs on the fixed word, which
        // starts as 1.
        const IOSignal::MaskBit port = input16 ? fixedBit() : bitOf(m_portMask, index - 1);
        const IOSignal::MaskBit probe = bitOf(m_probeMask, input16 ? 15 : index - 1);
        // The inversion bit comes from the row, not from the index: RST is bit 0 of the control
        // word although its port bit is 6.
        m_builtSignals << new IOSignal(index, labels, port, bitOf(*row.invertWord, row.invertBit), probe,
                                       QString::fromLatin1(row.pin), tr("Input") + QString::number(index), this);
    }
}

bool ControllerInputSignalList::isAvailable(int position, const CncInfo *info) const
{
    // An unidentified board has no usable model or axis count, so every position is refused and
    // the list stays empty.
    if (!isIdentified(info) || position < 0 || position >= m_builtSignals.size())
        return false;
    const int model = info->deviceId();
    const auto modelIn = [model](std::initializer_list<int> models) {
        for (int m : models) {
            if (m == model)
                return true;
        }
        return false;
    };
    // Maps the position back to its index the same way the constructor did.
    switch (QMetaEnum::fromType<IOSignal::InputIndex>().value(position)) {
    case IOSignal::II_LIMITA:
        // With four axes LimitA exists, while LimitB and LimitC need a fifth and a sixth.
        return info->axesCount() > 3;
    case IOSignal::II_LIMITB:
        return info->axesCount() > 4;
    case IOSignal::II_LIMITC:
        return info->axesCount() > 5;
    case IOSignal::II_RESET:
    case IOSignal::II_HOLD:
    case IOSignal::II_START:
        return !modelIn({DeviceId::LUNE_3A, DeviceId::LUNE_3J});
    case IOSignal::II_DOOR:
        return !modelIn({DeviceId::KORA_3A, DeviceId::KORA_3B, DeviceId::LUNE_3A, DeviceId::LUNE_3J});
    case IOSignal::II_LIMITY2:
        return !modelIn({DeviceId::KORA_3A, DeviceId::SERA_3A, DeviceId::LUNE_3A, DeviceId::LUNE_3J});
    case IOSignal::II_ESTOP:
        return info->hasEstop();
    case IOSignal::II_I16:
        return info->hasInput(QStringLiteral("I16"));
    // The X, Y1 and Z limits and the probe exist on every identified board.
    default:
        return true;
    }
}

ExtBoardInputSignalList::ExtBoardInputSignalList(QObject *parent)
    : InputSignalList(DeviceType::EXTENSION_BOARD, parent)
{
    setMasks({{ConfigKeys::IOPORT_INVERT_IN, &m_invertMask}});
    buildBoardSignals(m_invertMask, QStringLiteral("I"), QStringLiteral("IN"));
}

bool ExtBoardInputSignalList::isAvailable(int position, const CncInfo *info) const
{
    // A count of 8 gives I1 to I8. A count above 16 adds nothing, because availableSignals walks
    // only the sixteen built signals.
    return info && position < info->extBoardInputsCount();
}

EmptyOutputSignalList::EmptyOutputSignalList(QObject *parent)
    : OutputSignalList(DeviceType::NOT_INITIALIZED, parent)
{
}

ControllerOutputSignalList::ControllerOutputSignalList(QObject *parent)
    : OutputSignalList(DeviceType::CONTROLLER, parent)
{
    setMasks({{ConfigKeys::IOPORT_INVERT_OUT, &m_invertMask}, {ConfigKeys::IOPORT_OUTPUTS_OVERRIDE, &m_portMask}});
    // The row order is fixed by the board: a row's position is its bit in the port mask, the
    // inversion mask and outputFeatures().
    const char *const rows[][2] = {
        {"SPEN", "Spindle On"},
        {"SPD", "Spindle Rev"},
        {"MIST", "Mist"},
        {"FLD", "Flood"},
    };
    for (int p = 0; p < 4; ++p) {
        const int index = p + 1;
        m_builtSignals << new IOSignal(index, {QString::fromLatin1(rows[p][1]), QStringLiteral("O%1").arg(index)},
                                       bitOf(m_portMask, p), bitOf(m_invertMask, p), noBit(),
                                       QString::fromLatin1(rows[p][0]), tr("Output") + QString::number(index), this);
    }
}

void ControllerOutputSignalList::addExtraSignals(const CncInfo *info)
{
    if (!isIdentified(info))
        return;
    // The count includes the four standard outputs: 8 adds O5 to O8, and 4 or less adds nothing.
    for (int index = IOSignal::OI_FLOOD + 1; index <= info->digitalOutputsCount(); ++index) {
        // A reference into the map: the first access inserts a null entry, and the assignment
        // below stores the new signal there for later calls.
        IOSignal *&extra = m_extraSignals[index];
        if (!extra) {
            extra = new IOSignal(index, {QStringLiteral("O%1").arg(index)}, noBit(), bitOf(m_invertMask, index - 1),
                                 noBit(), QStringLiteral("OUT%1").arg(index), tr("Output") + QString::number(index),
                                 this);
        }
        // Appends without looking for duplicates, so a second call without availableSignals in
        // between would list the outputs twice.
        m_currentSignals.append(extra);
    }
}

bool ControllerOutputSignalList::isAvailable(int position, const CncInfo *info) const
{
    if (!isIdentified(info) || position < 0 || position >= m_builtSignals.size())
        return false;
    // Features of 9 (binary 1001) give positions 0 and 3, Spindle On and Flood.
    return (info->outputFeatures() >> position) & 1;
}

ExtBoardOutputSignalList::ExtBoardOutputSignalList(QObject *parent)
    : OutputSignalList(DeviceType::EXTENSION_BOARD, parent)
{
    setMasks({{ConfigKeys::IOPORT_INVERT_OUT, &m_invertMask}});
    buildBoardSignals(m_invertMask, QStringLiteral("O"), QStringLiteral("OUT"));
}

bool ExtBoardOutputSignalList::isAvailable(int position, const CncInfo *info) const
{
    return info && position < info->extBoardOutputsCount();
}

IOSignalList *createInputSignalList(int deviceType, QObject *parent)
{
    // Any other number falls to the default, so callers get a list, never null.
    switch (DeviceType(deviceType)) {
    case DeviceType::CONTROLLER:
        return new ControllerInputSignalList(parent);
    case DeviceType::EXTENSION_BOARD:
        return new ExtBoardInputSignalList(parent);
    default:
        return new EmptyInputSignalList(parent);
    }
}

IOSignalList *createOutputSignalList(int deviceType, QObject *parent)
{
    switch (DeviceType(deviceType)) {
    case DeviceType::CONTROLLER:
        return new ControllerOutputSignalList(parent);
    case DeviceType::EXTENSION_BOARD:
        return new ExtBoardOutputSignalList(parent);
    default:
        return new EmptyOutputSignalList(parent);
    }
}
