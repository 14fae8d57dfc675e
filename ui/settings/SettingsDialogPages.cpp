/*
 * Builds settings pages in code, each a titled group box of named widgets, and pairs most of those
 * widgets with attributes of MainSettings through binders. The base class makes the box and offers
 * small factories for common widgets; each page's constructor fills the box and wires the controls
 * that steer one another. binders() then uses the finished widgets to connect the page to one
 * settings object. The binders are given addresses inside that object, so it has to outlive them.
 */
#include "ui/settings/SettingsDialogPages.h"

#include "macros/ui/MacroListWidget.h"
#include "settings/MainSettings.h"
#include "ui/settings/ShownValueBinder.h"
#include "widgets/GroupBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace ui_binders;

namespace {

// Returns the widget with its own type, so that creating it, naming it and storing it in a member
// fit into one expression. The name is copied into a QString, so the buffer passed in need not
// live on.
template<typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// This runs before the constructor of the derived page, so m_box and m_boxLayout are ready when
// that page starts to add its widgets.
SettingsDialogPage::SettingsDialogPage(QWidget *parent, const QString &boxName, const QString &title)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_box = new GroupBox(this);
    m_box->setObjectName(boxName);
    m_box->setTitle(title);
    m_boxLayout = new QVBoxLayout(m_box);
    layout->addWidget(m_box);
    // The box keeps its height at the top of a taller page.
    layout->addStretch();
}

// The group box is the parent from the start, so Qt deletes the check box with the page whichever
// layout it is put into later.
QCheckBox *SettingsDialogPage::checkBox(const char *name, const QString &text)
{
    return named(new QCheckBox(text, m_box), name);
}

// Appends at the end of the vertical list, so the order of calls in a page's constructor is the
// order on screen, top to bottom.
QCheckBox *SettingsDialogPage::addCheckBox(const char *name, const QString &text)
{
    QCheckBox *box = checkBox(name, text);
    m_boxLayout->addWidget(box);
    return box;
}

// QSpinBox clamps what it is given to its range: with a maximum of 99999, setting 120000 shows
// 99999.
QSpinBox *SettingsDialogPage::spinBox(const char *name, int maximum)
{
    auto *box = named(new QSpinBox(m_box), name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignCenter);
    box->setMaximum(maximum);
    return box;
}

QDoubleSpinBox *SettingsDialogPage::doubleSpinBox(const char *name, int decimals, double maximum)
{
    auto *box = named(new QDoubleSpinBox(m_box), name);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignCenter);
    // The decimals go before the maximum because setMaximum rounds the limit to the decimals in
    // force. With 2 decimals, a value of 1.239 set later is held as 1.24.
    box->setDecimals(decimals);
    box->setMaximum(maximum);
    return box;
}

// --- Sender ---------------------------------------------------------------------------

SenderSettingsPage::SenderSettingsPage(QWidget *parent)
    : SettingsDialogPage(parent, QStringLiteral("grpConnection_2"), tr("Sender"))
{
    chkAutoLine = addCheckBox("chkAutoLine", tr("Automatically set parser state before sending from selected line"));
    chkMachineHardLimits = addCheckBox("chkMachineHardLimits", tr("Check machine hard limits violation before start"));
    chkSequentialMode = addCheckBox("chkSequentialMode", tr("Sequential mode"));
    chkShowGCodeResult = addCheckBox("chkShowGCodeResult", tr("Show Gcode result on completing"));
    chkTaskPauseDefault = addCheckBox("chkTaskPauseDefault", tr("Pause before next task by default"));
    chkRadiusCompensation = addCheckBox("chkRadiusCompensation", tr("Radius compensation"));
    chkMacroBeforeTask = addCheckBox("chkMacroBeforeTask", tr("Add macros before task start"));
    w_beforeMacrolList = named(new MacroListWidget(groupBox()), "w_beforeMacrolList");
    boxLayout()->addWidget(w_beforeMacrolList);
    chkMacroAfterTask = addCheckBox("chkMacroAfterTask", tr("Add macros after task complete"));
    w_afterMacrolList = named(new MacroListWidget(groupBox()), "w_afterMacrolList");
    boxLayout()->addWidget(w_afterMacrolList);
    // Connects each slot named on_<object name>_<signal> to the child with that object name. It
    // has to come last, when the children exist and have their names. A renamed check box or slot
    // still compiles but loses its connection, with no more than a warning at run time.
    QMetaObject::connectSlotsByName(this);
}

// Several attributes are named quite differently from their widgets, for example
// chkMachineHardLimits and gCodeCheckLimitsBeforeStart, so this list is the place to look up which
// setting a box controls.
QList<UIBinder *> SenderSettingsPage::binders(MainSettings *s)
{
    return {checked(chkAutoLine, &s->autoLine),
            checked(chkMachineHardLimits, &s->gCodeCheckLimitsBeforeStart),
            checked(chkSequentialMode, &s->gCodeSequentialMode),
            checked(chkShowGCodeResult, &s->showGcodeResult),
            checked(chkTaskPauseDefault, &s->gcodePauseBeforeNextTask),
            checked(chkRadiusCompensation, &s->radiusCompensation),
            checked(chkMacroBeforeTask, &s->macrosBeforeTaskStart),
            checked(chkMacroAfterTask, &s->macrosAfterTaskComplete)};
}

// The slot asks the box itself and ignores the state argument. A hidden list takes no room in the
// vertical layout, so the rows below it move up.
void SenderSettingsPage::on_chkMacroBeforeTask_stateChanged(int)
{
    w_beforeMacrolList->setVisible(chkMacroBeforeTask->isChecked());
}

void SenderSettingsPage::on_chkMacroAfterTask_stateChanged(int)
{
    w_afterMacrolList->setVisible(chkMacroAfterTask->isChecked());
}

// --- Control --------------------------------------------------------------------------

ControlSettingsPage::ControlSettingsPage(QWidget *parent)
    : SettingsDialogPage(parent, QStringLiteral("groupBox_2"), tr("Control"))
{
    // Both helpers here append to the group box as well as create, so a label has to be made
    // directly before the field it describes.
    auto label = [this](const char *name, const QString &text) {
        auto *l = named(new QLabel(text, groupBox()), name);
        l->setIndent(0);
        l->setStyleSheet(QStringLiteral("padding-top: 3;"));
        boxLayout()->addWidget(l);
        return l;
    };
    auto command = [this](const char *name) {
        auto *edit = named(new QLineEdit(groupBox()), name);
        edit->setAlignment(Qt::AlignCenter);
        // The placeholder is only a hint on how to separate commands; while it shows, text() is
        // still empty.
        edit->setPlaceholderText(tr("Command 1; command 2; ..."));
        boxLayout()->addWidget(edit);
        return edit;
    };
    label_33 = label("label_33", tr("Safe position commands:"));
    txtSafeCommand = command("txtSafeCommand");
    lbl_moveToZero = label("lbl_moveToZero", tr("Move to working X=0,Y=0:"));
    txtAxisReturnCommand = command("txtAxisReturnCommand");
    chkUseHomePositionLimits = addCheckBox("chkUseHomePositionLimits", tr("Use home position limits"));
    chkUseToolHeightLimit = addCheckBox("chkUseToolHeightLimit", tr("Use tool height limit"));
    chkSafePositionOnGcodeAbort = addCheckBox("chkSafePositionOnGcodeAbort", tr("Go to safe position on G code programm abort"));
    chkConfirmZeroWork = addCheckBox("chkConfirmZeroWork", tr("Confirm to zero work coordinates"));
    chkAdvancedMode = addCheckBox("chkAdvancedMode", tr("Advanced mode"));
    chkGamepadDisable = addCheckBox("chkGamepadDisable", tr("Disable gamepad control when program collapsed"));
    chkZmoveOnHold = addCheckBox("chkZmoveOnHold", tr("Allow work zero change on hold"));
}

// No signal ties these switches to one another, so the order of this list has no effect on how the
// page behaves.
QList<UIBinder *> ControlSettingsPage::binders(MainSettings *s)
{
    return {checked(chkUseHomePositionLimits, &s->useHomePositionLimits),
            checked(chkUseToolHeightLimit, &s->useToolHeightLimit),
            checked(chkSafePositionOnGcodeAbort, &s->safePositionOnGcodeAbort),
            checked(chkConfirmZeroWork, &s->confirmZeroWork),
            checked(chkAdvancedMode, &s->advancedMode),
            checked(chkGamepadDisable, &s->gamepadControlWhenCollapsed),
            checked(chkZmoveOnHold, &s->allowWorkZeroChangeOnHold)};
}

// --- Heightmap ------------------------------------------------------------------------

HeightmapSettingsPage::HeightmapSettingsPage(QWidget *parent)
    : SettingsDialogPage(parent, QStringLiteral("groupBox_4"), tr("Heightmap"))
{
    auto *row = new QHBoxLayout;
    label_38 = named(new QLabel(tr("Heightmap probing feed:"), groupBox()), "label_38");
    // Together with the minimum set below, the box accepts 1 to 99999.
    txtHeightMapProbingFeed = spinBox("txtHeightMapProbingFeed", 99999);
    // The probes of the height map go at this feed: a board refuses F0.
    txtHeightMapProbingFeed->setMinimum(1);
    // font() gives a copy, so the changed font has to be set again to take effect.
    QFont font = txtHeightMapProbingFeed->font();
    font.setPointSize(9);
    txtHeightMapProbingFeed->setFont(font);
    row->addWidget(label_38);
    row->addWidget(txtHeightMapProbingFeed);
    // The stretch takes the spare width, which keeps the label and the box together at the left.
    row->addStretch();
    boxLayout()->addLayout(row);
}

// The lower limit corrects a setting in the same way as the upper one: a stored 0 is loaded as 1
// and saved as 1, and a stored 150000 becomes 99999.
QList<UIBinder *> HeightmapSettingsPage::binders(MainSettings *s)
{
    // Shown as stored: a feed above the box's maximum is written back as the maximum.
    return {shownValue(txtHeightMapProbingFeed, &s->heightmapProbingFeed)};
}

// --- Parser ---------------------------------------------------------------------------

ParserSettingsPage::ParserSettingsPage(QWidget *parent)
    : SettingsDialogPage(parent, QStringLiteral("grpParser"), tr("Parser"))
{
    label_32 = named(new QLabel(tr("Arc approximation segment size:"), groupBox()), "label_32");
    boxLayout()->addWidget(label_32);
    auto *row = new QHBoxLayout;
    radArcLengthMode = named(new QRadioButton(tr("by length"), groupBox()), "radArcLengthMode");
    // The starting state is set by hand because the connections below do not exist yet: the length
    // button is checked and its field is enabled by default, while the angle field is disabled
    // explicitly to match.
    radArcLengthMode->setChecked(true);
    txtArcLength = doubleSpinBox("txtArcLength", 2, 99);
    radArcDegreeMode = named(new QRadioButton(tr("by angle (deg.)"), groupBox()), "radArcDegreeMode");
    txtArcDegree = doubleSpinBox("txtArcDegree", 2, 180);
    txtArcDegree->setEnabled(false);
    row->addWidget(radArcLengthMode);
    row->addWidget(txtArcLength);
    row->addWidget(radArcDegreeMode);
    row->addWidget(txtArcDegree);
    boxLayout()->addLayout(row);
    // Only the chosen mode's size is editable.
    connect(radArcLengthMode, &QRadioButton::toggled, txtArcLength, &QWidget::setEnabled);
    // Choosing one button clears the other, so a single click sends toggled(true) from one and
    // toggled(false) from the other, and both fields switch together.
    connect(radArcDegreeMode, &QRadioButton::toggled, txtArcDegree, &QWidget::setEnabled);
}

QList<UIBinder *> ParserSettingsPage::binders(MainSettings *s)
{
    // The two buttons are exclusive siblings: checking the degree button
    // clears the length button. A checked exclusive button cannot be
    // cleared, though, so loading false checks the length button instead.
    UIBinder *mode = checked(radArcDegreeMode, &s->arcDegreeMode)->setAfterLoad([this, s]() {
        // Example: the page shows the angle mode and false is loaded. Clearing the degree button
        // has no effect, then this check moves the choice to the length button, which also swaps
        // the enabled fields. The callback uses this and s, so both have to be alive whenever the
        // binder loads.
        if (!s->arcDegreeMode.value())
            radArcLengthMode->setChecked(true);
    });
    // Both sizes are bound whatever the mode is; a disabled spin box refuses user input but can
    // still be set and read by code.
    return {value(txtArcLength, &s->arcLength), value(txtArcDegree, &s->arcDegree), mode};
}

// --- Console --------------------------------------------------------------------------

ConsoleSettingsPage::ConsoleSettingsPage(QWidget *parent)
    : SettingsDialogPage(parent, QStringLiteral("grpConsole"), tr("Console"))
{
    // These boxes only hold a choice; nothing on this page reacts when one is ticked.
    chkShowProgramCommands = addCheckBox("chkShowProgramCommands", tr("Show G-code program commands"));
    chkShowUICommands = addCheckBox("chkShowUICommands", tr("Show UI commands"));
    chkAutocompletion = addCheckBox("chkAutocompletion", tr("Command auto-completion"));
}

QList<UIBinder *> ConsoleSettingsPage::binders(MainSettings *s)
{
    return {checked(chkShowProgramCommands, &s->showProgramCommands), checked(chkShowUICommands, &s->showUICommands),
            checked(chkAutocompletion, &s->autoCompletion)};
}

// --- Panels ---------------------------------------------------------------------------

PanelsSettingsPage::PanelsSettingsPage(QWidget *parent)
    : SettingsDialogPage(parent, QStringLiteral("grpPanels"), tr("Panels"))
{
    auto *grid = new QGridLayout;
    // Uses checkBox and not addCheckBox, which would also put the box into the vertical list. The
    // two numbers are the grid row and column, both from 0, so 2, 1 is the right-hand place in the
    // third row.
    auto place = [this, grid](const char *name, const QString &text, int row, int column) {
        QCheckBox *box = checkBox(name, text);
        grid->addWidget(box, row, column);
        return box;
    };
    chkPanelUserCommands = place("chkPanelUserCommands", tr("User commands"), 0, 0);
    chkPanelCoordinateSystems = place("chkPanelCoordinateSystems", tr("Coordinate systems"), 0, 1);
    chkPanelMacros = place("chkPanelMacros", tr("Macros"), 1, 0);
    chkPanelRevolvingAxis = place("chkPanelRevolvingAxis", tr("Revolving axis"), 1, 1);
    chkPanelHeightmap = place("chkPanelHeightmap", tr("Heightmap"), 2, 0);
    chkPanelJog = place("chkPanelJog", tr("Jog"), 2, 1);
    chkPanelOverriding = place("chkPanelOverriding", tr("Overriding"), 3, 0);
    chkTabProbe = place("chkTabProbe", tr("Probe"), 3, 1);
    // The grid has no parent until this call hands it to the box's layout. The check boxes could
    // be placed in it earlier because the group box is already their parent.
    boxLayout()->addLayout(grid);
    boxLayout()->addSpacing(10);

    lblPanelJog = named(new QLabel(tr("Jog panel"), groupBox()), "lblPanelJog");
    boxLayout()->addWidget(lblPanelJog);
    // The jog options are children of this widget, so hiding or disabling it acts on all of them
    // at once; the heading above stays outside it.
    w_jogPanel = named(new QWidget(groupBox()), "w_jogPanel");
    auto *jog = new QGridLayout(w_jogPanel);
    lblPanelJogButtons = named(new QLabel(tr("Buttons appearance:"), w_jogPanel), "lblPanelJogButtons");
    cboPanelJogButtons = named(new QComboBox(w_jogPanel), "cboPanelJogButtons");
    // The setting is bound to the index of the item, Arrows being 0 and Labels 1. Changing the
    // order or inserting an item in front would give stored settings another meaning.
    cboPanelJogButtons->addItems({tr("Arrows"), tr("Labels")});
    chkShowDiagonalButtons = named(new QCheckBox(tr("Show diagonal jogging buttons"), w_jogPanel), "chkShowDiagonalButtons");
    // Ticked until a binder loads the stored value.
    chkShowDiagonalButtons->setChecked(true);
    chb_latheXZStepFeed = named(new QCheckBox(tr("Separate XZ step and feed values in lathe mode"), w_jogPanel),
                                "chb_latheXZStepFeed");
    jog->addWidget(lblPanelJogButtons, 0, 0);
    jog->addWidget(cboPanelJogButtons, 0, 1);
    // Column 2 has no widget of its own and takes the spare width, so the combo box stays next to
    // its label. The check boxes below span all three columns: 1, 0, 1, 3 means row 1, column 0,
    // one row high, three columns wide.
    jog->setColumnStretch(2, 1);
    jog->addWidget(chkShowDiagonalButtons, 1, 0, 1, 3);
    jog->addWidget(chb_latheXZStepFeed, 2, 0, 1, 3);
    boxLayout()->addWidget(w_jogPanel);
}

// The order here differs from the grid, so match entries by name and not by position. chkTabProbe
// sets panelProbeVisible, which MacrosTabsPage::loadPages also reads to show or hide its Probe
// tab; a change reaches that tab at the next load.
QList<UIBinder *> PanelsSettingsPage::binders(MainSettings *s)
{
    return {checked(chkPanelUserCommands, &s->panelUserCommandsVisible),
            checked(chkPanelHeightmap, &s->panelHeightmapVisible),
            checked(chkPanelOverriding, &s->panelOverridingVisible),
            checked(chkPanelJog, &s->panelJogVisible),
            checked(chkPanelRevolvingAxis, &s->panelRevolvingAxisVisible),
            checked(chkPanelMacros, &s->panelMacrosVisible),
            checked(chkPanelCoordinateSystems, &s->panelCoordSystemsVisible),
            currentIndex(cboPanelJogButtons, &s->panelJogButtons),
            checked(chkTabProbe, &s->panelProbeVisible),
            checked(chkShowDiagonalButtons, &s->jogDiagonalButtonsVisible),
            checked(chb_latheXZStepFeed, &s->jogLatheSeparateXZStepFeed)};
}

// --- Keyboard -------------------------------------------------------------------------

KeyboardSettingsPage::KeyboardSettingsPage(QWidget *parent)
    : SettingsDialogPage(parent, QStringLiteral("groupBox_3"), tr("Keyboard control"))
{
    chkKeyboardControl = addCheckBox("chkKeyboardControl", tr("Keyboard control"));
    // This stretch is inside the group box, unlike the one the base class puts below it: should
    // the box grow taller, the check box stays at its top.
    boxLayout()->addStretch();
}

// Returns a list even for a single switch, so that every page can be handled in the same way
// through the base class.
QList<UIBinder *> KeyboardSettingsPage::binders(MainSettings *s)
{
    return {checked(chkKeyboardControl, &s->keyboardControl)};
}
