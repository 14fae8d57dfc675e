#pragma once

#include "nodes/ExecutiveNode.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>

class CommandBinding;
class Macro;
class QLineEdit;
class QTableWidgetItem;

namespace Ui {
class ExecutiveNodeWidget;
}

// The page on which the person who sets the machine up lists, adds, deletes
// and edits the executive nodes (working heads) of the connected controller:
// type, axes, zero offset, limits, work profile, tool number, and the drive
// (a stepper axis, or a pneumatic cylinder on an output, switched by the
// activation and deactivation macros that the head's two command words run).
// One node is open at a time in the settings panel; the page edits a working
// copy in its widgets, and nothing reaches the node or the storage before
// saveNodes(), which checks first, except deletions, which go at once. The
// tools dialog hosts the page: on OK it asks isNodeChanged() and saves; a
// false save keeps the dialog open.
//
// Without the advanced mode only the limits of the shown type, the zero
// offset of a laser head and the output settings of a pneumatic head are
// editable, and Apply is offered for milling and laser heads only.
//
// A command word must be one G-code word, a letter and a number ("M100"): it
// becomes the search pattern of a binding that replaces program lines.
// Lists that depend on the controller keep the form's own ranges while the
// controller lacks the keys (no board yet).
class ExecutiveNodeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExecutiveNodeWidget(QWidget *parent = nullptr);
    ~ExecutiveNodeWidget() override;

    bool isNodeChanged() const { return m_nodeChanged; }

    Ui::ExecutiveNodeWidget *form() const { return ui; }
    executivenode::ExecutiveNode *currentNode() const { return m_currentNode; }
    QString activationScript() const { return m_activationScript; }
    QString deactivationScript() const { return m_deactivationScript; }

    // Three lines: "G4 P<before>", "M64 P<mask>" (M65 to turn off),
    // "G4 P<after>"; delays with six significant digits.
    static QString defaultMacroText(bool turnOn, double delayBefore, double delayAfter, int pinMask);

public slots:
    // Refills every list and the node table; no node is open afterwards.
    void setExecutiveNodeList();
    // Checks and stores the open node; false when a check refused (nothing
    // was written), true when stored or when no node is open.
    bool saveNodes();

private slots:
    void nodeChanget();
    void on_tw_nodeList_itemClicked(QTableWidgetItem *item);
    void on_btn_addNode_clicked();
    void on_btn_deleteNode_clicked();
    void on_btn_deleteAllNode_clicked();
    void on_btn_reset_clicked();
    void on_btn_apply_clicked();
    void on_btn_createActivMacro_clicked();
    void on_btn_createDeactivMacro_clicked();
    void on_btn_editActivMacro_clicked();
    void on_btn_editDeactivMacro_clicked();
    void on_cb_toolTypes_currentIndexChanged(int index);
    void on_cb_rotaryAxis_currentIndexChanged(int index);
    void on_chb_bindTool_toggled(bool checked);
    void on_cb_driveType_currentIndexChanged(int index);

private:
    void fillToolTypes();
    void fillPinList();
    void applyControllerLimits();
    void fillRotaryAxes();
    void fillWorkProfiles();
    void fillDriveTypes();
    void fillPlaneAxes();
    void fillVerticalAxes();
    void fillNodeTable();
    void clearEditor();
    void showNode(executivenode::ExecutiveNode *node);
    void applyAdvancedMode();
    int workProfileIndex(int id) const;
    // The script, and whether it may be replaced.
    std::pair<QString, bool> confirmScriptOverwrite(const QString &script);
    QString editScript(const QString &script);
    QString checkMacroCommand(const QLineEdit *edit) const;
    void createScript(bool activation);

    bool checkNode();
    bool checkLaserPowers();
    bool checkSpindleSpeeds();
    Macro *updateMacro(Macro *macro, const QString &name, const QString &description, const QString &script);
    CommandBinding *updateBinding(CommandBinding *binding, const QString &command, const Macro *macro);

    Ui::ExecutiveNodeWidget *ui;
    QPointer<executivenode::ExecutiveNode> m_currentNode;
    QString m_activationScript;
    QString m_deactivationScript;
    bool m_nodeChanged = false;
    bool m_newNode = false;
};
