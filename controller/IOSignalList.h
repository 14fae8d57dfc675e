#pragma once

#include "controller/CncInfo.h"
#include "controller/IOSignal.h"

#include <QList>
#include <QMap>
#include <QObject>

namespace controller {
namespace config {
class Config;
}
} // namespace controller

// The input or output pins of one board for the user interface: the I/O page
// of the controller properties, the pin status tabs, the port choices of the
// spindle, plasma and tool changer settings.
//
// Users create a list for the board's device type (createInputSignalList,
// createOutputSignalList) and replace it when the type changes. Then:
// availableSignals with the board information picks the pins the board has;
// for outputs addExtraSignals appends the numbered extra outputs; loadMasks
// reads the function and inversion masks from a configuration. Editing a
// signal changes only this list's mask words; saveMasks writes them back as
// configuration values, which the controller then sends to the board.
//
// The signals are children of the list; the lists only hold pointers.
// GUI thread only.
class IOSignalList : public QObject
{
    Q_OBJECT
public:
    using SignalList = QList<IOSignal *>;

    int count() const { return m_currentSignals.size(); }
    // The position must be below count().
    IOSignal *signalAt(int position) const { return m_currentSignals.at(position); }
    SignalList signalList() const { return m_currentSignals; }
    SignalList allSignals() const { return m_builtSignals; }
    // The current signals configured as plain numbered ports, in order.
    SignalList flaggedSignals() const;
    // 0 for the empty kinds, 1 for the controller's, 2 for the extension board's.
    int deviceType() const { return m_deviceType; }

    // Rebuilds the current signals from the built ones the board has. Without
    // board information, or before the board is identified, the controller
    // lists are empty.
    void availableSignals(const controller::CncInfo *info);

    // Reads the kind's mask words; a key the configuration lacks leaves its
    // word as it was, a value that is not a number loads as 0.
    virtual void loadMasks(const controller::config::Config &config);
    // Writes the kind's mask words as decimal values through the
    // configuration's setter: outside a change scope each changed key is its
    // own change, inside the caller's scope they join its batch.
    virtual void saveMasks(controller::config::Config &config);
    virtual void addExtraSignals(const controller::CncInfo *info);
    // Whether the built signal at that position exists on the board.
    virtual bool isAvailable(int position, const controller::CncInfo *info) const;

protected:
    IOSignalList(controller::CncInfoState::DeviceType type, QObject *parent);

    // A mask word of the kind, loaded from and saved to the configuration key.
    struct Mask
    {
        int key;
        quint32 *word;
    };
    void setMasks(const QList<Mask> &masks) { m_masks = masks; }

    IOSignal::MaskBit bitOf(quint32 &word, int bit) { return IOSignal::MaskBit{&word, bit}; }
    IOSignal::MaskBit fixedBit() { return bitOf(m_fixedWord, 0); }
    IOSignal::MaskBit zeroBit() { return bitOf(m_zeroWord, 0); }
    static IOSignal::MaskBit noBit() { return IOSignal::MaskBit{}; }

    // The sixteen numbered pins of the extension board ("I1"/"IN1" or "O1"/"OUT1").
    void buildBoardSignals(quint32 &invertMask, const QString &label, const QString &title);
    // Whether the information belongs to an identified controller board.
    static bool isIdentified(const controller::CncInfo *info);

    SignalList m_builtSignals;
    SignalList m_currentSignals;

private:
    // Words for a function that is always (1) or never (0) chosen. Choosing
    // the default function of a signal that refers to the fixed word clears
    // it for every signal of the list; it is never saved.
    quint32 m_fixedWord = 1;
    quint32 m_zeroWord = 0;
    int m_deviceType;
    QList<Mask> m_masks;
};

class InputSignalList : public IOSignalList
{
    Q_OBJECT
protected:
    using IOSignalList::IOSignalList;
};

class OutputSignalList : public IOSignalList
{
    Q_OBJECT
protected:
    using IOSignalList::IOSignalList;
};

// No board known: no signals.
class EmptyInputSignalList : public InputSignalList
{
    Q_OBJECT
public:
    explicit EmptyInputSignalList(QObject *parent = nullptr);
    bool isAvailable(int, const controller::CncInfo *) const override { return true; }
};

// The controller's inputs: limits, control inputs, probe, emergency stop and
// input 16, by board model and axis count.
class ControllerInputSignalList : public InputSignalList
{
    Q_OBJECT
public:
    explicit ControllerInputSignalList(QObject *parent = nullptr);
    bool isAvailable(int position, const controller::CncInfo *info) const override;

private:
    quint32 m_portMask = 0;          // $374
    quint32 m_limitInvertMask = 0;   // $5
    quint32 m_probeInvertMask = 0;   // $6
    quint32 m_probeMask = 0;         // $19
    quint32 m_controlInvertMask = 0; // $14
};

// The extension board's sixteen inputs.
class ExtBoardInputSignalList : public InputSignalList
{
    Q_OBJECT
public:
    explicit ExtBoardInputSignalList(QObject *parent = nullptr);
    bool isAvailable(int position, const controller::CncInfo *info) const override;

private:
    quint32 m_invertMask = 0; // $370
};

// No board known: no signals.
class EmptyOutputSignalList : public OutputSignalList
{
    Q_OBJECT
public:
    explicit EmptyOutputSignalList(QObject *parent = nullptr);
    void addExtraSignals(const controller::CncInfo *) override {}
    bool isAvailable(int, const controller::CncInfo *) const override { return true; }
};

// The controller's spindle and coolant outputs the board reports, and its
// numbered extra outputs.
class ControllerOutputSignalList : public OutputSignalList
{
    Q_OBJECT
public:
    explicit ControllerOutputSignalList(QObject *parent = nullptr);
    // Appends the outputs 5 up to the board's output count. They are numbered
    // as the board numbers its pins (and as the status reports them, "O5"),
    // whichever standard outputs the board has, so an extra output never
    // shares an inversion bit with a standard one. Repeated calls reuse the
    // signals made before.
    void addExtraSignals(const controller::CncInfo *info) override;
    bool isAvailable(int position, const controller::CncInfo *info) const override;

private:
    quint32 m_portMask = 0;   // $375
    quint32 m_invertMask = 0; // $372
    QMap<int, IOSignal *> m_extraSignals;
};

// The extension board's sixteen outputs.
class ExtBoardOutputSignalList : public OutputSignalList
{
    Q_OBJECT
public:
    explicit ExtBoardOutputSignalList(QObject *parent = nullptr);
    void addExtraSignals(const controller::CncInfo *) override {}
    bool isAvailable(int position, const controller::CncInfo *info) const override;

private:
    quint32 m_invertMask = 0; // $372
};

// The list of the device type (controller::CncInfoState::DeviceType): the
// controller's for 1, the extension board's for 2, an empty one otherwise.
IOSignalList *createInputSignalList(int deviceType, QObject *parent);
IOSignalList *createOutputSignalList(int deviceType, QObject *parent);
