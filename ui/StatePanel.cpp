/*
 * Fills a form with two pages of coordinate rows, keeps it in step with the board's status and
 * turns clicks into commands. onInitDone builds rows and menus, connects the signals and then runs
 * the update methods once, so the first picture waits for no signal. Until then m_rows is empty
 * and loops over it do nothing; afterwards an index in m_rows is the axis number. Positions flow
 * through showCoordinates into the spin boxes. A typed work position goes the other way, from
 * editWorkPosition through applyWorkPosition to modal_frame.
 */
#include "ui/StatePanel.h"

#include "ui_StatePanel.h"

#include "controller/BluetoothState.h"
#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/WorkPosition.h"
#include "controller/command/BluetoothCommand.h"
#include "controller/config/Config.h"
#include "controller/connection/Connection.h"
#include "core/Format.h"
#include "core/ObjectHelpers.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ModalFrame.h"
#include "machine/IControlFunctions.h"
#include "settings/MainSettings.h"
#include "machine/ui/DialogConfirmZeroWork.h"
#include "ui/UiResources.h"
#include "ui/properties/frmBluetoothInfo.h"
#include "widgets/RelativeDoubleValidator.h"
#include "widgets/ThemeManager.h"
#include "widgets/UserInteractionBlocker.h"
#include "widgets/WidgetUtils.h"

#include <QDebug>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

using controller::config::ConfigKeys;

namespace {

// Null while there is no MainProvider. applySettings then falls back to 3 decimals and all six
// axes.
MainSettings *mainSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

void setWidgetClass(QWidget *widget, const QString &name)
{
    // The status updates call this again and again with the same class; returning here spares the
    // widget a new styling when nothing changed.
    if (widget->property("class").toString() == name)
        return;
    if (ThemeManager *themes = ThemeManager::instance())
        themes->setWidgetClass(widget, name);
    else
        setStyleClass(widget, name, false);
}

// Rounds to the nearest whole pixel: a 24 pixel button with factor 0.6 gives 14.4 and so 14, with
// factor 0.55 it gives 13.2 and so 13.
int scaled(int size, double factor)
{
    return int(std::floor(size * factor + 0.5));
}

QToolButton *rowButton(QWidget *page, const QString &icon, const QString &toolTip)
{
    auto *button = new QToolButton(page);
    button->setMinimumSize(24, 24);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    button->setProperty("class", QStringLiteral("btn"));
    return button;
}

} // namespace

// Only the "Work" radio button is bound to the setting. The page itself follows through its
// toggled signal, which runs updateCoordinatesPage.
QList<ui_binders::UIBinder *> settings_adapter::StatePanel::getBinders(Ui::StatePanel *form, MainSettings *settings)
{
    if (!form || !settings)
        return {};
    return {new ui_binders::Checked<QRadioButton>(form->radCoordinatesWork, &settings->coordinatesWork)};
}

// --- coordinate row ------------------------------------------------------------

void StatePanel::CoordinateRow::build(QWidget *page, QGridLayout *grid)
{
    // axis and work must be set before build is called: they choose the name, icons and tool tips
    // here and the grid row below.
    const QString name = controller::axisIdName(controller::AxisId(axis));
    label = new QLabel(QStringLiteral("%1:").arg(name), page);
    label->setProperty("class", QStringLiteral("coordinates"));
    moveButton = rowButton(page, QStringLiteral(":/images/move-left.png"),
                           work ? QWidget::tr("Move %1 to work zero").arg(name)
                                : QWidget::tr("Move %1 to machine zero").arg(name));
    value = new QDoubleSpinBox(page);
    value->setReadOnly(true);
    value->setAlignment(Qt::AlignCenter);
    value->setButtonSymbols(QAbstractSpinBox::NoButtons);
    value->setDecimals(3);
    // A starting range only: showCoordinates widens it when a position lies outside, since a spin
    // box cuts a value to its range.
    value->setRange(-10000, 10000);
    value->setProperty("class", QStringLiteral("coordinates"));
    actionButton = rowButton(page, work ? QStringLiteral(":/images/zero.png") : QStringLiteral(":/images/home.png"),
                             work ? QWidget::tr("Zero %1").arg(name) : QWidget::tr("Home %1").arg(name));
    grid->addWidget(label, axis, 0);
    grid->addWidget(moveButton, axis, 1);
    grid->addWidget(value, axis, 2);
    grid->addWidget(actionButton, axis, 3);
}

QList<QWidget *> StatePanel::CoordinateRow::widgets() const
{
    return {label, moveButton, value, actionButton};
}

// The zero icon on the work page fills its button, while the home icon takes 0.55 of it. Only the
// icon size differs, so the buttons of both pages stay equal.
void StatePanel::CoordinateRow::setButtonSize(int size)
{
    moveButton->setFixedSize(size, size);
    actionButton->setFixedSize(size, size);
    const int move = scaled(size, 0.6);
    moveButton->setIconSize(QSize(move, move));
    const int action = scaled(size, work ? 1.0 : 0.55);
    actionButton->setIconSize(QSize(action, action));
}

// --- panel -----------------------------------------------------------------------

StatePanel::StatePanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::StatePanel([this]() { return ui; })
    , ui(nullptr)
    , m_blocker(new UserInteractionBlocker(this))
{
    // Done in the body, after the settings adapter base was built. That base therefore gets a
    // function that reads ui when asked; a copy of the pointer taken in the initialiser list would
    // not be this form.
    initUiResources();
    ui = new Ui::StatePanel;
    ui->setupUi(this);
    ui->mobileModeButton->installEventFilter(m_blocker);
}

StatePanel::~StatePanel()
{
    delete ui;
}

void StatePanel::onInitDone()
{
    // Filled rows mean that the panel is already set up. A second run would add the widgets and
    // connections twice.
    if (!m_rows.isEmpty())
        return;
    connect(ui->radCoordinatesMachine, &QRadioButton::toggled, this, &StatePanel::updateCoordinatesPage);
    connect(ui->radCoordinatesWork, &QRadioButton::toggled, this, &StatePanel::updateCoordinatesPage);
    // The request goes first but is not waited for: the dialog opens at once on the same
    // BluetoothState that the answer fills later.
    connect(ui->bluetoothButton, &QToolButton::clicked, this, [this]() {
        requestBluetoothInfo();
        showBluetoothInfo();
    });
    createAxisRows();
    // Needs the rows made just before, because it hangs a menu on each row's zero button.
    initWorkPosMenu();

    m_bluetoothState = new controller::BluetoothState(appCncDataProvider(), this);
    connect(m_bluetoothState, &controller::BluetoothState::changed, this, &StatePanel::updateBluetoothState);
    if (controller::CncStatus *status = appCncStatus()) {
        // The status matters to the Bluetooth button too: updateBluetoothState decides from it
        // whether clicks are let through.
        connect(status, &controller::CncStatus::statusChanged, this, &StatePanel::updateBluetoothState);
        connect(status, &controller::CncStatus::mpgChanged, this, &StatePanel::updateMobileAppState);
        connect(status, &controller::CncStatus::machinePosChanged, this, &StatePanel::updateMachinePosition);
    }
    if (controller::WorkPosition *position = appWorkPosition())
        connect(position, &controller::WorkPosition::changed, this, &StatePanel::updateWorkPosition);
    ui->txtStatus->setController(appController());

    updateBluetoothState();
    updateMobileAppState();
    updateCoordinatesPage();
    updateWorkPosition();
    updateMachinePosition();
}

void StatePanel::createAxisRows()
{
    for (int i = 0; i < 6; ++i) {
        AxisRows pair;
        pair.work.axis = i;
        pair.work.work = true;
        pair.work.build(ui->pageCoordinatesWork, ui->gridCoordinatesWork);
        pair.machine.axis = i;
        pair.machine.work = false;
        pair.machine.build(ui->pageCoordinatesMachine, ui->gridCoordinatesMachine);
        // The handlers below capture this number by value. A reference to pair would dangle, as
        // pair is local to one pass of the loop.
        const auto axis = controller::AxisId(i);
        connect(pair.work.actionButton, &QToolButton::clicked, this, [this, axis]() {
            // Zeroing overwrites the present work offset of the axis, so it is confirmed first;
            // the three other buttons act at once.
            if (!DialogConfirmZeroWork::confirm(controller::axisIdName(axis)))
                return;
            // Control functions are looked up at each click, not kept from start-up, and a click
            // without them does nothing.
            if (IControlFunctions *functions = controlFunctions())
                functions->zeroAxis(axis);
        });
        connect(pair.work.moveButton, &QToolButton::clicked, this, [this, axis]() {
            if (IControlFunctions *functions = controlFunctions())
                functions->goTo(axis);
        });
        connect(pair.machine.actionButton, &QToolButton::clicked, this, [this, axis]() {
            if (IControlFunctions *functions = controlFunctions())
                functions->homeAxis(axis);
        });
        connect(pair.machine.moveButton, &QToolButton::clicked, this, [this, axis]() {
            if (IControlFunctions *functions = controlFunctions())
                functions->goToMachine(axis);
        });
        // The copy holds the same widget pointers, and the pages own the widgets. Appending in the
        // order of i is what makes the list index equal the axis number.
        m_rows << pair;
    }
    // Column 2 holds the value, so spare width goes to the number and not to the buttons.
    ui->gridCoordinatesWork->setColumnStretch(2, 1);
    ui->gridCoordinatesMachine->setColumnStretch(2, 1);
}

void StatePanel::initWorkPosMenu()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const CoordinateRow &row = m_rows.at(i).work;
        auto *menu = new QMenu(this);
        QAction *change = menu->addAction(tr("Change"));
        connect(change, &QAction::triggered, this, [this, i]() { editWorkPosition(i); });
        // The popup mode stays at Qt's default, delayed: a short click still zeroes the axis, and
        // holding the button down opens the menu.
        row.actionButton->setMenu(menu);
        row.actionButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator {width: 0px}"));
        // Mouse events over the number reach the line edit inside the spin box, not the spin box,
        // so the filter has to sit on that child.
        if (auto *edit = row.value->findChild<QLineEdit *>()) {
            InplaceFilter::create(edit)->setFilter(
                [this, edit, i](QEvent *) {
                    if (!edit->isEnabled())
                        return false;
                    editWorkPosition(i);
                    // True consumes the double click, so the line edit does not select text behind
                    // the dialog that has just been opened.
                    return true;
                },
                {QEvent::MouseButtonDblClick});
        }
    }
}

void StatePanel::editWorkPosition(int axis)
{
    // The index is checked because this method is public. The state is checked here and again in
    // applyWorkPosition, as it can change while the dialog is open.
    if (axis < 0 || axis >= m_rows.size() || !canSendCommands())
        return;
    controller::config::Config *config = appConfig();
    // The travel keys of the axes follow one another, so the X key plus the axis number is the key
    // of that axis. A board that reports no travel for it gets no dialog, as there would be no
    // limits for the validator.
    if (!config || !config->contains(ConfigKeys::MAX_TRAVEL_VALUE_X + axis))
        return;
    const double max = config->maxTravel(axis);
    // The value as displayed, rounded to the shown decimals. A relative entry counts from this
    // number, even if the display moves on while the dialog is open.
    const double current = m_rows.at(axis).work.value->value();

    auto *dialog = new QInputDialog(this, Qt::Dialog);
    // A child of the dialog, so it is still alive when the finished handler hands it to
    // applyWorkPosition, and it goes away with the dialog.
    auto *validator = new RelativeDoubleValidator(-max, max, 3, dialog);
    connect(dialog, &QDialog::finished, this, [this, dialog, axis, current, validator](int result) {
        if (result == QDialog::Accepted)
            applyWorkPosition(axis, current, dialog->textValue(), validator);
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    dialog->setObjectName(QStringLiteral("workPositionDialog"));
    dialog->setLabelText(tr("Work position %1:").arg(controller::axisIdName(controller::AxisId(axis))));
    dialog->setWindowTitle(window()->windowTitle());
    // A text entry: a step such as "+(-5)" is no number a spin box would take.
    dialog->setInputMode(QInputDialog::TextInput);
    // Accepted as it stands, the text is the value the line writes back.
    dialog->setTextValue(formatGcodeNumber(current));
    QLineEdit *edit = dialog->findChild<QLineEdit *>();
    if (edit)
        edit->setValidator(validator);
    dialog->open();
    // The dialog makes its buttons when it is first shown.
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QPushButton *ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (edit && ok) {
        // A validator keeps out only impossible keys. Unfinished text such as "+(" may stay in the
        // field, and this keeps OK disabled until the text is a whole value.
        const auto check = [edit, ok]() { ok->setEnabled(edit->hasAcceptableInput()); };
        connect(edit, &QLineEdit::textChanged, dialog, check);
        // textChanged does not fire for the text already set, so the button's first state is
        // worked out by hand.
        check();
    }
}

// Turns the text into an absolute value and sends it as a G10 L20 line, which gives the present
// position that coordinate without moving the axis. Nothing is sent if commands are barred, the
// text is no value or there is no controller.
void StatePanel::applyWorkPosition(int axis, double current, QString text, RelativeDoubleValidator *validator)
{
    if (!canSendCommands())
        return;
    // The validator remembers the last text it saw, which is not the final
    // one after a refused key ("+(-5)" and then "+(-5)x" left it without the
    // relative entry): the final text is read again here.
    int pos = 0;
    if (validator->validate(text, pos) != QValidator::Acceptable) {
        qWarning() << "[state]" << "Work position not changed: not a value:" << text;
        return;
    }
    double value = validator->value();
    // A step is added to the value seen when the dialog opened: with 12.5 shown, "+(-5)" gives -5
    // + 12.5 = 7.5, and that is sent as an absolute coordinate.
    if (validator->isRelative())
        value += current;
    controller::Controller *c = appController();
    if (!c)
        return;
    // The value is in the units the board reports positions in, and goes to
    // the system the board has selected: both read from the board first,
    // whatever units a program left it in.
    // While the report units are not known, the frame reads them first.
    const QString name = controller::axisIdName(controller::AxisId(axis));
    // The function runs once the board's state is known, possibly after this method has returned,
    // so name and value are captured as copies.
    modal_frame::send(c, this, [this, name, value](const modal_frame::BoardState &state) {
        modal_frame::Lines made;
        made.units = modal_frame::Units::Reported;
        // An empty word means that no system from G54 to G59 is selected. The lines then stay
        // empty, and the reason goes into made.refusal. Otherwise the word already includes its
        // letter: for "P1" and axis X the line starts "G10 L20 P1 X".
        const QString p = modal_frame::systemWord(state, &made.refusal);
        // The answer came later: the machine may have been started meanwhile.
        if (!p.isEmpty() && canSendCommands())
            made.lines << QStringLiteral("G10 L20 %1 %2%3")
                              .arg(p, name,
                                   formatGcodeNumber(value, state.reportInches ? GcodeUnits::Inches
                                                                               : GcodeUnits::Millimetres));
        return made;
    }, {}, tr("the work offset of %1").arg(name));
}

void StatePanel::updateCoordinatesPage()
{
    // Page 0 is the machine page, page 1 the work page. Both radio buttons report a switch, so
    // this can run twice for one click; the second run finds the page already right.
    const int page = ui->radCoordinatesMachine->isChecked() ? 0 : 1;
    if (ui->stackCoordinates->currentIndex() != page)
        ui->stackCoordinates->setCurrentIndex(page);
}

namespace {

// Writes up to six positions into the boxes of one page. A row hidden by the axes mask is updated
// as well, so it is right when it is shown again.
void showCoordinates(const QList<StatePanel::AxisRows> &rows, const Vector6D &position, bool work)
{
    for (int i = 0; i < rows.size() && i < 6; ++i) {
        QDoubleSpinBox *box = work ? rows.at(i).work.value : rows.at(i).machine.value;
        const double value = position[i];
        // The range has to grow before setValue, which would cut the number: 12500 in a range of
        // ±10000 makes it ±100000. The wider range stays afterwards.
        if (value > box->maximum() || value < box->minimum()) {
            const double maximum = box->maximum() * 10;
            box->setRange(-maximum, maximum);
        }
        box->setValue(value);
    }
}

} // namespace

void StatePanel::updateMachinePosition()
{
    if (controller::CncStatus *status = appCncStatus())
        showCoordinates(m_rows, status->machinePosition(), false);
}

void StatePanel::updateWorkPosition()
{
    if (controller::WorkPosition *position = appWorkPosition())
        showCoordinates(m_rows, position->position(), true);
}

void StatePanel::updateBluetoothState()
{
    if (!m_bluetoothState)
        return;
    QToolButton *button = ui->bluetoothButton;
    const bool configured = m_bluetoothState->isModuleConfigured();
    const bool active = m_bluetoothState->isActive();
    // Three cases: no module configured disables the button, an active module shows green, and a
    // configured but inactive one shows red yet can still be clicked.
    if (!configured) {
        button->setToolTip(tr("Bluetooth disabled"));
        setWidgetClass(button, QStringLiteral("btn"));
        button->setEnabled(false);
    } else if (active) {
        button->setToolTip(tr("Bluetooth module configured"));
        setWidgetClass(button, QStringLiteral("btn success"));
        button->setEnabled(true);
    } else {
        button->setToolTip(tr("Bluetooth module not configured"));
        setWidgetClass(button, QStringLiteral("btn danger"));
        button->setEnabled(true);
    }
    // The module is asked only while the machine stands.
    button->removeEventFilter(m_blocker);
    controller::CncStatus *status = appCncStatus();
    if (!(status && status->isIdleOrAlarm()))
        button->installEventFilter(m_blocker);
}

void StatePanel::updateMobileAppState()
{
    controller::CncStatus *status = appCncStatus();
    // Without a status the mobile mode counts as not active.
    const bool mobile = status && status->isMpgControl();
    setWidgetClass(ui->mobileModeButton, mobile ? QStringLiteral("btn success") : QStringLiteral("btn danger"));
    ui->mobileModeButton->setToolTip(mobile ? tr("Mobile app active") : tr("Mobile app not active"));
}

void StatePanel::requestBluetoothInfo()
{
    controller::Controller *c = appController();
    if (!c)
        return;
    // Its own internal context keeps the query out of the console.
    auto context = SharedPtrDelayedDelete::create<controller::command::InternalContext>();
    auto command = SharedPtrDelayedDelete::create<controller::command::BluetoothCommand>(context);
    // A guarded pointer: it turns null if the state object is deleted before the answer arrives.
    QPointer<controller::BluetoothState> state = m_bluetoothState;
    // A raw pointer on purpose: a shared pointer held by the command's own connection would keep
    // the command alive for good. The command is the sender of the signal, so it exists while the
    // handler runs.
    controller::command::BluetoothCommand *raw = command.data();
    connect(command.data(), &controller::command::Command::receivedResponse, this, [state, raw]() {
        // An answer that yields no info leaves the earlier state as it was.
        if (state && raw->info())
            state->setInfo(*raw->info());
    });
    c->send(command);
}

void StatePanel::showBluetoothInfo()
{
    auto *dialog = new frmBluetoothInfo(m_bluetoothState, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Works with whatever exists: each missing object counts as "no", so without a controller both
// halves of the panel are disabled.
void StatePanel::updateControlsState()
{
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    ui->stateUpperWidget->setEnabled(c && c->isConnected());
    controller::connection::Connection *link = c ? c->connection() : nullptr;
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    // Stricter than the upper half: besides an open connection the board must have delivered a
    // valid status.
    ui->stateLowerWidget->setEnabled(link && link->isConnected() && status && status->isValid());

    IControlFunctions *functions = controlFunctions();
    // The control functions have the first say on whether commands may go out; the panel's own
    // check stands in only when there are none.
    const bool send = functions ? functions->canSendCommands() : canSendCommands();
    const bool homeAxis = functions && functions->canHomeAxis();
    for (const AxisRows &pair : qAsConst(m_rows)) {
        for (const CoordinateRow *row : {&pair.work, &pair.machine}) {
            row->actionButton->setEnabled(send);
            row->moveButton->setEnabled(send);
        }
        // The home button turns green only if single axes can be homed at all and the status
        // reports this one as homed.
        const bool homed = homeAxis && status && status->isAxisHomed(controller::AxisId(pair.machine.axis));
        setWidgetClass(pair.machine.actionButton, homed ? QStringLiteral("btn success") : QStringLiteral("btn"));
    }
    ui->gridCoordinatesMachine->update();
    // Lays the grid out at once instead of at the next pass of the event loop.
    ui->gridCoordinatesMachine->activate();
    controller::CncInfo *info = c ? c->cncInfo() : nullptr;
    ui->stateUpperWidget->setVisible(!(info && info->isExtensionBoard()));
}

void StatePanel::applySettings()
{
    MainSettings *settings = mainSettings();
    const int decimals = settings && settings->units.value() != 0 ? 4 : 3;
    for (const AxisRows &pair : qAsConst(m_rows)) {
        pair.work.value->setDecimals(decimals);
        pair.machine.value->setDecimals(decimals);
    }
    controller::CncInfo *info = MainProvider::instance() && appController() ? appCncInfo() : nullptr;
    // With an extension board the upper half is hidden as a whole, so the axes mask below has
    // nothing to decide.
    if (info && info->isExtensionBoard()) {
        ui->stateUpperWidget->hide();
        return;
    }
    const int mask = settings ? settings->shownAxes() : 0x3f;
    for (const AxisRows &pair : qAsConst(m_rows)) {
        // Bit n of the mask stands for axis n. A mask of 7 shows axes 0 to 2: for axis 3, 7 >> 3
        // is 0 and the row is hidden. The default 0x3f shows all six.
        const bool shown = (mask >> pair.work.axis) & 1;
        for (QWidget *w : pair.work.widgets() + pair.machine.widgets())
            w->setVisible(shown);
    }
    ui->gridCoordinatesWork->invalidate();
    ui->gridCoordinatesMachine->invalidate();
}

void StatePanel::adjustButtonSizes()
{
    if (m_rows.isEmpty())
        return;
    // All value boxes are built alike, so the first one's preferred height serves as the side of
    // the square buttons in every row.
    const int size = m_rows.first().machine.value->sizeHint().height();
    for (AxisRows &pair : m_rows) {
        pair.machine.setButtonSize(size);
        pair.work.setButtonSize(size);
    }
}
