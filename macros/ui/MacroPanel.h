#pragma once

#include "machine/MainProviderInheritable.h"

#include <QPoint>
#include <QString>
#include <QUuid>
#include <QWidget>

class Macro;
class QAbstractButton;
class QButtonGroup;
class QMenu;
class QPushButton;

namespace Ui {
class MacroPanel;
}

// The main window's panel of user macros: one button per shown user macro of
// the current controller, two to a row, in index order. A click runs the
// macro through the main executor; while a macro runs its button carries the
// style class "danger" and the other buttons are disabled, and a click on it
// asks "Are you sure you want to interrupt macro '%1'?" (Ok stops it). The
// context menu's "Edit macro" emits editMacros with the macro's id.
//
// It keeps no macro data: the buttons are rebuilt from the manager on every
// macrosLoaded (a rebuild makes unmarked, enabled buttons, also during a
// run). Hidden until applySettings() finds "panelMacrosVisible" on; the
// button container is enabled while a macro may be run or toggled.
class MacroPanel : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit MacroPanel(QWidget *parent = nullptr);
    ~MacroPanel() override;

    Ui::MacroPanel *form() const { return ui; }
    QButtonGroup *buttons() const { return m_buttonGroup; }
    QMenu *contextMenu() const { return m_contextMenu; }

public slots:
    void applySettings();
    // Rebuilds the buttons.
    void setMacro();
    // Runs the macro when nothing runs; stops the running macro without
    // asking when one runs (whatever the id); nothing while a program runs.
    void executeMacro(const QString &id);

signals:
    void editMacros(QUuid id);

protected:
    void onInitDone() override;

private slots:
    void on_grpUserMacros_toggled(bool checked);

private:
    void clearButtons();
    void addMacroButton(const Macro *macro);
    void installContextMenus();
    void createContextMenu();
    void showContextMenu(QPushButton *button, const QPoint &pos);
    void onEditMacroTriggered();
    void onButtonClicked(QAbstractButton *button);
    void runOrStop(const QString &id, const QString &text, bool ask);
    void confirmInterrupt(const QString &name);
    void onMacroStarted(const QString &id);
    void onMacroDone(const QString &id);
    void updateEnabled();

    Ui::MacroPanel *ui;
    QButtonGroup *m_buttonGroup;
    QMenu *m_contextMenu = nullptr;
};
