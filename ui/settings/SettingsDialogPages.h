#pragma once

#include "settings/ui/UIBinders.h"

#include <QList>
#include <QWidget>

class MacroListWidget;
class MainSettings;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

// The settings dialog's own pages for sending, control, height map, parser,
// console, panels and keyboard. Each is a plain widget whose only child is a
// group box titled with the page's category; the dialog finds the title
// there. The widgets keep the object names the dialog and the tests look
// for, and are reached through the page's members.
//
// binders() makes a page's binders against one settings object, in the order
// the dialog lists them; the widgets without a binder (the task macro lists,
// the two command fields) are filled and stored by the dialog itself.

// A page: a widget around one titled group box, laid out with no margins.
class SettingsDialogPage : public QWidget
{
    Q_OBJECT
public:
    SettingsDialogPage(QWidget *parent, const QString &boxName, const QString &title);

    QGroupBox *groupBox() const { return m_box; }
    virtual QList<ui_binders::UIBinder *> binders(MainSettings *settings) = 0;

protected:
    // The group box's vertical list.
    QVBoxLayout *boxLayout() const { return m_boxLayout; }
    QCheckBox *addCheckBox(const char *name, const QString &text);
    // A check box, added nowhere yet.
    QCheckBox *checkBox(const char *name, const QString &text);
    // No step buttons, text centred; only the maximum set, the minimum stays 0.
    QSpinBox *spinBox(const char *name, int maximum);
    QDoubleSpinBox *doubleSpinBox(const char *name, int decimals, double maximum);

private:
    QGroupBox *m_box;
    QVBoxLayout *m_boxLayout;
};

// What the program does around sending a program: parser state from the
// selected line, limit check, sequential mode, the task pause and the macros
// run before and after each task. A macro list is shown exactly while its
// check box is ticked; hidden, it keeps its rows, and the dialog stores it
// either way.
class SenderSettingsPage : public SettingsDialogPage
{
    Q_OBJECT
public:
    explicit SenderSettingsPage(QWidget *parent = nullptr);
    QList<ui_binders::UIBinder *> binders(MainSettings *settings) override;

    QCheckBox *chkAutoLine;
    QCheckBox *chkMachineHardLimits;
    QCheckBox *chkSequentialMode;
    QCheckBox *chkShowGCodeResult;
    QCheckBox *chkTaskPauseDefault;
    QCheckBox *chkRadiusCompensation;
    QCheckBox *chkMacroBeforeTask;
    MacroListWidget *w_beforeMacrolList;
    QCheckBox *chkMacroAfterTask;
    MacroListWidget *w_afterMacrolList;

private slots:
    void on_chkMacroBeforeTask_stateChanged(int state);
    void on_chkMacroAfterTask_stateChanged(int state);
};

// The safe-position and axis-return commands of the machine type (filled and
// stored by the dialog, which knows the type chosen on the machine page) and
// the control switches.
class ControlSettingsPage : public SettingsDialogPage
{
    Q_OBJECT
public:
    explicit ControlSettingsPage(QWidget *parent = nullptr);
    QList<ui_binders::UIBinder *> binders(MainSettings *settings) override;

    QLabel *label_33;
    QLineEdit *txtSafeCommand;
    QLabel *lbl_moveToZero;
    QLineEdit *txtAxisReturnCommand;
    QCheckBox *chkUseHomePositionLimits;
    QCheckBox *chkUseToolHeightLimit;
    QCheckBox *chkSafePositionOnGcodeAbort;
    QCheckBox *chkConfirmZeroWork;
    QCheckBox *chkAdvancedMode;
    QCheckBox *chkGamepadDisable;
    QCheckBox *chkZmoveOnHold;
};

// The feed of height-map probing, 0 to 99999. A stored feed above the
// maximum is shown as the maximum and stored so when the dialog is accepted.
class HeightmapSettingsPage : public SettingsDialogPage
{
    Q_OBJECT
public:
    explicit HeightmapSettingsPage(QWidget *parent = nullptr);
    QList<ui_binders::UIBinder *> binders(MainSettings *settings) override;

    QLabel *label_38;
    QSpinBox *txtHeightMapProbingFeed;
};

// The arc approximation: by segment length or by angle. Only the chosen
// mode's size is editable; both sizes are stored.
class ParserSettingsPage : public SettingsDialogPage
{
    Q_OBJECT
public:
    explicit ParserSettingsPage(QWidget *parent = nullptr);
    QList<ui_binders::UIBinder *> binders(MainSettings *settings) override;

    QLabel *label_32;
    QRadioButton *radArcLengthMode;
    QDoubleSpinBox *txtArcLength;
    QRadioButton *radArcDegreeMode;
    QDoubleSpinBox *txtArcDegree;
};

class ConsoleSettingsPage : public SettingsDialogPage
{
    Q_OBJECT
public:
    explicit ConsoleSettingsPage(QWidget *parent = nullptr);
    QList<ui_binders::UIBinder *> binders(MainSettings *settings) override;

    QCheckBox *chkShowProgramCommands;
    QCheckBox *chkShowUICommands;
    QCheckBox *chkAutocompletion;
};

// Which panels the main window shows, and the jog panel's options.
class PanelsSettingsPage : public SettingsDialogPage
{
    Q_OBJECT
public:
    explicit PanelsSettingsPage(QWidget *parent = nullptr);
    QList<ui_binders::UIBinder *> binders(MainSettings *settings) override;

    QCheckBox *chkPanelUserCommands;
    QCheckBox *chkPanelCoordinateSystems;
    QCheckBox *chkPanelMacros;
    QCheckBox *chkPanelRevolvingAxis;
    QCheckBox *chkPanelHeightmap;
    QCheckBox *chkPanelJog;
    QCheckBox *chkPanelOverriding;
    QCheckBox *chkTabProbe;
    QLabel *lblPanelJog;
    QWidget *w_jogPanel;
    QLabel *lblPanelJogButtons;
    QComboBox *cboPanelJogButtons;
    QCheckBox *chkShowDiagonalButtons;
    QCheckBox *chb_latheXZStepFeed;
};

// Keyboard jogging on or off. The dialog disables the switch while the main
// executor runs something.
class KeyboardSettingsPage : public SettingsDialogPage
{
    Q_OBJECT
public:
    explicit KeyboardSettingsPage(QWidget *parent = nullptr);
    QList<ui_binders::UIBinder *> binders(MainSettings *settings) override;

    QCheckBox *chkKeyboardControl;
};
