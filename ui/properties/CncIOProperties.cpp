/*
 * Runs the input and output signal tables of a properties page and, where the board has analog
 * channels, a table of their maximum voltages. After construction, attach creates the models and
 * hooks them to the configuration and the board state. Configuration changes then reload the
 * values, while a state change also renews the signal lists. Values travel back to a configuration
 * when save is called.
 */
#include "ui/properties/CncIOProperties.h"

#include "ui_cncioproperties.h"

#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "ui/properties/AnalogInputsModel.h"
#include "ui/properties/IOSignalsModel.h"
#include "ui/properties/PropertyFields.h"
#include "ui/properties/PropertyValues.h"

#include <QHeaderView>

using controller::config::Config;

CncIOProperties::CncIOProperties(QWidget *parent) : QWidget(parent), ui(new Ui::cncioproperties)
{
    ui->setupUi(this);
}

CncIOProperties::~CncIOProperties()
{
    delete ui;
}

// Meant to run once per page: another call would add a second pair of models to m_models and
// connect the signals again. Provider, info and config may each be null.
void CncIOProperties::attach(controller::CncDataProvider *provider)
{
    controller::CncInfo *info = provider ? provider->cncInfo() : nullptr;
    Config *config = provider ? provider->config() : nullptr;
    auto *inputs = new InputSignalsModel(info, this);
    auto *outputs = new OutputSignalsModel(info, this);
    m_models << inputs << outputs;
    setUpView(ui->inputSignalsTableView, inputs, {160, 180, 100, 150});
    setUpView(ui->outputSinglasTableView, outputs, {160, 180, 150});
    // Changes arrive as a difference, so a key may be absent from it; loadAnalog then keeps the
    // voltages shown.
    propfield::followChanges(config, this, [this](const Config *difference) {
        for (BaseIOSignalsModel *model : qAsConst(m_models))
            model->load(difference);
        loadAnalog(difference);
    });
    if (info) {
        // Both pointers are captured as they are now, so config has to live as long as info can
        // send this signal.
        connect(info, &controller::CncInfo::stateChanged, this, [this, info, config]() { refresh(info, config); });
    }
    refresh(info, config);
    // The channel count is read this one time; later state changes go through refresh and do not
    // rebuild the analog table.
    setUpAnalogInputs(info, config);
}

void CncIOProperties::setUpView(QTableView *view, BaseIOSignalsModel *model, const QList<int> &widths)
{
    // The model is set before the widths because the view has no columns without it. Width i
    // belongs to column i.
    view->setModel(model);
    // A view does not take ownership of its delegate, so the page is made the parent.
    view->setItemDelegate(new IOPropBitDelegate(this));
    for (int i = 0; i < widths.size(); ++i)
        view->setColumnWidth(i, widths.at(i));
    connect(view, &QAbstractItemView::clicked, view, [view](const QModelIndex &index) {
        // One click opens the editor. The flags are tested first because edit on a read-only cell
        // fails with a warning.
        if (index.model() && (index.model()->flags(index) & Qt::ItemIsEditable))
            view->edit(index);
    });
}

void CncIOProperties::refresh(const controller::CncInfo *info, const Config *config)
{
    for (BaseIOSignalsModel *model : qAsConst(m_models)) {
        model->ensureSignalList(info);
        model->updateSignals(info);
        model->load(config);
    }
    ui->inputSignalsTableView->setColumnHidden(InputSignalsModel::IC_TYPE, info && info->isExtensionBoard());
}

void CncIOProperties::setUpAnalogInputs(const controller::CncInfo *info, const Config *config)
{
    const int count = info ? info->adcChannelsCount() : 0;
    // Without channels the whole block is hidden and no model is created, which loadAnalog and
    // save test for.
    ui->analogInputsWidget->setVisible(count > 0);
    if (count <= 0)
        return;
    m_analogModel = new AnalogInputsModel(count, this);
    ui->tableView->setModel(m_analogModel);
    ui->tableView->setItemDelegateForColumn(1, new VoltageComboDelegate(ui->tableView));
    ui->tableView->resizeColumnsToContents();
    ui->tableView->setEditTriggers(ui->tableView->editTriggers() | QAbstractItemView::SelectedClicked);
    // This has to follow resizeColumnsToContents, which would overwrite the width.
    ui->tableView->setColumnWidth(1, 240);
    loadAnalog(config);
}

void CncIOProperties::loadAnalog(const Config *source)
{
    int mask = 0;
    // Mask 5 has bits 0 and 2 set, so AIN1 and AIN3 show 10 V.
    if (m_analogModel && propvalue::readInt(source, controller::config::ConfigKeys::MAX_ANALOG_VOLTAGE, &mask))
        m_analogModel->setMask(unsigned(mask));
}

void CncIOProperties::load(const Config *source)
{
    for (BaseIOSignalsModel *model : qAsConst(m_models))
        model->load(source);
    loadAnalog(source);
}

void CncIOProperties::save(Config *target)
{
    for (BaseIOSignalsModel *model : qAsConst(m_models))
        model->save(target);
    if (m_analogModel)
        m_analogModel->save(target);
}
