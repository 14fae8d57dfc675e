#pragma once

#include "core/Vector.h"

#include <QDialog>
#include <QStyledItemDelegate>
#include <QWidget>

class AtcParamsProvider;
class QDoubleSpinBox;
class QLabel;

namespace controller {
class CncDataProvider;
}

namespace Ui {
class DialogToolChangePosition;
class WidgetToolChangePosition;
}

// The editors of a holder's position (X, Y, Z in machine millimetres and
// the carousel's rotary coordinate, as a Vector4D). A linear magazine shows
// X, Y and Z, a carousel only the rotary field, labelled with its axis. The
// basket type, the rotary axis and the travel limits are asked afresh at
// every set-up; a travel the configuration lacks keeps the field's range.

// The position cell's editor: a small modal dialog. Cancel puts back what
// the fields showed when it opened (the view commits on every close).
class DialogToolChangePosition : public QDialog
{
    Q_OBJECT
public:
    DialogToolChangePosition(controller::CncDataProvider *provider, AtcParamsProvider *atcParams,
                             QWidget *parent = nullptr);
    ~DialogToolChangePosition() override;

    void updateRanges();
    void updateAxisVisible();
    // The shown fields into the value; the mask (zeroed first) marks them.
    void getPosition(Vector4D *value, Vector4D *mask = nullptr) const;
    // The fields whose mask component is present take the value's.
    void setPosition(const Vector4D &value, const Vector4D &mask);

    Ui::DialogToolChangePosition *form() const { return m_ui; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::DialogToolChangePosition *m_ui;
    controller::CncDataProvider *m_provider;
    AtcParamsProvider *m_atcParams;
    Vector4D m_savedPosition;
};

// The common position of the holders page, written into every holder at
// once; it can take the controller's current machine position.
class WidgetToolChangePosition : public QWidget
{
    Q_OBJECT
public:
    WidgetToolChangePosition(controller::CncDataProvider *provider, AtcParamsProvider *atcParams,
                             QWidget *parent = nullptr);
    ~WidgetToolChangePosition() override;

    void updateRanges();
    // The fields whose check box is checked take the machine position; the
    // rotary field of a carousel takes its axis' component.
    void takeCurrentPosition();
    // All four fields, mask (1, 1, 1, 1).
    void getPosition(Vector4D *value, Vector4D *mask) const;
    // Every field and check box; the panel itself stays enabled.
    void setInputsEnabled(bool enabled);

    Ui::WidgetToolChangePosition *form() const { return m_ui; }

public slots:
    void updateAxisVisible();

private:
    Ui::WidgetToolChangePosition *m_ui;
    controller::CncDataProvider *m_provider;
    AtcParamsProvider *m_atcParams;
};

// The delegate of the holders table's position column: the position as
// text, edited in a DialogToolChangePosition. Components the dialog does not
// show keep the model's values.
class ToolChangePositionDialogDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ToolChangePositionDialogDelegate(QObject *parent, controller::CncDataProvider *provider,
                                     AtcParamsProvider *atcParams);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // "10; 20.5; -3" for a linear magazine, "90" for a carousel.
    QString positionText(const Vector4D &position) const;

private:
    controller::CncDataProvider *m_provider;
    AtcParamsProvider *m_atcParams;
};
