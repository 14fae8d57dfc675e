/*
 * Builds the three panels inside a scroll area and keeps them in step with the settings and the
 * controller. The constructor only creates widgets; onInitDone then hands the services down, loads
 * the settings and connects the signals that lead to updateState and applySettings.
 */
#include "ui/MachinePanels.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "machine/JogWidget.h"
#include "machine/OverridingPanel.h"
#include "machine/ThcPanel.h"
#include "settings/MainSettings.h"

#include <QScrollArea>
#include <QVBoxLayout>

MachinePanels::MachinePanels(QWidget *parent)
    : QDockWidget(tr("Machine"), parent)
{
    setObjectName(QStringLiteral("dockMachine"));
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto *content = new QWidget(area);
    auto *layout = new QVBoxLayout(content);
    m_jog = new JogWidget(content);
    m_jog->setObjectName(QStringLiteral("jogWidget"));
    m_overriding = new OverridingPanel(content);
    m_overriding->setObjectName(QStringLiteral("overridingWidget"));
    m_thc = new ThcPanel(content);
    m_thc->setObjectName(QStringLiteral("thcWidget"));
    layout->addWidget(m_jog);
    layout->addWidget(m_overriding);
    layout->addWidget(m_thc);
    // The stretch takes the spare height, so the panels stay together at the top.
    layout->addStretch(1);
    area->setWidget(content);
    setWidget(area);
}

void MachinePanels::onInitDone()
{
    handDownTo(m_jog);
    handDownTo(m_overriding);
    handDownTo(m_thc);
    m_settings = appMainSettings();
    if (m_settings) {
        // The casts give the braced list one element type; three different pointer types could not
        // be deduced.
        for (SettingsAdapterBase *adapter :
             {static_cast<SettingsAdapterBase *>(m_jog), static_cast<SettingsAdapterBase *>(m_overriding),
              static_cast<SettingsAdapterBase *>(m_thc)}) {
            adapter->setup(m_settings);
            adapter->loadAll();
        }
        connect(m_settings->events(), &AttrEvents::changed, this, &MachinePanels::applySettings);
    }
    connectAvailability(this, [this]() { updateState(); });
    if (controller::CncStatus *status = appCncStatus())
        connect(status, &controller::CncStatus::mpgChanged, this, &MachinePanels::updateState);
    // The signals connected above report later changes, so both refreshes run once here for the
    // starting state.
    applySettings();
    updateState();
}

void MachinePanels::saveSettings()
{
    // Null until onInitDone has found the settings: nothing was loaded into the panels then, so
    // nothing is written back.
    if (!m_settings)
        return;
    m_jog->saveAll();
    m_overriding->saveAll();
    m_thc->saveAll();
}

void MachinePanels::updateState()
{
    m_jog->updateView();
    m_jog->setOverrided();
    m_overriding->onMpgChanged();
}

void MachinePanels::applySettings()
{
    m_jog->applyButtonSettings();
    m_jog->setOverrided();
    m_overriding->updateVisibility();
}
