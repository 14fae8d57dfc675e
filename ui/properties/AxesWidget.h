#pragma once

#include "ui/properties/PageTypes.h"

#include <QList>
#include <QObject>
#include <QString>

class QBoxLayout;
class QCheckBox;
class QWidget;

// The per-axis rows of the controller properties dialog: check-box rows of
// one bit mask per setting, value tables of six consecutive keys and combo
// rows (AxesCoordTable.h). A row is built into a placeholder layout of the
// dialog's form and lives as long as the dialog, which calls:
// - showAxes on every show: the row shows the cells of the axes the board
//   has (CncInfo::axesCount) and adapts to the board's autosquared axes;
// - load with the controller's whole configuration after every change of it
//   (and with a difference where one is at hand): only keys the source holds
//   are read, the other cells stay as they are;
// - saveIfVisible in its OK and Apply batches.
//
// Bit n of a mask and key K + n of a block stand for axis n (X 0 .. C 5).
// "Hidden" is always explicit hiding: a row on a page the dialog is not
// showing is not hidden. A row built with a container (the widget of the
// layout it was built in) neither adapts nor saves while that container is
// hidden.
//
// The rows are not QObjects; their widgets belong to the form's widgets, only
// the group lists belong to the row.
class AxesWidget
{
public:
    explicit AxesWidget(QWidget *container = nullptr);
    virtual ~AxesWidget();

    AxesWidget(const AxesWidget &) = delete;
    AxesWidget &operator=(const AxesWidget &) = delete;

    // Shows group n exactly when n is below the board's axis count; nothing
    // while the row is hidden.
    virtual void showAxes(controller::CncDataProvider *provider);
    virtual void load(const controller::config::Config *source) = 0;
    virtual void save(controller::config::Config *target) = 0;

    // save unless the row's container is hidden.
    void saveIfVisible(controller::config::Config *target);
    bool isHidden() const;

    int groupCount() const { return m_groups.size(); }
    bool isGroupHidden(int group) const;
    void setGroupVisible(int group, bool visible);
    QWidget *container() const { return m_container; }

protected:
    // The widgets shown and hidden together, the first one deciding.
    void addGroup(const QList<QWidget *> &widgets) { m_groups << widgets; }
    static int axesCount(controller::CncDataProvider *provider);

    QWidget *m_container;
    QList<QList<QWidget *>> m_groups;
};

// A row made of child rows, which it owns. Loading reaches every child,
// saving only the children whose container is not hidden.
class CompositeAxesWidget : public AxesWidget
{
public:
    using AxesWidget::AxesWidget;
    ~CompositeAxesWidget() override;

    void showAxes(controller::CncDataProvider *provider) override;
    void load(const controller::config::Config *source) override;
    void save(controller::config::Config *target) override;

    const QList<AxesWidget *> &rows() const { return m_children; }

protected:
    void addChild(AxesWidget *child) { m_children << child; }

private:
    QList<AxesWidget *> m_children;
};

// One check box per axis ("X:" .. "C:", the text left of the box), the
// whole row one integer mask under its key. A load checks box n when bit n
// is set, hidden boxes included; a save writes the bits of shown boxes and 0
// for hidden ones, so a mask never names an axis the board lacks.
class BaseAxesCbsLine : public AxesWidget
{
public:
    // The cells go into the layout (its parent widget owns them); the first
    // one is indented. With containerFromLayout the layout's widget is the
    // row's container.
    BaseAxesCbsLine(QBoxLayout *layout, int indent, bool containerFromLayout, int key);

    void load(const controller::config::Config *source) override;
    void save(controller::config::Config *target) override;
    // Writes the mask under the row's key.
    virtual void store(controller::config::Config *target, int mask);

    // Checks box n exactly when bit n is set, for every box.
    void setMask(int mask);
    int key() const { return m_key; }
    const QList<QCheckBox *> &boxes() const { return m_boxes; }

protected:
    // A cell holding a spacer and the box; appended to the layout when
    // position is negative.
    QCheckBox *addBox(QBoxLayout *layout, int position, int spacing, const QString &text);

    QList<QCheckBox *> m_boxes;

private:
    int m_key;
};

template<int K>
class AxesCbsLine : public BaseAxesCbsLine
{
public:
    AxesCbsLine(QBoxLayout *layout, int indent, bool containerFromLayout = false)
        : BaseAxesCbsLine(layout, indent, containerFromLayout, K)
    {
    }
};

// The direction inversion of the step motors, STEP_DIRECTION_INVERT ($3).
// Its mask: bits 0 to 5 the axes X to C; bits 6 and 7 name no motor (their
// boxes are placeholders, hidden after the first showAxes and written as 0);
// bit 8 the second motor of X, bit 9 the second motor of Y. The box of a
// second motor shows only while the board autosquares that axis, and the
// axis's own box then reads "X1:" or "Y1:".
class InvertStepDirCbs : public AxesCbsLine<3>
{
public:
    static constexpr int secondMotorX = 8;
    static constexpr int secondMotorY = 9;

    InvertStepDirCbs(QBoxLayout *layout, int indent, bool containerFromLayout = false);
    void showAxes(controller::CncDataProvider *provider) override;
};

// The autosquared axes, AUTOSQUARING ($451): the box of a shown axis is
// enabled only when the board can autosquare that axis.
class AutosquaringCbs : public AxesCbsLine<451>
{
public:
    using AxesCbsLine<451>::AxesCbsLine;
    void showAxes(controller::CncDataProvider *provider) override;
};

// The homing order: one check-box row per pass, HOMING_FIRST_PASS ($44) to
// HOMING_SIXTH_PASS ($49), titled "First pass" .. "Sixth pass". A board shows
// as many passes as it has axes; a hidden pass keeps its key unwritten.
class HomingPasses : public QObject, public CompositeAxesWidget
{
    Q_OBJECT
public:
    explicit HomingPasses(QBoxLayout *layout, int indent = 60);

    // The titles, for tests and screenshots.
    QStringList titles() const { return m_titles; }

private:
    QStringList m_titles;
};
