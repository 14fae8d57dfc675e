#pragma once

#include "ui/properties/PageTypes.h"

#include <QList>
#include <QWidget>

class AnalogInputsModel;
class BaseIOSignalsModel;
class QTableView;

namespace Ui {
class cncioproperties;
}

// The I/O signals page: the board's digital inputs and outputs, each with
// its function and contact type, and the 5 V or 10 V range of each analog
// input. The tables fill once the board is identified and are rebuilt on
// every change of the board information; a single click on an editable cell
// opens its drop-down list.
//
// The analog table is loaded with the page (on Cancel and after a read) and
// from every difference holding $380, like the digital tables, so that a
// choice that was thrown away never reaches the board with a later OK.
class CncIOProperties : public QWidget
{
    Q_OBJECT
public:
    explicit CncIOProperties(QWidget *parent = nullptr);
    ~CncIOProperties() override;

    void attach(controller::CncDataProvider *provider);
    void load(const controller::config::Config *source);
    void save(controller::config::Config *target);

    const QList<BaseIOSignalsModel *> &models() const { return m_models; }
    AnalogInputsModel *analogModel() const { return m_analogModel; }
    Ui::cncioproperties *form() const { return ui; }

private:
    void refresh(const controller::CncInfo *info, const controller::config::Config *config);
    void setUpView(QTableView *view, BaseIOSignalsModel *model, const QList<int> &widths);
    void setUpAnalogInputs(const controller::CncInfo *info, const controller::config::Config *config);
    void loadAnalog(const controller::config::Config *source);

    Ui::cncioproperties *ui;
    QList<BaseIOSignalsModel *> m_models;
    AnalogInputsModel *m_analogModel = nullptr;
};
