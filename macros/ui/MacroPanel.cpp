/*
 * Shows the user macros as a grid of buttons and turns clicks into run or stop requests to the
 * main executor. onInitDone() connects the button group, the macro manager and the executor's
 * events, then fills the panel through setMacro(). Clicks and executeMacro() both end in
 * runOrStop(), and the buttons change their look only when the executor's events come back. The
 * macro id stored on each button ties these steps together.
 */
#include "macros/ui/MacroPanel.h"

#include "core/MainProvider.h"
#include "execution/IMainExecutor.h"
#include "macros/MacroManager.h"
#include "settings/MainSettings.h"
#include "ui_MacroPanel.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WidgetUtils.h"

#include <QButtonGroup>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Holds a QUuid on each button; it is read as a string for the executor and as a QUuid for
// editMacros.
const char *const idProperty = "id";
const char *const currentMacroProperty = "currentMacroId";
const QString danger = QStringLiteral("danger");
} // namespace

MacroPanel::MacroPanel(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::MacroPanel)
{
    ui->setupUi(this);
    m_buttonGroup = new QButtonGroup(this);
    ui->gl_buttons->setColumnStretch(0, 1);
    ui->gl_buttons->setColumnStretch(1, 1);
    hide();
}

MacroPanel::~MacroPanel()
{
    delete ui;
}

void MacroPanel::applySettings()
{
    // The settings are asked for only when a provider exists; without one the panel stays hidden.
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    setVisible(settings && settings->panelMacrosVisible.value());
}

void MacroPanel::onInitDone()
{
    // Connected once to the group instead of to each button, so buttons made by later rebuilds
    // need no connection for clicks.
    connect(m_buttonGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &MacroPanel::onButtonClicked);
    if (MacroManager *manager = MacroManager::instance())
        connect(manager, &MacroManager::macrosLoaded, this, &MacroPanel::setMacro);
    IMainExecutor *executor = mainExecutor();
    if (executor && executor->events()) {
        connect(executor->events(), &MainExecutorEvents::macroStarted, this, &MacroPanel::onMacroStarted);
        connect(executor->events(), &MainExecutorEvents::macroDone, this, &MacroPanel::onMacroDone);
    }
    connectAvailability(this, [this]() { updateEnabled(); });
    // Fills the panel at once, since macros loaded before the connection above would otherwise not
    // appear until the next macrosLoaded.
    setMacro();
    updateEnabled();
}

void MacroPanel::on_grpUserMacros_toggled(bool checked)
{
    repolishWidget(ui->grpUserMacros, false);
    ui->widgetUserMacros->setVisible(checked);
}

void MacroPanel::clearButtons()
{
    // takeAt(0) returns null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = ui->gl_buttons->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // addMacroButton() derives the grid cell from the size of the group, so the group must
            // be empty again before a refill.
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                m_buttonGroup->removeButton(button);
            delete widget;
        }
        delete item;
    }
}

void MacroPanel::setMacro()
{
    clearButtons();
    MacroManager *manager = MacroManager::instance();
    if (manager) {
        const QList<Macro *> macros = manager->userMacros();
        for (const Macro *macro : macros) {
            if (macro->isShown() && !macro->isHidden())
                addMacroButton(macro);
        }
    }
    installContextMenus();
}

void MacroPanel::addMacroButton(const Macro *macro)
{
    // The number of buttons so far gives the cell: with 5 present, the new one goes to row 5 / 2 =
    // 2, column 5 % 2 = 1.
    const int n = m_buttonGroup->buttons().size();
    auto *button = new QPushButton(this);
    button->setMinimumSize(0, 44);
    button->setText(macro->name());
    button->setProperty(idProperty, QVariant::fromValue(macro->id()));
    // Only a MacroAction has its own tooltip text; other macros show their description.
    const auto *action = qobject_cast<const MacroAction *>(macro);
    button->setToolTip(action ? action->toolTipText() : macro->description());
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->gl_buttons->addWidget(button, n / 2, n % 2);
    // With -1 the group assigns an id itself; the macro is found through the property instead.
    m_buttonGroup->addButton(button, -1);
}

void MacroPanel::createContextMenu()
{
    // One menu serves all buttons and survives rebuilds, so it is made only on the first call.
    if (m_contextMenu)
        return;
    m_contextMenu = new QMenu(this);
    QAction *edit = m_contextMenu->addAction(tr("Edit macro"));
    connect(edit, &QAction::triggered, this, &MacroPanel::onEditMacroTriggered);
}

void MacroPanel::installContextMenus()
{
    createContextMenu();
    const QList<QAbstractButton *> buttons = m_buttonGroup->buttons();
    for (QAbstractButton *button : buttons) {
        auto *push = qobject_cast<QPushButton *>(button);
        if (!push)
            continue;
        push->setContextMenuPolicy(Qt::CustomContextMenu);
        // setMacro() has just created these buttons, so each gets this connection once; calling
        // this again without a rebuild would open the menu twice per request. The captured pointer
        // is also the sender, so the connection ends with the button.
        connect(push, &QWidget::customContextMenuRequested, this,
                [this, push](const QPoint &pos) { showContextMenu(push, pos); });
    }
}

void MacroPanel::showContextMenu(QPushButton *button, const QPoint &pos)
{
    // The shared menu does not know which button opened it, so the id is stored on it before it
    // pops up and read again in onEditMacroTriggered().
    m_contextMenu->setProperty(currentMacroProperty, button->property(idProperty));
    m_contextMenu->popup(button->mapToGlobal(pos));
}

void MacroPanel::onEditMacroTriggered()
{
    const QVariant id = m_contextMenu->property(currentMacroProperty);
    if (id.isValid())
        emit editMacros(id.value<QUuid>());
}

void MacroPanel::onButtonClicked(QAbstractButton *button)
{
    runOrStop(button->property(idProperty).toString(), button->text(), true);
}

void MacroPanel::executeMacro(const QString &id)
{
    // The empty text is never shown, because without asking no question is put.
    runOrStop(id, QString(), false);
}

void MacroPanel::runOrStop(const QString &id, const QString &text, bool ask)
{
    IMainExecutor *executor = mainExecutor();
    if (!executor)
        return;
    // Three cases: a running program blocks the request, a running macro is stopped and the id is
    // ignored, and only an idle executor starts the macro.
    if (executor->isRunning()) {
        if (!executor->isMacroRunning())
            return;
        if (ask)
            confirmInterrupt(text);
        else
            executor->stopMacro();
        return;
    }
    executor->runMacro(id);
}

void MacroPanel::confirmInterrupt(const QString &name)
{
    QMessageBox *box = showWarningMessage(this, windowTitle(),
                                          tr("Are you sure you want to interrupt macro '%1'?").arg(name),
                                          QMessageBox::Ok | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Cancel);
    // The answer arrives through finished(), after runOrStop() has returned, so the executor is
    // fetched again here and not captured.
    connect(box, &QMessageBox::finished, this, [this](int result) {
        if (result != QMessageBox::Ok)
            return;
        // The macro may have ended meanwhile; then this does nothing.
        if (IMainExecutor *executor = mainExecutor())
            executor->stopMacro();
    });
}

void MacroPanel::onMacroStarted(const QString &id)
{
    const QList<QAbstractButton *> buttons = m_buttonGroup->buttons();
    for (QAbstractButton *button : buttons) {
        // A QUuid property converts to text with braces, so the id from the event has to be in
        // that form to match.
        if (button->property(idProperty).toString() == id)
            addStyleClass(button, danger, false);
        else
            button->setEnabled(false);
    }
}

void MacroPanel::onMacroDone(const QString &id)
{
    const QList<QAbstractButton *> buttons = m_buttonGroup->buttons();
    for (QAbstractButton *button : buttons) {
        if (button->property(idProperty).toString() == id)
            removeStyleClass(button, danger, false);
        // Enables every button, not just the one that ran, to undo what onMacroStarted() did to
        // the others.
        button->setEnabled(true);
    }
}

void MacroPanel::updateEnabled()
{
    // Also while a macro runs, so that its button can stop it.
    IMainExecutor *executor = mainExecutor();
    // Acts on the container, so it blocks all buttons at once without touching the enabled state
    // that a macro run sets on each.
    ui->widgetUserMacros->setEnabled(executor && executor->canToggleMacro());
}
