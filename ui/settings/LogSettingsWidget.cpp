/*
 * Ties the three journal widgets to the syslog attributes and fills the severity list from the
 * logger's own types, so list and logger cannot drift apart. The list is filled in the
 * constructor, before a load selects an index in it.
 */
#include "ui/settings/LogSettingsWidget.h"

#include "logger/LogTypes.h"
#include "settings/MainSettings.h"
#include "ui_LogSettingsWidget.h"

QList<ui_binders::UIBinder *> settings_adapter::LogSettingsWidget::getBinders(Ui::LogSettingsWidget *form,
                                                                               MainSettings *settings)
{
    using namespace ui_binders;
    return {checked(form->checkBoxEnableJournal, &settings->syslogEnable),
            value(form->spinBoxMaxSize, &settings->syslogMaxSize),
            currentIndex(form->comboBoxLogSeverity, &settings->syslogSeverity)};
}

// The adapter base is built before ui has its value, so it gets a function that reads ui later
// instead of the pointer.
LogSettingsWidget::LogSettingsWidget(QWidget *parent)
    : QWidget(parent), settings_adapter::LogSettingsWidget([this]() { return ui; }), ui(new Ui::LogSettingsWidget)
{
    ui->setupUi(this);
    // In the logger's order, so an item's index is its severity level.
    logger::forEachType([this](QtMsgType type) { ui->comboBoxLogSeverity->addItem(logger::typeName(type)); });
    ui->comboBoxLogSeverity->adjustSize();
}

LogSettingsWidget::~LogSettingsWidget()
{
    delete ui;
}
