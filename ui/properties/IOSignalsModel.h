#pragma once

#include "widgets/ComboCellDelegate.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QList>
#include <QMap>
#include <QStringList>

class IOSignal;
class IOSignalList;

namespace controller {
class CncInfo;
namespace config {
class Config;
}
} // namespace controller

// A table of the board's digital inputs or outputs for the I/O signals page:
// one row per pin the board has, with its port, its function and its
// contact type. Every choice is one bit of a configuration mask, held by the
// signal list (IOSignalList) until save writes the masks into the dialog's
// working copy.
//
// The function shown is the label of the pin's function index: 2 when its
// probe bit is set, else its port bit (0 or 1); a pin without such a label
// shows an empty text (the probe input with its probe bit set). A cell is
// editable when it offers more than one usable label; every contact cell is.
class BaseIOSignalsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The list reads the masks the configuration holds; the function and
    // contact columns are reported changed.
    virtual void load(const controller::config::Config *config);
    // Rebuilds the rows for the board.
    virtual void updateSignals(const controller::CncInfo *info) = 0;
    // Writes every mask of the list.
    virtual void save(controller::config::Config *config);
    // A new list when the board's device type changed (no model reset).
    virtual void ensureSignalList(const controller::CncInfo *info);
    virtual QVariant signalData(const QModelIndex &index, int role) const;

    int functionColumn() const { return m_choiceColumns.at(0); }
    int contactColumn() const { return m_choiceColumns.at(1); }
    IOSignalList *signalList() const { return m_signalList; }

protected:
    BaseIOSignalsModel(const QStringList &headers, const QList<int> &choiceColumns, const QStringList &contactTexts,
                       QObject *parent);
    virtual IOSignalList *createList(int deviceType) = 0;

    // The mask words as the list holds them now, by key.
    QMap<int, int> currentMasks() const;

    IOSignalList *m_signalList = nullptr;
    // The words of the keys last loaded, by key.
    QMap<int, int> m_loaded;
    QStringList m_headers;
    QList<int> m_choiceColumns;
    QStringList m_contactTexts;
};

class InputSignalsModel : public BaseIOSignalsModel
{
    Q_OBJECT
public:
    enum InputCol { IC_PORT = 0, IC_FUNC = 1, IC_TYPE = 2, IC_CONTACT = 3 };
    Q_ENUM(InputCol)

    InputSignalsModel(const controller::CncInfo *info, QObject *parent);
    void updateSignals(const controller::CncInfo *info) override;
    QVariant signalData(const QModelIndex &index, int role) const override;

protected:
    IOSignalList *createList(int deviceType) override;
};

class OutputSignalsModel : public BaseIOSignalsModel
{
    Q_OBJECT
public:
    enum OutputCol { OC_PORT = 0, OC_FUNC = 1, OC_CONTACT = 2 };
    Q_ENUM(OutputCol)

    OutputSignalsModel(const controller::CncInfo *info, QObject *parent);
    void updateSignals(const controller::CncInfo *info) override;

protected:
    IOSignalList *createList(int deviceType) override;
};

// Edits a function or contact cell with a drop-down list of its choices;
// editable cells are painted as closed combo boxes. Choosing an entry
// commits it at once.
class IOPropBitDelegate : public ComboCellDelegate
{
    Q_OBJECT
public:
    explicit IOPropBitDelegate(QObject *parent = nullptr);

protected:
    bool looksLikeCombo(const QModelIndex &index) const override;
    void fillEditor(QComboBox *combo, const QModelIndex &index) const override;
};
