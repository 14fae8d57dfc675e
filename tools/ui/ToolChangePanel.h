#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/ToolChangeParamsSettings.h"

#include <QMap>
#include <QPair>
#include <QWidget>

class QToolButton;
class RTCommandList;

namespace controller {
class IOState;
}

namespace Ui {
class ToolChangePanel;
}

// The operator's tool change panel: the tool in the spindle (the program's
// script variables, not the board's last selection), the buttons of
// the tool-change macros (each press runs a fresh temporary copy of the
// library macro with "%USER_SELECTED_TOOL" replaced; a press while a macro
// runs stops it), the magazine's holders with their tools and, for an
// automatic changer, the collet, magazine and brush sensors with a switch
// each. Shown only while tool change is configured for the connected
// controller and its tool mode is Milling or Lathe (Milling when the board
// gives none). The switches write one real-time byte each, only while
// commands may be sent: a click must never release a tool from a turning
// spindle.
class ToolChangePanel : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit ToolChangePanel(QWidget *parent = nullptr);
    ~ToolChangePanel() override;

    // Reloads the connected controller's parameters and rebuilds the panel;
    // without a stored row nothing changes.
    void updateToolChangeSettings();
    static bool shouldShow(int toolChangeType);
    // Runs a temporary copy of the named macro, or stops the running macro.
    void runToolChangeMacro(const QString &name, int number, QToolButton *sender = nullptr);

    Ui::ToolChangePanel *form() const { return m_ui; }

public slots:
    void updateInputPinStatus(controller::IOState *state);
    void updateOutputPinStatus(controller::IOState *state);
    void disableAllSwitches(bool disable);
    void updateCurrentActiveHolder(QPair<int, int> n);

protected:
    void onInitDone() override;

private:
    void updateHolders(const ToolChangeParams &params);
    void updateColletGroup(const ToolChangeParams &params);
    void updateBasketGroup(const ToolChangeParams &params);
    void updateBrushGroup(const ToolChangeParams &params);
    void setupIndicatorRow(QWidget *row, int id);
    void updateMacroButtons(const ToolChangeParams &params);
    void refreshFromStatus();
    // The tool in the spindle as the program knows it ("2", or "2?" while
    // only guessed), its holder, and the requested tool apart, as requested.
    void showSpindleTool();
    void connectMacroButtons();
    void onMacroStarted(const QString &id);
    void onMacroDone(const QString &id);
    void showHolderMenu(const QPoint &pos);
    void highlightToolInHolders(int toolNumber);
    void applyIndicatorStates(QWidget *parent, const QMap<int, QString> &states, bool active, bool resetAll);
    void applySwitchStates(QWidget *parent, const QMap<int, QString> &states, bool active);
    void updateSwitchesEnabled();
    void onSessionStarted();
    QList<QToolButton *> macroButtons() const;

    Ui::ToolChangePanel *m_ui;
    RTCommandList *m_commands = nullptr;
    bool m_statusFollowed = false;
};
