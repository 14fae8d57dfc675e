/*
 * Shows the plasma settings of a controller configuration and writes them back by mode. attach
 * stores the provider first, because the configuration and the board information are reached
 * through it, then subscribes to changes and loads everything once. load takes either the whole
 * configuration or a difference, so it tests for keys before it acts on them. The port combos are
 * refilled from the signal lists when the override masks are in the source; their item data is the
 * port number, with 0 for the "-" entry. save checks the ports first and then writes the keys the
 * mode uses.
 */
#include "ui/properties/PlasmaSettings.h"

#include "ui_PlasmaSettings.h"

#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/IOSignal.h"
#include "controller/IOSignalList.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "ui/FileDialog.h"
#include "ui/properties/PropertyFields.h"
#include "ui/properties/PropertyValues.h"

#include <QMap>

#include <cmath>

using controller::config::Config;
using controller::config::ConfigKeys;

namespace {

// The values are both the indexes of the mode combo and the numbers written for PLASMA_MODE, so
// the combo's entries must keep this order.
enum Mode { Off = 0, ThcVoltage = 1, ThcUpDown = 2, NoThc = 3 };

} // namespace

PlasmaSettings::PlasmaSettings(QWidget *parent)
    : QWidget(parent)
    , PropertyBasePage(tr("Plasma"))
    , ui(new Ui::PlasmaSettings)
{
    ui->setupUi(this);
    // Setting up the form need not change the index, so the slot is called by hand to hide the
    // groups that Off does not use.
    on_cb_plasmaMode_currentIndexChanged(0);
}

PlasmaSettings::~PlasmaSettings()
{
    delete ui;
}

Config *PlasmaSettings::controllerConfig() const
{
    return m_provider ? m_provider->config() : nullptr;
}

// Each group lists the modes that show it. Off and -1, the index of an unknown mode, are in no
// list and hide every group here.
void PlasmaSettings::on_cb_plasmaMode_currentIndexChanged(int index)
{
    const auto in = [index](std::initializer_list<int> modes) {
        for (int m : modes) {
            if (m == index)
                return true;
        }
        return false;
    };
    ui->w_settings->setVisible(in({ThcVoltage, ThcUpDown, NoThc}));
    ui->w_thcDelay->setVisible(in({ThcVoltage, ThcUpDown}));
    ui->w_upDownSettings->setVisible(in({ThcUpDown}));
    ui->w_voltageSettings->setVisible(in({ThcVoltage}));
    ui->w_gain->setVisible(in({ThcVoltage}));
    ui->w_thcDisable->setVisible(in({ThcVoltage, ThcUpDown, NoThc}));
    ui->w_thcSettings->setVisible(in({ThcVoltage, ThcUpDown}));
}

void PlasmaSettings::attach(controller::CncDataProvider *provider)
{
    m_provider = provider;
    // The combos need their "-" entry and their names even when the configuration carries no masks
    // and the fill methods do not run.
    resetPorts();
    Config *config = controllerConfig();
    propfield::followChanges(config, this, [this](const Config *difference) { load(difference); });
    propfield::followBoard(provider, this, [this](const controller::CncInfo *info) { updateSignalLists(info); });
    load(config);
}

void PlasmaSettings::updateSignalLists(const controller::CncInfo *info)
{
    // deleteLater puts the deletion off to the event loop, so code still using the old list during
    // this call keeps a live object.
    if (m_inputList)
        m_inputList->deleteLater();
    if (m_outputList)
        m_outputList->deleteLater();
    const int type = info ? info->deviceType() : 0;
    m_inputList = createInputSignalList(type, this);
    m_outputList = createOutputSignalList(type, this);
    m_inputList->availableSignals(info);
    m_outputList->availableSignals(info);
}

// checkPortsAssigned relies on "-" being entry 0, and save writes its data, 0, for an unassigned
// port.
void PlasmaSettings::resetPort(QComboBox *combo)
{
    combo->clear();
    combo->addItem(QStringLiteral("-"), 0);
}

void PlasmaSettings::resetPorts()
{
    const QPair<QComboBox *, QString> ports[] = {{ui->cb_portArcOk, tr("Arc ok port")},
                                                 {ui->cb_portCutterUp, tr("Cutter up port")},
                                                 {ui->cb_portCutterDown, tr("Cutter down port")},
                                                 {ui->cb_portHtcDisable, tr("HTC disable port")}};
    for (const auto &port : ports) {
        resetPort(port.first);
        setHumanName(port.first, port.second);
    }
    setHumanName(ui->cb_arcVoltagePort, tr("Arc voltage port"));
}

void PlasmaSettings::setArcVoltagePort(int port)
{
    QComboBox *combo = ui->cb_arcVoltagePort;
    combo->clear();
    combo->addItem(tr("AIN1"));
    controller::CncInfo *info = m_provider ? m_provider->cncInfo() : nullptr;
    if (info && info->adcChannelsCount() == 2)
        combo->addItem(tr("AIN2"));
    // Ports count from 1 and entries from 0. With one channel, port 1 picks entry 0, while port 2
    // exceeds the count of 1 and gives -1, so save leaves the stored port as it is.
    combo->setCurrentIndex(port >= 1 && port <= combo->count() ? port - 1 : -1);
}

// A missing key keeps the present choice. A stored port that is not in the combo makes findData
// return -1, which clears the choice rather than showing "-"; the checks and save tell the two
// apart.
void PlasmaSettings::selectPort(QComboBox *combo, const Config *source, int key)
{
    int port = 0;
    if (propvalue::readInt(source, key, &port))
        combo->setCurrentIndex(combo->findData(port));
}

// Reads the whole configuration rather than the source given to load: a difference may carry the
// masks without the ports, and clearing the combos has dropped their choices.
void PlasmaSettings::fillInputPorts()
{
    Config *whole = controllerConfig();
    if (whole && m_inputList)
        m_inputList->loadMasks(*whole);
    for (QComboBox *combo : {ui->cb_portArcOk, ui->cb_portCutterDown, ui->cb_portCutterUp}) {
        resetPort(combo);
    }
    if (m_inputList) {
        for (IOSignal *signal : m_inputList->flaggedSignals()) {
            const QString text = QStringLiteral("I%1").arg(signal->indexText());
            for (QComboBox *combo : {ui->cb_portArcOk, ui->cb_portCutterUp, ui->cb_portCutterDown})
                combo->addItem(text, signal->index());
        }
    }
    selectPort(ui->cb_portArcOk, whole, ConfigKeys::PLASMA_PORT_ARC_OK);
    selectPort(ui->cb_portCutterUp, whole, ConfigKeys::PLASMA_PORT_CUTTER_UP);
    selectPort(ui->cb_portCutterDown, whole, ConfigKeys::PLASMA_PORT_CUTTER_DOWN);
}

void PlasmaSettings::fillOutputPorts()
{
    Config *whole = controllerConfig();
    controller::CncInfo *info = m_provider ? m_provider->cncInfo() : nullptr;
    if (m_outputList) {
        if (whole)
            m_outputList->loadMasks(*whole);
        m_outputList->addExtraSignals(info);
    }
    resetPort(ui->cb_portHtcDisable);
    if (m_outputList) {
        for (IOSignal *signal : m_outputList->signalList()) {
            // Only outputs in general-purpose use: "O" and their number.
            const QString name = signal->functionName();
            bool number = false;
            // Drops the first character and asks whether the rest is a number: "O3" leaves "3" and
            // is offered, while a name whose remainder holds letters is not.
            name.mid(1).toInt(&number, 10);
            if (number && !name.isEmpty())
                ui->cb_portHtcDisable->addItem(name, signal->index());
        }
    }
    selectPort(ui->cb_portHtcDisable, whole, ConfigKeys::THC_DISABLE_OUTPUT);
}

void PlasmaSettings::setHeightRange(double maxTravelZ)
{
    // The spin boxes hold whole numbers, so the travel is cut toward zero: 80.7 allows -80 to 80.
    const int limit = int(std::trunc(maxTravelZ));
    ui->sb_htcMinHeight->setRange(-limit, limit);
    ui->sb_htcMaxHeight->setRange(-limit, limit);
}

void PlasmaSettings::load(const Config *source)
{
    int value = 0;
    double real = 0.0;
    propfield::loadIndex(ui->cb_plasmaMode, source, ConfigKeys::PLASMA_MODE);
    const QPair<int, QDoubleSpinBox *> first[] = {{ConfigKeys::PLASMA_P_GAIN, ui->dsb_gainP},
                                                  {ConfigKeys::PLASMA_I_GAIN, ui->dsb_gainI},
                                                  {ConfigKeys::PLASMA_D_GAIN, ui->dsb_gainD},
                                                  {ConfigKeys::PLASMA_ARC_FAIL_TIMEOUT, ui->dsb_failTimeout},
                                                  {ConfigKeys::PLASMA_ARC_RETRY_DELAY, ui->dsb_acrRetiryDelay}};
    for (const auto &field : first)
        propfield::loadSpin(field.second, source, field.first);
    if (propvalue::readInt(source, ConfigKeys::PLASMA_ARC_VOLTAGE_PORT, &value))
        setArcVoltagePort(value);
    if (propvalue::readInt(source, ConfigKeys::PLASMA_MAX_RETRIES, &value))
        ui->sb_maxRetiries->setValue(value);
    propfield::loadSpin(ui->dsb_arcDelay, source, ConfigKeys::PLASMA_ARC_DELAY);
    propfield::loadSpin(ui->dsb_threshold, source, ConfigKeys::PLASMA_THC_THRESHOLD);
    // Refilling comes before the port selection below, which needs the entries in place.
    if (source && source->contains(ConfigKeys::IOPORT_INPUTS_OVERRIDE))
        fillInputPorts();
    if (source && source->contains(ConfigKeys::IOPORT_OUTPUTS_OVERRIDE))
        fillOutputPorts();
    selectPort(ui->cb_portArcOk, source, ConfigKeys::PLASMA_PORT_ARC_OK);
    selectPort(ui->cb_portCutterUp, source, ConfigKeys::PLASMA_PORT_CUTTER_UP);
    selectPort(ui->cb_portCutterDown, source, ConfigKeys::PLASMA_PORT_CUTTER_DOWN);
    // The range must be set before the heights: QSpinBox clamps a value to its present range, so a
    // height of -70 set under a limit of 50 would become -50.
    if (propvalue::readDouble(source, ConfigKeys::MAX_TRAVEL_VALUE_Z, &real))
        setHeightRange(real);
    const QPair<int, QSpinBox *> thc[] = {{ConfigKeys::THC_RATE, ui->sb_thcRate},
                                          {ConfigKeys::THC_OFF_MIN_RATE, ui->sb_thcFeed},
                                          {ConfigKeys::THC_OFF_MIN_HEIGHT, ui->sb_htcMinHeight},
                                          {ConfigKeys::THC_OFF_MAX_HEIGHT, ui->sb_htcMaxHeight}};
    for (const auto &field : thc) {
        if (propvalue::readInt(source, field.first, &value))
            field.second->setValue(value);
    }
    selectPort(ui->cb_portHtcDisable, source, ConfigKeys::THC_DISABLE_OUTPUT);
}

QString PlasmaSettings::usedPortName(const QString &port) const
{
    // The arc voltage port counts as used in ThcVoltage alone; other modes answer with an empty
    // string.
    if (ui->cb_plasmaMode->currentIndex() != ThcVoltage)
        return QString();
    return answerOf({ui->cb_arcVoltagePort}, port);
}

QList<QComboBox *> PlasmaSettings::assignedCombos() const
{
    switch (ui->cb_plasmaMode->currentIndex()) {
    case ThcVoltage:
    case NoThc:
        return {ui->cb_portArcOk};
    case ThcUpDown:
        return {ui->cb_portCutterUp, ui->cb_portCutterDown, ui->cb_portArcOk};
    default:
        return {};
    }
}

bool PlasmaSettings::checkPortsAssigned()
{
    QStringList missing;
    for (const QComboBox *combo : assignedCombos()) {
        // Only the "-" entry counts as missing. Index -1 is a stored port that the combo does not
        // offer, and it passes.
        if (combo->currentIndex() == 0)
            missing << humanName(combo);
    }
    if (missing.isEmpty())
        return true;
    FileDialog::ask(this, QMessageBox::Critical, tr("Port not assigned"),
                    tr("%1 not assigned!").arg(missing.join(QStringLiteral(", "))), QMessageBox::Ok);
    return false;
}

bool PlasmaSettings::checkPortsWithinPage()
{
    // Maps a port to the first combo that holds it. With port 3 in all three combos of ThcUpDown,
    // the second adds the first's name and its own, and the third just its own, so each name shows
    // once.
    QMap<int, const QComboBox *> seen;
    QStringList names;
    for (const QComboBox *combo : assignedCombos()) {
        // A port the page does not offer is the board's: nothing to compare.
        if (combo->currentIndex() < 0)
            continue;
        const int port = combo->currentData().toInt();
        if (seen.contains(port)) {
            const QString first = humanName(seen.value(port));
            if (!names.contains(first))
                names << first;
            names << humanName(combo);
        } else {
            seen.insert(port, combo);
        }
    }
    if (names.isEmpty())
        return true;
    FileDialog::ask(this, QMessageBox::Critical, tr("Ports are the same"),
                    tr("%1 are the same!").arg(names.join(tr(" and "))), QMessageBox::Ok);
    return false;
}

bool PlasmaSettings::checkPortsAcrossPages()
{
    QList<QComboBox *> combos;
    if (ui->cb_plasmaMode->currentIndex() == ThcVoltage)
        combos << ui->cb_arcVoltagePort;
    combos << ui->cb_portHtcDisable;
    return checkAcrossPages(combos, this);
}

bool PlasmaSettings::checkPorts()
{
    // Evaluation stops at the first failure, so the user sees one message. The order matters too:
    // two "-" entries share data 0 and would be reported as equal ports if assignment were not
    // tested first.
    return checkPortsAssigned() && checkPortsWithinPage() && checkPortsAcrossPages();
}

bool PlasmaSettings::save(Config *target)
{
    const int mode = ui->cb_plasmaMode->currentIndex();
    // A mode the page does not offer: the board keeps its plasma settings.
    if (mode < 0)
        return true;
    // The checks run before the first write, so a refused save leaves target untouched. Off needs
    // no ports, and quiet mode skips the checks and their messages.
    if (mode != Off && !propvalue::isQuiet() && !checkPorts())
        return false;
    propvalue::writeInt(target, ConfigKeys::PLASMA_MODE, mode);
    if (mode == Off)
        return true;
    const bool voltage = mode == ThcVoltage;
    const bool upDown = mode == ThcUpDown;
    // Index -1 has no data and toInt would give 0, replacing the board's port with an unassigned
    // one, so such a combo is passed over.
    const auto port = [target](QComboBox *combo, int key) {
        if (combo->currentIndex() >= 0)
            propvalue::writeInt(target, key, combo->currentData().toInt());
    };
    if (voltage || upDown)
        propvalue::writeDouble(target, ConfigKeys::PLASMA_ARC_DELAY, ui->dsb_arcDelay->value());
    if (voltage) {
        propvalue::writeDouble(target, ConfigKeys::PLASMA_P_GAIN, ui->dsb_gainP->value());
        propvalue::writeDouble(target, ConfigKeys::PLASMA_I_GAIN, ui->dsb_gainI->value());
        propvalue::writeDouble(target, ConfigKeys::PLASMA_D_GAIN, ui->dsb_gainD->value());
    }
    propvalue::writeDouble(target, ConfigKeys::PLASMA_ARC_FAIL_TIMEOUT, ui->dsb_failTimeout->value());
    propvalue::writeDouble(target, ConfigKeys::PLASMA_ARC_RETRY_DELAY, ui->dsb_acrRetiryDelay->value());
    // Entry 0 stands for port 1, the reverse of setArcVoltagePort.
    if (voltage && ui->cb_arcVoltagePort->currentIndex() >= 0)
        propvalue::writeInt(target, ConfigKeys::PLASMA_ARC_VOLTAGE_PORT, ui->cb_arcVoltagePort->currentIndex() + 1);
    propvalue::writeInt(target, ConfigKeys::PLASMA_MAX_RETRIES, ui->sb_maxRetiries->value());
    if (voltage)
        propvalue::writeDouble(target, ConfigKeys::PLASMA_THC_THRESHOLD, ui->dsb_threshold->value());
    port(ui->cb_portArcOk, ConfigKeys::PLASMA_PORT_ARC_OK);
    if (upDown) {
        port(ui->cb_portCutterUp, ConfigKeys::PLASMA_PORT_CUTTER_UP);
        port(ui->cb_portCutterDown, ConfigKeys::PLASMA_PORT_CUTTER_DOWN);
    }
    if (voltage || upDown) {
        propvalue::writeInt(target, ConfigKeys::THC_RATE, ui->sb_thcRate->value());
        propvalue::writeInt(target, ConfigKeys::THC_OFF_MIN_RATE, ui->sb_thcFeed->value());
        propvalue::writeInt(target, ConfigKeys::THC_OFF_MIN_HEIGHT, ui->sb_htcMinHeight->value());
        propvalue::writeInt(target, ConfigKeys::THC_OFF_MAX_HEIGHT, ui->sb_htcMaxHeight->value());
    }
    // checkPortsAssigned does not ask for this port, so "-" may stand here and writes 0.
    port(ui->cb_portHtcDisable, ConfigKeys::THC_DISABLE_OUTPUT);
    return true;
}
