#include "probing/ui/ProbeMacroses.h"

#include "controller/BoardOwner.h"
#include "controller/Controller.h"

#include "ui_ProbeMacroses.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "execution/IMainExecutor.h"
#include "execution/ModalFrame.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "macros/MacroSettings.h"
#include "macros/ScriptVarsSettings.h"
#include "probing/ui/ProbeMacroParamsWidget.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WidgetUtils.h"

#include <QDebug>
#include <QToolButton>
#include <QUuid>

#include <utility>

static void initProbingResources()
{
    // Outside any namespace, as the generated registration function requires.
    Q_INIT_RESOURCE(probing);
}

namespace {

const char *const macroIdProperty = "macroId";
const char *const dangerClass = "danger";

QString macroIdText(const QAbstractButton *button)
{
    return button->property(macroIdProperty).toUuid().toString();
}

} // namespace

ProbeMacroses::ProbeMacroses(QWidget *parent) : QWidget(parent), ui(new Ui::ProbeMacroses)
{
    static const bool resources = (initProbingResources(), true);
    Q_UNUSED(resources)
    ui->setupUi(this);
    m_startButtons.setExclusive(false);
    m_cancelButtons.setExclusive(false);
}

ProbeMacroses::~ProbeMacroses()
{
    delete ui;
}

QList<ProbeMacroses::Page> ProbeMacroses::pages() const
{
    return {{1, ui->w_paramsOut, ui->w_outBtns, ui->text_outLastResult, "probe_outside_res"},
            {2, ui->w_paramsIn, ui->w_inBtns, ui->text_inLastResult, "probe_inside_res"},
            {3, ui->w_paramsRotate, ui->w_rotateBtns, ui->text_rotateLastResult, "probe_cs_rotation_res"},
            {4, ui->w_paramsCorner, ui->w_cornerBtns, ui->text_cornerLastResult, "probe_search_corner_res"},
            {5, ui->w_paramsMeasure, ui->w_measureBtns, ui->text_measureLastResult, "probe_measure_res"}};
}

void ProbeMacroses::init(MacroManager *macroManager, IMainExecutor *executor, controller::CncStatus *status)
{
    m_macroManager = macroManager;
    m_executor = executor;
    const MacroSettings::ParamSets sets = MacroSettings().readProbeParams();
    for (const Page &page : pages())
        page.params->setParams(page.rowId, sets.value(page.rowId));
    connectAll(status);
    setButtonsEnabled(false);
    setCancelEnabled(false);
    showResults();
}

void ProbeMacroses::connectAll(controller::CncStatus *status)
{
    // The buttons of the five containers: the tab bar's own scroll buttons
    // are tool buttons too and must not start a probe.
    QList<QToolButton *> buttons;
    for (const Page &page : pages())
        buttons += page.buttons->findChildren<QToolButton *>();
    for (QToolButton *button : qAsConst(buttons)) {
        if (button->objectName().contains(QLatin1String("cancel"))) {
            m_cancelButtons.addButton(button);
            connect(button, &QToolButton::clicked, this, [this]() {
                if (m_executor)
                    m_executor->stopMacro();
            });
        } else {
            m_startButtons.addButton(button);
            connect(button, &QToolButton::clicked, this, &ProbeMacroses::onStartClicked);
        }
    }
    for (const Page &page : pages()) {
        const int rowId = page.rowId;
        connect(page.params, &ProbeMacroParamsWidget::updateParams, this,
                [rowId](const QString &name, const QVariant &value) {
                    MacroSettings().updateProbeParam(rowId, name, value);
                });
    }
    if (m_executor) {
        MainExecutorEvents *events = m_executor->events();
        connect(events, &MainExecutorEvents::macroStarted, this, &ProbeMacroses::onMacroStarted);
        connect(events, &MainExecutorEvents::macroDone, this, &ProbeMacroses::onMacroDone);
        connect(events, &MainExecutorEvents::executionStarted, this, &ProbeMacroses::updateButtonsEnabled);
        connect(events, &MainExecutorEvents::executionDone, this, &ProbeMacroses::updateButtonsEnabled);
    }
    if (status)
        connect(status, &controller::CncStatus::statusChanged, this, &ProbeMacroses::updateButtonsEnabled);
    // A sequence of the program's own lines (the board's modes given back
    // after a probe) holds the board: the forms follow its end.
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (controller::BoardOwner *owner = c ? c->boardOwner() : nullptr)
        connect(owner, &controller::BoardOwner::changed, this, &ProbeMacroses::updateButtonsEnabled);
}

void ProbeMacroses::updateButtonsEnabled()
{
    // Open while a macro may start, and while a macro runs, so that its
    // button and the cancel buttons can stop it.
    setButtonsEnabled(m_executor && (m_executor->canRunMacro() || m_executor->isMacroRunning()));
}

void ProbeMacroses::onStartClicked()
{
    auto *button = qobject_cast<QAbstractButton *>(sender());
    if (!button || !m_executor || !m_macroManager)
        return;
    // A click while something runs stops a running macro; a running program
    // is left alone. A click while a start waits for the board does nothing.
    if (m_executor->isRunning()) {
        m_executor->stopMacro();
        return;
    }
    if (!m_starting.isNull())
        return;
    const QString name = button->property("name").toString();
    const int xDirection = button->property("x_direction").toString().toInt();
    const int yDirection = button->property("y_direction").toString().toInt();
    Macro *stored = m_macroManager->macroByName(name);
    if (!stored) {
        qWarning().noquote() << "[probe_macros] No probe macro named" << name;
        showWarningMessage(this, tr("Probing"),
                           tr("The probe macro \"%1\" does not exist. Restore it on the probe macros page of the "
                              "settings.")
                               .arg(name),
                           QMessageBox::Ok);
        return;
    }
    const QString script = buildForMacro(name, stored->script(), xDirection, yDirection);
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, QString(), QString(), script);
    macro->setTemporary(true);
    // In millimetres, the board's modes given back after, as the library macro runs.
    macro->setRunFrame(stored->runFrame());
    const QUuid id = macro->id();
    button->setProperty(macroIdProperty, id);
    m_macroManager->addMacro(macro);
    // The macros move in millimetres ("G21" first) and leave their own
    // modes: the board's units, distance mode, motion mode and feed are read
    // before and given back when the macro is done, however it ends.
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (!c || !c->isConnected()) {
        // No board to read: the executor decides (it runs nothing unconnected).
        m_executor->runMacro(id);
        return;
    }
    m_starting = id;
    const auto forget = [this, id]() {
        m_starting = QUuid();
        if (m_macroManager)
            m_macroManager->removeTemporaryMacro(id);
    };
    const bool reading = modal_frame::readState(
        c, this,
        [this, id, forget](const QStringList &giveBack) {
            // The answer came later: something may have been started meanwhile.
            if (!m_executor || !m_executor->canRunMacro()) {
                forget();
                return;
            }
            m_starting = QUuid();
            m_giveBack = giveBack;
            m_executor->runMacro(id);
        },
        forget);
    if (!reading)
        forget();
}

QString ProbeMacroses::buildForMacro(const QString &name, const QString &script, int xDirection, int yDirection) const
{
    // The first keyword the name holds chooses the form: the measure
    // macros also hold "inside" or "outside", the corner ones "corner".
    const QList<QPair<const char *, ProbeMacroParamsWidget *>> forms{{"measure", ui->w_paramsMeasure},
                                                                     {"outside", ui->w_paramsOut},
                                                                     {"inside", ui->w_paramsIn},
                                                                     {"rotation", ui->w_paramsRotate},
                                                                     {"corner", ui->w_paramsCorner}};
    for (const auto &form : forms) {
        if (name.contains(QLatin1String(form.first)))
            return form.second->buildScript(script, xDirection, yDirection);
    }
    return QString();
}

void ProbeMacroses::showResults()
{
    for (const Page &page : pages())
        page.lastResult->setPlainText(ScriptVarsSettings::read(QString::fromLatin1(page.variable)).toString());
}

void ProbeMacroses::setButtonsEnabled(bool enabled)
{
    for (const Page &page : pages())
        page.buttons->setEnabled(enabled);
}

void ProbeMacroses::setParamsEnabled(bool enabled)
{
    for (const Page &page : pages())
        page.params->setEnabled(enabled);
}

void ProbeMacroses::setCancelEnabled(bool enabled)
{
    for (QAbstractButton *button : m_cancelButtons.buttons())
        button->setEnabled(enabled);
}

void ProbeMacroses::onMacroStarted(const QString &id)
{
    for (QAbstractButton *button : m_startButtons.buttons()) {
        if (macroIdText(button) == id) {
            addStyleClass(button, QString::fromLatin1(dangerClass), false);
        } else {
            button->setEnabled(false);
            setParamsEnabled(false);
        }
    }
    setCancelEnabled(true);
}

void ProbeMacroses::onMacroDone(const QString &id)
{
    for (QAbstractButton *button : m_startButtons.buttons()) {
        if (macroIdText(button) == id) {
            removeStyleClass(button, QString::fromLatin1(dangerClass), false);
            showResults();
        }
    }
    for (QAbstractButton *button : m_startButtons.buttons())
        button->setEnabled(true);
    setParamsEnabled(true);
    setCancelEnabled(false);
    if (m_macroManager)
        m_macroManager->removeTemporaryMacro(QUuid(id));
    if (!m_giveBack.isEmpty())
        modal_frame::giveBack(MainProvider::instance() ? appController() : nullptr, std::exchange(m_giveBack, {}));
}
