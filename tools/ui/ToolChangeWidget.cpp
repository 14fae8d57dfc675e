/*
 * Keeps one parameter record in step with the type list and two sub-pages. reload() reads the
 * controller's stored record into the widgets; apply() collects them back, stores the record and
 * then tells listeners. The type last stored is kept beside the record to tell whether it has
 * changed.
 */
#include "tools/ui/ToolChangeWidget.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "tools/ui/ToolChangeAutoWidget.h"
#include "tools/ui/ToolChangeCommonWidget.h"
#include "ui_ToolChangeWidget.h"
#include "widgets/UserInteractionBlocker.h"

#include <QComboBox>
#include <QSignalBlocker>

ToolChangeWidget::ToolChangeWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::ToolChangeWidget)
{
    m_ui->setupUi(this);
    m_auto = new ToolChangeAutoWidget(this);
    m_common = new ToolChangeCommonWidget(this);
    m_ui->autoWidgetLayout->addWidget(m_auto);
    m_ui->commonWidgetLayout->addWidget(m_common);

    connect(m_ui->applyButton, &QPushButton::clicked, this, &ToolChangeWidget::onApplyButtonClicked);
    connect(m_ui->toolChangeTypeComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ToolChangeWidget::onToolChangeTypeChanged);
    reload();
    blockWheelOnInputs(this);
}

void ToolChangeWidget::reload()
{
    controller::CncInfo *info = appCncInfo();
    const int controllerId = info ? info->controllerId() : 0;
    QComboBox *types = m_ui->toolChangeTypeComboBox;
    {
        // Clearing and filling would otherwise emit index changes and switch the pages for a list
        // still being built.
        const QSignalBlocker blocker(types);
        types->clear();
        types->addItem(tr("Disable"), 0);
        if (info && info->hasAtc())
            types->addItem(tr("Automatic"), 1);
        types->addItem(tr("Manual"), 2);
    }
    const QList<ToolChangeParams> stored = ToolChangeParamsSettings().loadParams(controllerId);
    m_params = stored.isEmpty() ? ToolChangeParams() : stored.first();
    // A record with controller id 0 is bound to the connected controller; without controller
    // information the id stays 0.
    if (m_params.controllerId() == 0)
        m_params.setControllerId(controllerId);
    m_storedType = m_params.tcType();
    {
        const QSignalBlocker blocker(types);
        types->setCurrentIndex(indexOfToolChangeType(m_params.tcType()));
    }
    // Called by hand, because the blocked signals have left the pages' visibility untouched.
    onToolChangeTypeChanged(types->currentIndex());
    m_common->loadParams(m_params);
    m_auto->loadParams(m_params);
}

ToolChangeWidget::~ToolChangeWidget()
{
    delete m_ui;
}

void ToolChangeWidget::setAtcDialog(IAtcDialog *dialog)
{
    m_atcDialog = dialog;
    m_auto->setAtcDialog(dialog);
}

int ToolChangeWidget::toolChangeType() const
{
    return m_ui->toolChangeTypeComboBox->currentData().toInt();
}

int ToolChangeWidget::indexOfToolChangeType(int type) const
{
    // Looked up by type, since positions shift: without Automatic, Manual is at index 1, not 2. A
    // stored type 1 then falls back to Disable, and apply() stores 0 unless the user picks
    // another.
    const int index = m_ui->toolChangeTypeComboBox->findData(type);
    return index < 0 ? 0 : index;
}

void ToolChangeWidget::onToolChangeTypeChanged(int index)
{
    const int type = m_ui->toolChangeTypeComboBox->itemData(index).toInt();
    m_auto->setVisible(type == 1);
    m_common->setVisible(type == 1 || type == 2);
    m_common->setManualToolChangeVisible(type == 2);
}

void ToolChangeWidget::onApplyButtonClicked()
{
    apply();
}

bool ToolChangeWidget::apply()
{
    const int type = toolChangeType();
    m_params.setTcType(type);
    m_common->saveParams(m_params);
    m_auto->saveParams(m_params);
    // Only an automatic changer is checked; other types are stored even if the hidden page holds
    // duplicates. On refusal the record in memory already has the new values, but the stored row
    // does not.
    if (type == 1 && (m_auto->hasDuplicateInputs() || m_auto->hasDuplicateOutputs()))
        return false;
    m_params.setId(ToolChangeParamsSettings().saveParams(m_params));
    // Only once stored: the dialog rewrites the controller's tool table on it.
    if (type != m_storedType) {
        m_storedType = type;
        emit toolChangeTypeChanged(type);
    }
    emit updateToolChangeSettings();
    return true;
}
