/*
 * Connects the jog panel's arrow buttons and its step and feed selectors to the jog controller. A
 * press or release passes on a direction fixed when the button was connected, while a selector
 * change sends all six steps or feeds at once. The arrow widget is replaced when the machine kind
 * or cutter side changes, and the button lists, axis lines and connections are then made anew.
 * Axis lines show or hide the parts of one axis and also tell sendSteps and sendFeeds which
 * selectors count. onInitDone must run before the buttons do anything.
 */
#include "machine/ui/JogWidget.h"

#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "machine/ui/JogCmdWidget.h"
#include "machine/MachineResources.h"
#include "settings/MainSettings.h"
#include "widgets/ComboBoxKey.h"
#include "widgets/DoubleValidator.h"
#include "widgets/ThemeManager.h"
#include "widgets/UserInteractionBlocker.h"
#include "widgets/WidgetUtils.h"

#include "ui_JogWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QSpacerItem>
#include <QToolButton>

namespace {

// Compared with the number stored in the machineType setting, so the two values must stay in step
// with it.
constexpr int gantryKind = 0;
constexpr int latheKind = 1;
// Dynamic property in which a button keeps its icon while applyButtonSettings has taken it off.
const char *const arrowIconProperty = "arrow_icon";

MainSettings *settings()
{
    return appMainSettings();
}

int machineKind()
{
    // Without settings the machine counts as a gantry.
    MainSettings *s = settings();
    return s ? int(s->machineType.value()) : gantryKind;
}

bool cutterOppositeSide()
{
    MainSettings *s = settings();
    return s && s->latheCutterOppositeSide.value();
}

// Attaches the buttons to the theme's icon colours once, however often asked.
void attachToTheme(QWidget *widget)
{
    ThemeManager *themes = ThemeManager::instance();
    if (!themes || !widget)
        return;
    // Detaching first keeps a button from being attached twice when the same widget comes here
    // again, as it does from collectButtons and applyButtonSettings.
    for (QToolButton *button : toolButtons(widget))
        themes->detachToolButton(button);
    themes->attachToolButtons(widget);
}

} // namespace

// Settings --------------------------------------------------------------------------

QList<ui_binders::UIBinder *> settings_adapter::JogWidget::getBinders(Ui::JogWidget *form, MainSettings *settings)
{
    using StepList = settings_adapter::StepFilter<QStringList>;
    using StepText = settings_adapter::StepFilter<QString>;
    using Items = ui_binders::Items<ComboBoxKey *, QStringList>;
    using Text = ui_binders::CurrentText<ComboBoxKey, QString>;
    // One axis line of the form: the step box and the feed box, each with the setting for its list
    // and the one for its chosen text.
    struct Pair
    {
        ComboBoxKey *step;
        SettingsAttribute<QStringList> *steps;
        SettingsAttribute<QString> *stepText;
        ComboBoxKey *feed;
        SettingsAttribute<QStringList> *feeds;
        SettingsAttribute<QString> *feedText;
    };
    // Only A takes its lists from the rotary settings; B and C share theirs with X, Y and Z. The
    // chosen text is a separate setting for each box.
    const Pair pairs[] = {
        {form->cboJogStepXYZ, &settings->jogSteps, &settings->jogStepXYZ, form->cboJogFeedXY, &settings->jogFeeds,
         &settings->jogFeedXY},
        {form->cboJogStepY, &settings->jogSteps, &settings->jogStepY, form->cboJogFeedY, &settings->jogFeeds,
         &settings->jogFeedY},
        {form->cboJogStepZ, &settings->jogSteps, &settings->jogStepZ, form->cboJogFeedZ, &settings->jogFeeds,
         &settings->jogFeedZ},
        {form->cboJogStepA, &settings->jogStepsRotary, &settings->jogStepA, form->cboJogFeedA, &settings->jogFeedsRotary,
         &settings->jogFeedA},
        {form->cboJogStepB, &settings->jogSteps, &settings->jogStepB, form->cboJogFeedB, &settings->jogFeeds,
         &settings->jogFeedB},
        {form->cboJogStepC, &settings->jogSteps, &settings->jogStepC, form->cboJogFeedC, &settings->jogFeeds,
         &settings->jogFeedC},
    };
    QList<ui_binders::UIBinder *> binders{new ui_binders::Checked<GroupBox>(form->grpJog, &settings->jogPanel)};
    for (const Pair &pair : pairs) {
        // A box's list comes before its text, so that binders applied in this order have the
        // entries in place before one is selected. Only the step settings pass through a
        // StepFilter.
        binders << new Items(pair.step, new StepList(pair.steps)) << new Text(pair.step, new StepText(pair.stepText))
                << new Items(pair.feed, pair.feeds) << new Text(pair.feed, pair.feedText);
    }
    binders << new Text(form->cboOnHoldStep, &settings->moveOnHoldStep);
    return binders;
}

void fillFeedCombo(QComboBox *combo, IJogController *jog, controller::AxisId axis)
{
    // The text is read before clear() wipes it, so the same feed can be selected again in the new
    // list.
    const QString current = combo->currentText();
    combo->clear();
    if (jog) {
        for (int feed : jog->feedList(axis))
            combo->addItem(QString::number(feed, 10));
    }
    // With a new list of 100, 500 and 1000, "500" is found at index 1; "700" gives -1, and the
    // first entry, 100, is taken below. Without a controller the box stays empty.
    combo->setCurrentIndex(combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
}

// Axis lines ---------------------------------------------------------------------------

void JogWidget::AxisLine::setShown(bool axisShown, bool stepShown, bool feedShown)
{
    // Kept apart from widget visibility, since sendSteps and sendFeeds ask these flags which
    // selectors are in use, even while the whole panel is hidden.
    m_stepShown = stepShown;
    m_feedShown = feedShown;
    for (QLayoutItem *item : qAsConst(m_items)) {
        if (QWidget *widget = item->widget()) {
            // The object name decides the group: "cmd" marks an arrow button, "step" in either
            // case a step label or box, and everything else counts as feed. A renamed form element
            // can thus change groups.
            const QString name = widget->objectName();
            if (name.contains(QLatin1String("cmd")))
                widget->setVisible(axisShown);
            else if (name.contains(QLatin1String("step"), Qt::CaseInsensitive))
                widget->setVisible(stepShown);
            else
                widget->setVisible(feedShown);
        } else if (QSpacerItem *spacer = item->spacerItem()) {
            // A shown axis lets its spacers stretch; for a hidden one they are fixed, so that they
            // claim no spare room.
            const QSizePolicy::Policy policy = axisShown ? QSizePolicy::Expanding : QSizePolicy::Fixed;
            spacer->changeSize(spacer->sizeHint().width(), spacer->sizeHint().height(), policy, policy);
        }
    }
}

// The panel ----------------------------------------------------------------------------

JogWidget::JogWidget(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::JogWidget([this]() { return ui; })
    , ui(new Ui::JogWidget)
{
    // Runs before setupUi because a Qt resource must be registered by the time a form loads an
    // icon from it.
    initMachineResources();
    ui->setupUi(this);
    for (ComboBoxKey *box : {ui->cboJogStepXYZ, ui->cboJogStepA, ui->cboJogStepB, ui->cboJogStepC}) {
        // Steps may have two decimals and may be 0, which updateTitle shows as a letter instead of
        // a number.
        box->setValidator(new DoubleValidator(0, jog_range::maxStep, 2, box));
        box->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    for (ComboBoxKey *box : {ui->cboJogFeedXY, ui->cboJogFeedZ, ui->cboJogFeedA, ui->cboJogFeedB, ui->cboJogFeedC}) {
        box->setValidator(new QIntValidator(0, jog_range::maxFeed, box));
        box->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    connect(ui->grpJog, &QGroupBox::toggled, this, &JogWidget::onGroupToggled);
    // Needs the finished form, since it works on the inputs already below this widget.
    blockWheelOnInputs(this);
    // Stays hidden until updateView or applyButtonSettings decides on visibility.
    hide();
}

JogWidget::~JogWidget()
{
    // The list holds plain pointers, so the lines are deleted by hand. The layout items they refer
    // to belong to their layouts.
    qDeleteAll(m_axisLines);
    delete ui;
}

void JogWidget::onInitDone()
{
    // The order below matters: the arrow widget is built while m_servicesSet is still false, then
    // the controller is fetched, and only then are the buttons connected, once.
    attach(this);
    if (isPortrait()) {
        // The selectors stand beside the arrows instead of under them.
        ui->gridLayoutWidgetJog->addItem(new QSpacerItem(8, 0, QSizePolicy::Fixed, QSizePolicy::Ignored), 0, 1);
        // Taken out of its old cell first, then placed in column 2, with the 8 pixel spacer in
        // column 1 between arrows and selectors.
        ui->gridLayoutWidgetJog->removeWidget(ui->w_settings);
        ui->gridLayoutWidgetJog->addWidget(ui->w_settings, 0, 2);
    }
    m_cutterSide = cutterOppositeSide();
    rebuildCmdWidget();
    for (ComboBoxKey *box : {ui->cboJogStepXYZ, ui->cboJogFeedXY, ui->cboJogFeedZ})
        connect(box, &QComboBox::currentTextChanged, this, &JogWidget::updateTitle);
    // May stay null; the handlers check it at each use, so the panel works without a controller
    // but sends nothing.
    m_jogController = controlFunctions() ? controlFunctions()->jogController() : nullptr;
    m_servicesSet = true;
    // Each axis has two rows in the grid, step then feed: X is in rows 1 and 2, A in 7 and 8, C in
    // 11 and 12. Column 1 of all twelve rows must hold an item, as its widget is asked for without
    // a check.
    for (int row = 1; row <= 11; row += 2) {
        if (auto *step = qobject_cast<QComboBox *>(ui->gridFeedStep->itemAtPosition(row, 1)->widget()))
            connect(step, &QComboBox::currentTextChanged, this, &JogWidget::sendSteps);
        if (auto *feed = qobject_cast<QComboBox *>(ui->gridFeedStep->itemAtPosition(row + 1, 1)->widget()))
            connect(feed, &QComboBox::currentTextChanged, this, &JogWidget::sendFeeds);
    }
    for (QToolButton *button : qAsConst(m_allButtons)) {
        button->setStyleSheet(QStringLiteral("font-size: 8pt"));
        // Saved before applyButtonSettings can clear the icons, which it later restores from here.
        button->setProperty(arrowIconProperty, QVariant::fromValue(button->icon()));
    }
    connectButtons();
    if (m_jogController) {
        // The controller does not change its own values here: it moves the selection in the box,
        // and the box's text change then brings the new number back through sendFeeds or
        // sendSteps.
        connect(m_jogController, &IJogController::feedXYNext, ui->cboJogFeedXY, &ComboBoxKey::selectNextItem);
        connect(m_jogController, &IJogController::feedXYPrev, ui->cboJogFeedXY, &ComboBoxKey::selectPreviousItem);
        connect(m_jogController, &IJogController::feedZNext, ui->cboJogFeedZ, &ComboBoxKey::selectNextItem);
        connect(m_jogController, &IJogController::feedZPrev, ui->cboJogFeedZ, &ComboBoxKey::selectPreviousItem);
        connect(m_jogController, &IJogController::stepNext, ui->cboJogStepXYZ, &ComboBoxKey::selectNextItem);
        connect(m_jogController, &IJogController::stepPrev, ui->cboJogStepXYZ, &ComboBoxKey::selectPreviousItem);
    }
    initOnHoldStep();
}

// Arrow widgets -------------------------------------------------------------------------

JogCmdWidget *JogWidget::createCmdWidget(int kind)
{
    // Any other kind gives null, leaving the panel without arrows; the users of m_cmdWidget check
    // for that.
    if (kind == gantryKind)
        return new JogCmdGantryWidget(this);
    if (kind == latheKind)
        return new JogCmdLatheWidget(this);
    return nullptr;
}

void JogWidget::rebuildCmdWidget()
{
    const int kind = machineKind();
    const bool side = cutterOppositeSide();
    // The cutter side counts as well as the kind, because connectButtons fixes each direction at
    // connection time. Reusing the buttons after a change of side would keep the old X direction.
    if (m_cmdWidget && m_layoutKind == kind && m_cutterSide == side)
        return;
    m_cutterSide = side;
    m_layoutKind = kind;
    // A widget takes a new layout only when it has none, so the old one goes first. Deleting a
    // layout leaves its widgets alive, hence the separate delete of the arrow widget.
    delete ui->w_arrows->layout();
    delete m_cmdWidget;
    m_cmdWidget = createCmdWidget(kind);
    auto *layout = new QHBoxLayout(ui->w_arrows);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_cmdWidget) {
        layout->addWidget(m_cmdWidget, 0, Qt::AlignVCenter);
        // In portrait the buttons are at least 50 pixels wide and the spacers between them 4.
        if (isPortrait()) {
            setToolButtonsMinimumWidth(m_cmdWidget, 50);
            setSpacersFixedWidth(m_cmdWidget, 4);
        }
    }
    // Must follow at once: until then the button lists and axis lines still point into the deleted
    // widget.
    collectButtons();
}

void JogWidget::collectButtons()
{
    m_allButtons = toolButtons(m_cmdWidget);
    m_arrowButtons = m_allButtons;
    // The stop button has its own handler and its own enabling rule (canStop), so it must not be
    // treated as a direction.
    if (m_cmdWidget)
        m_arrowButtons.removeAll(m_cmdWidget->stopButton());
    for (QToolButton *button : qAsConst(m_arrowButtons)) {
        button->setStyleSheet(QStringLiteral("font-size: 8pt"));
        // Keeps the form's icon while the setting shows texts instead.
        if (!button->property(arrowIconProperty).isValid())
            button->setProperty(arrowIconProperty, QVariant::fromValue(button->icon()));
    }
    // Done after the icons are saved, so the property holds the form's icon.
    attachToTheme(m_cmdWidget);
    buildAxisLines();
    // False only during the first build, where onInitDone connects the buttons itself. Connecting
    // in both places would report every press twice.
    if (m_servicesSet)
        connectButtons();
    if (m_cmdWidget) {
        // The controller is looked up at the click, so this may be connected before onInitDone has
        // fetched it.
        connect(m_cmdWidget->stopButton(), &QToolButton::clicked, this, [this]() {
            if (m_jogController)
                m_jogController->stop();
        });
    }
}

Vector3D JogWidget::buttonDirection(QToolButton *button) const
{
    // The result is a direction of length 1 per axis. A, B and C reuse the X, Y and Z places, so C
    // minus gives (0, 0, -1) just as Z minus does, and only isLinearButton tells them apart.
    if (!m_cmdWidget)
        return Vector3D();
    const JogCmdWidget *w = m_cmdWidget;
    // On a lathe with the cutter on the opposite side, X (and A with it) run the other way.
    const float x = machineKind() == latheKind && cutterOppositeSide() ? -1.0f : 1.0f;
    // With the cutter on the opposite side of a lathe x is -1, so the X plus button gives (-1, 0,
    // 0).
    if (button == w->xPlusButton() || button == w->aPlusButton())
        return Vector3D(x, 0, 0);
    if (button == w->xMinusButton() || button == w->aMinusButton())
        return Vector3D(-x, 0, 0);
    if (button == w->yPlusButton() || button == w->bPlusButton())
        return Vector3D(0, 1, 0);
    if (button == w->yMinusButton() || button == w->bMinusButton())
        return Vector3D(0, -1, 0);
    if (button == w->zPlusButton() || button == w->cPlusButton())
        return Vector3D(0, 0, 1);
    if (button == w->zMinusButton() || button == w->cMinusButton())
        return Vector3D(0, 0, -1);
    // The lathe has no diagonals and returns null for them; without the check on button, a null
    // argument would match such an accessor and be given a direction.
    if (button && button == w->yPlusXPlusButton())
        return Vector3D(1, 1, 0);
    if (button && button == w->yPlusXMinusButton())
        return Vector3D(-1, 1, 0);
    if (button && button == w->yMinusXPlusButton())
        return Vector3D(1, -1, 0);
    if (button && button == w->yMinusXMinusButton())
        return Vector3D(-1, -1, 0);
    return Vector3D();
}

bool JogWidget::isLinearButton(QToolButton *button) const
{
    if (!m_cmdWidget)
        return true;
    const JogCmdWidget *w = m_cmdWidget;
    // Everything but the A, B and C buttons is linear, the diagonals included.
    return !(button == w->aPlusButton() || button == w->aMinusButton() || button == w->bPlusButton()
             || button == w->bMinusButton() || button == w->cPlusButton() || button == w->cMinusButton());
}

void JogWidget::connectButtons()
{
    // To be called once for each set of buttons, since every call adds connections.
    for (QToolButton *button : qAsConst(m_arrowButtons)) {
        // Captured by value below, so a release reports exactly the direction its press did.
        const Vector3D direction = buttonDirection(button);
        const bool linear = isLinearButton(button);
        connect(button, &QToolButton::pressed, this, [this, linear, direction]() {
            if (m_jogController)
                m_jogController->pressDirection(linear, direction);
        });
        connect(button, &QToolButton::released, this, [this, linear, direction]() {
            if (m_jogController)
                m_jogController->releaseDirection(linear, direction);
        });
    }
    // Gives the controller the current selection, as no text change may come to trigger it.
    sendSteps();
    sendFeeds();
}

// Axis lines -----------------------------------------------------------------------------

QList<QLayoutItem *> JogWidget::arrowItems(int axis) const
{
    QList<QLayoutItem *> items;
    if (!m_cmdWidget)
        return items;
    auto *grid = qobject_cast<QGridLayout *>(m_cmdWidget->arrowsLayout());
    // Adds one grid cell; an empty cell or a missing grid adds nothing.
    auto at = [grid, &items](int row, int column) {
        if (QLayoutItem *item = grid ? grid->itemAtPosition(row, column) : nullptr)
            items << item;
    };
    // Takes all items of a layout, spacers included; a null layout gives none.
    auto every = [&items](QLayout *layout) {
        for (int i = 0; layout && i < layout->count(); ++i)
            items << layout->itemAt(i);
    };
    // Takes a grid row from the given column to its right edge.
    auto rowFrom = [grid, &items](int row, int firstColumn) {
        for (int column = firstColumn; grid && column < grid->columnCount(); ++column) {
            if (QLayoutItem *item = grid->itemAtPosition(row, column))
                items << item;
        }
    };
    // Follows m_layoutKind, the kind the present widget was built for, because the cell positions
    // belong to that form. Moving a button in a form means changing them here.
    if (m_layoutKind == gantryKind) {
        switch (axis) {
        // On the gantry X lies left and right of the centre cell, Y above and below it and Z in
        // column 4. B and C fill rows 0 and 1 from column 5 on.
        case 0: at(1, 0); at(1, 2); break;
        case 1: at(0, 1); at(2, 1); break;
        case 2: at(0, 4); at(2, 4); break;
        case 3: every(m_cmdWidget->arrowsALayout()); break;
        case 4: rowFrom(0, 5); break;
        default: rowFrom(1, 5); break;
        }
    } else if (m_layoutKind == latheKind) {
        switch (axis) {
        // On the lathe X is vertical and Z horizontal, the other axes each having a layout of
        // their own.
        case 0: at(0, 1); at(2, 1); break;
        case 1: every(m_cmdWidget->yLayout()); break;
        case 2: at(1, 0); at(1, 2); break;
        case 3: every(m_cmdWidget->aLayout()); break;
        case 4: every(m_cmdWidget->bLayout()); break;
        default: every(m_cmdWidget->cLayout()); break;
        }
    }
    return items;
}

QList<QLayoutItem *> JogWidget::axisSettingsItems(int axis) const
{
    QList<QLayoutItem *> items;
    QGridLayout *grid = ui->gridFeedStep;
    // Axis 2 (Z) covers rows 5 and 6, the same numbering onInitDone uses for its connections.
    for (int row = 2 * axis + 1; row <= 2 * axis + 2; ++row) {
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (QLayoutItem *item = grid->itemAtPosition(row, column))
                items << item;
        }
    }
    return items;
}

void JogWidget::buildAxisLines()
{
    // Deletes the lines but not the items they list. The new ones get their state only when
    // updateAxisLines calls setShown.
    qDeleteAll(m_axisLines);
    m_axisLines.clear();
    for (int axis = 0; axis < 6; ++axis)
        m_axisLines << new AxisLine(axis, arrowItems(axis) + axisSettingsItems(axis));
}

void JogWidget::updateAxisLines()
{
    MainSettings *s = settings();
    if (!s || m_axisLines.size() != 6)
        return;
    // Bit 0 stands for X and bit 5 for C: a mask of 7 shows X, Y and Z and hides A, B and C.
    const int mask = s->shownAxes();
    auto shown = [mask](int axis) { return (mask & (1 << axis)) != 0; };
    const bool x = shown(0);
    const bool y = shown(1);
    const bool z = shown(2);
    // On a gantry the selectors of the X line serve others too: its step covers X, Y and Z, its
    // feed X and Y. Y therefore shows arrows only, and Z adds a feed of its own.
    if (machineKind() != latheKind) {
        ui->lbl_stepXYZ->setText(tr("Step XYZ:"));
        ui->lbl_feedXY->setText(tr("Feed XY:"));
        m_axisLines.at(0)->setShown(x, x, x);
        m_axisLines.at(1)->setShown(y, false, false);
        m_axisLines.at(2)->setShown(z, false, true);
    } else if (s->jogLatheSeparateXZStepFeed.value()) {
        ui->lbl_stepXYZ->setText(tr("Step X:"));
        ui->lbl_feedXY->setText(tr("Feed X:"));
        m_axisLines.at(0)->setShown(x, x, x);
        m_axisLines.at(1)->setShown(y, y, y);
        m_axisLines.at(2)->setShown(z, z, z);
    } else {
        // With a shared selector the X line serves X and Z, so Z shows arrows only while Y keeps
        // its own step and feed.
        ui->lbl_stepXYZ->setText(tr("Step XZ:"));
        ui->lbl_feedXY->setText(tr("Feed XZ:"));
        m_axisLines.at(0)->setShown(x, x, x);
        m_axisLines.at(1)->setShown(y, y, y);
        m_axisLines.at(2)->setShown(z, false, false);
    }
    for (int axis = 3; axis < 6; ++axis)
        m_axisLines.at(axis)->setShown(shown(axis), shown(axis), shown(axis));
}

// Steps and feeds -------------------------------------------------------------------------

void JogWidget::sendSteps()
{
    if (!m_jogController)
        return;
    // An axis whose step selector is not shown takes the shared value. On a gantry, where neither
    // Y nor Z shows one, a step of 0.5 is sent as 0.5 for X, Y and Z.
    const bool ownY = m_axisLines.size() == 6 && m_axisLines.at(1)->stepShown();
    const bool ownZ = m_axisLines.size() == 6 && m_axisLines.at(2)->stepShown();
    const double xyz = ui->cboJogStepXYZ->currentNumber();
    m_jogController->setSteps(Vector6D(xyz, ownY ? ui->cboJogStepY->currentNumber() : xyz,
                                       ownZ ? ui->cboJogStepZ->currentNumber() : xyz,
                                       ui->cboJogStepA->currentNumber(), ui->cboJogStepB->currentNumber(),
                                       ui->cboJogStepC->currentNumber()));
}

void JogWidget::sendFeeds()
{
    if (!m_jogController)
        return;
    // On a gantry with Z shown, feeds of 1000 for XY and 300 for Z are sent as 1000, 1000, 300. On
    // a lathe with a shared selector Z gets the X value instead.
    const bool ownY = m_axisLines.size() == 6 && m_axisLines.at(1)->feedShown();
    const bool ownZ = m_axisLines.size() == 6 && m_axisLines.at(2)->feedShown();
    const double xy = ui->cboJogFeedXY->currentNumber();
    // The rotary feeds take whole numbers only.
    auto integer = [](const QComboBox *box) { return box->currentText().toInt(nullptr, 10); };
    // For A, B and C a text that is no whole number, such as "12.5" or an empty one, is sent as 0.
    m_jogController->setFeeds(Vector6D(xy, ownY ? ui->cboJogFeedY->currentNumber() : xy,
                                       ownZ ? ui->cboJogFeedZ->currentNumber() : xy, integer(ui->cboJogFeedA),
                                       integer(ui->cboJogFeedB), integer(ui->cboJogFeedC)));
}

void JogWidget::initOnHoldStep()
{
    // Filled before the connection is made, because adding to an empty box selects its first entry
    // and would otherwise write 0.01 into the setting.
    ui->cboOnHoldStep->addItems({QStringLiteral("0.01"), QStringLiteral("0.1"), QStringLiteral("1")});
    connect(ui->cboOnHoldStep, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (m_jogController)
            m_jogController->setOnHoldStep(text.toDouble());
        if (MainSettings *s = settings())
            s->moveOnHoldStep.setValue(text);
    });
    // The controller still needs a first value, since the handler above runs only on later
    // changes.
    if (m_jogController)
        m_jogController->setOnHoldStep(ui->cboOnHoldStep->currentText().toDouble());
}

// Title and state ---------------------------------------------------------------------------

bool JogWidget::isKeyboardJogActive() const
{
    // A missing executor counts as not running, while a missing or invalid status and missing
    // settings all turn keyboard jogging off.
    if (mainExecutor() && mainExecutor()->isRunning())
        return false;
    controller::CncStatus *status = appCncStatus();
    if (!status || !status->isValid())
        return false;
    MainSettings *s = settings();
    return s && s->keyboardControl.value();
}

void JogWidget::updateTitle()
{
    QString title = tr("Jog");
    // The values are shown only while the group is folded and its selectors are out of sight. A
    // step of 0.1 with feeds 1000 and 300 gives "Jog (0.1/1000/300)", a step of 0 "Jog
    // (C/1000/300)".
    if (!ui->grpJog->isChecked() && isKeyboardJogActive()) {
        const QString step = ui->cboJogStepXYZ->currentNumber() > 0 ? ui->cboJogStepXYZ->currentText() : tr("C");
        title += QStringLiteral(" (%1/%2/%3)").arg(step, ui->cboJogFeedXY->currentText(), ui->cboJogFeedZ->currentText());
    }
    ui->grpJog->setTitle(title);
}

void JogWidget::onGroupToggled(bool checked)
{
    updateTitle();
    repolishWidget(ui->grpJog, false);
    // Unchecking the group folds it up to its title.
    ui->widgetJog->setVisible(checked);
}

void JogWidget::setOverrided()
{
    ui->grpJog->setProperty("overrided", isKeyboardJogActive());
    // A Qt style sheet does not react to a changed dynamic property until the widget is polished
    // again.
    repolishWidget(ui->grpJog, false);
    updateTitle();
}

void JogWidget::updateSettingsEnabled()
{
    controller::CncStatus *status = appCncStatus();
    // A missing executor or status does not lock the selectors; a running program or a status
    // without host control does.
    const bool enabled =
        !(mainExecutor() && mainExecutor()->isRunning()) && (!status || status->isHostControl());
    for (QLabel *label : ui->w_settings->findChildren<QLabel *>())
        label->setEnabled(enabled);
    for (QComboBox *box : ui->w_settings->findChildren<QComboBox *>())
        box->setEnabled(enabled);
}

void JogWidget::updateMoveOnHold()
{
    MainSettings *s = settings();
    // Needs a paused program and the setting that allows moving on hold; otherwise the hold step
    // and its label are both disabled and hidden.
    const bool onHold = mainExecutor() && mainExecutor()->isPaused() && s && s->allowWorkZeroChangeOnHold.value();
    ui->lbl_onHoldStep->setEnabled(onHold);
    ui->cboOnHoldStep->setEnabled(onHold);
    ui->lbl_onHoldStep->setVisible(onHold);
    ui->cboOnHoldStep->setVisible(onHold);
    if (!onHold || !m_cmdWidget)
        return;
    // Only enables X, Y and Z, never disables them: when the hold ends, the next updateView sets
    // them by canJog again.
    for (QToolButton *button : {m_cmdWidget->xPlusButton(), m_cmdWidget->xMinusButton(), m_cmdWidget->yPlusButton(),
                                m_cmdWidget->yMinusButton(), m_cmdWidget->zPlusButton(), m_cmdWidget->zMinusButton()}) {
        if (button)
            button->setEnabled(true);
    }
}

void JogWidget::updateView()
{
    updateSettingsEnabled();
    const bool canJog = m_jogController && m_jogController->canJog();
    const bool canStop = m_jogController && m_jogController->canStop();
    // Comes before updateMoveOnHold, which may enable some of these buttons again during a hold;
    // the other way round its work would be undone here.
    for (QToolButton *button : qAsConst(m_arrowButtons))
        button->setEnabled(canJog);
    if (m_cmdWidget)
        m_cmdWidget->stopButton()->setEnabled(canStop);
    MainSettings *s = settings();
    const QString font = QStringLiteral("font-size: %1").arg(s ? s->fontSize.value() : 11);
    for (ComboBoxKey *box : {ui->cboJogStepXYZ, ui->cboJogFeedXY, ui->cboJogFeedZ})
        box->setStyleSheet(font);
    updateMoveOnHold();
    controller::CncInfo *info = appCncInfo();
    const bool extension = info && info->isExtensionBoard();
    // An extension board hides the panel here whatever panelJogVisible says; without settings it
    // is shown.
    setVisible(!extension && (!s || s->panelJogVisible.value()));
}

// Settings ---------------------------------------------------------------------------------

void JogWidget::applyButtonSettings()
{
    MainSettings *s = settings();
    const int buttons = s ? s->panelJogButtons.value() : 0;
    // Must come first, as everything below works on the present arrow widget.
    rebuildCmdWidget();
    // Before sending, because sendFeeds and sendSteps ask the axis lines which selectors are in
    // use, and the labels and flags may just have changed.
    updateAxisLines();
    sendFeeds();
    sendSteps();
    // Setting value 0 puts the saved icons back; any other value removes them, leaving the buttons
    // to show their text.
    for (QToolButton *button : qAsConst(m_arrowButtons))
        button->setIcon(buttons == 0 ? button->property(arrowIconProperty).value<QIcon>() : QIcon());
    updateView();
    updateDiagonals();
    setVisible(!s || s->panelJogVisible.value());
    attachToTheme(m_cmdWidget);
    if (buttons == 0) {
        // Asked for after the icons are back on the buttons, so that the restored ones are
        // refreshed.
        if (ThemeManager *themes = ThemeManager::instance())
            themes->refreshIcons();
    }
    setLatheXCaptions();
}

void JogWidget::setLatheXCaptions()
{
    if (!m_cmdWidget || machineKind() != latheKind)
        return;
    // Captions follow buttonDirection: on the opposite side the X minus button moves by +1 in X
    // and so has to read X+. Changing one without the other would make the label contradict the
    // motion.
    const bool opposite = cutterOppositeSide();
    const QString upper = opposite ? QStringLiteral("X+") : QStringLiteral("X-");
    const QString lower = opposite ? QStringLiteral("X-") : QStringLiteral("X+");
    m_cmdWidget->xMinusButton()->setText(upper);
    m_cmdWidget->xMinusButton()->setToolTip(upper);
    m_cmdWidget->xPlusButton()->setText(lower);
    m_cmdWidget->xPlusButton()->setToolTip(lower);
}

void JogWidget::updateDiagonals()
{
    if (!m_cmdWidget || machineKind() == latheKind)
        return;
    MainSettings *s = settings();
    bool visible = false;
    if (s && s->jogDiagonalButtonsVisible.value()) {
        const int mask = s->shownAxes();
        // Diagonals move X and Y together, so both bits must be set: a mask of 3 shows them, 5 (X
        // and Z) does not.
        visible = (mask & 1) && (mask & 2);
    }
    for (QToolButton *button : {m_cmdWidget->yPlusXPlusButton(), m_cmdWidget->yPlusXMinusButton(),
                                m_cmdWidget->yMinusXPlusButton(), m_cmdWidget->yMinusXMinusButton()}) {
        // An arrangement may lack a diagonal and return null for it.
        if (button)
            button->setVisible(visible);
    }
}

void JogWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Applied again at every showing, so that the diagonals match the settings as they are then.
    updateDiagonals();
}
