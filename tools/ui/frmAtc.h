#pragma once

#include "tools/AtcParamsProvider.h"

#include <QDialog>
#include <QList>
#include <QString>

class ExecutiveNodeWidget;
class IAtcHost;
class QWidget;
class ToolChangeWidget;
class ToolDatabaseWidget;
class ToolDelegate;
class ToolHolderModel;
class WidgetToolChangePosition;
class WorkProfileWidget;

namespace Ui {
class frmAtc;
}

// The "Tools" dialog: executive nodes, work profiles, the tool change mode,
// the tool length measure settings, the magazine's holders and the tool
// database, saved page by page on Ok (a page that refuses keeps the dialog
// open). It keeps the controller's tool table in line with the holders:
// entry P holds row P - 1 (Z its measured length, R its tool's radius, T its
// tool number), entries beyond the holders zeros, all zeros when the tool
// change is not automatic; "$#" reads it back and the status label says
// whether it matches. The pages load at every show, with or without a link;
// the holder controls wait for the controller's tool table. Deletes itself
// when closed, unless the opener keeps it (the main window does: building
// it costs the window's thread more than a look at it should) and calls
// reopen() before it shows it again.
class frmAtc : public QDialog, public IAtcDialog
{
    Q_OBJECT
public:
    explicit frmAtc(IAtcHost *mainWindow, QWidget *parent = nullptr);
    ~frmAtc() override;

    // AtcParamsProvider
    int atcType() override;
    controller::Axis *rotaryAxis() override;
    bool isCarousel() override;
    // IAtcDialog
    void selectPage(int row) override;

    void loadPages();
    // For a dialog kept between openings: what a new one reads when it is
    // built (the nodes, the profiles, the tool database, the tool change
    // parameters, which pages the board has), on its first page; edits of
    // an opening before are gone.
    void reopen();
    void reloadHolders();
    void onBasketSizeChanged(int size);
    bool checkDuplicateTools();
    void setHolderControlsEnabled(bool on);
    void setHoldersPageEnabled(int type);
    void onToolChangeTypeChanged(int type);
    void loadAtcSettings();

    void requestControllerToolTable();
    void onStatusValidityChanged();
    bool isToolTableInSync();
    void showToolTableSyncStatus(bool inSync);
    bool saveHolders(bool force);
    void clearControllerToolTable();

    void setToolMeasureInputsEnabled(bool on);
    void updateToolMeasureRanges();
    void loadToolMeasureSettings();
    void storeToolMeasureSettings();
    void showToolMeasureMacro();
    // The template with the page's values.
    QString generatedToolMeasureMacro() const;
    static QString toolMeasureTemplate();

    Ui::frmAtc *form() const { return m_ui; }
    ExecutiveNodeWidget *nodesPage() const { return m_nodesPage; }
    WorkProfileWidget *profilesPage() const { return m_profilesPage; }
    ToolHolderModel *holderModel() const { return m_holderModel; }
    ToolChangeWidget *toolChangeWidget() const { return m_toolChangeWidget; }
    ToolDatabaseWidget *toolDatabaseWidget() const { return m_toolDatabaseWidget; }
    WidgetToolChangePosition *commonPositionWidget() const { return m_commonPositionWidget; }
    QList<int> removedHolderIds() const { return m_removedHolderIds; }

signals:
    void updateToolChangeSettings();

public slots:
    void setExecutiveNodeList();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_listWidgetAtc_currentRowChanged(int currentRow);
    void on_checkBoxToolMeasureAfterToolChange_stateChanged(int state);
    void on_pushButtonToolMeasureGenerateMacro_clicked();
    void on_pushButtonToolMeasureSaveMacro_clicked();
    void on_pushButtonToolMeasureApply_clicked();
    void on_pushButtonUp_clicked();
    void on_pushButtonDown_clicked();
    void on_pushButtonApplyTools_clicked();
    void on_checkBoxAtcToolChangeCommonCoord_stateChanged(int state);
    void on_pushButtonToolChangeCurrent_clicked();
    void on_pushButtonToolChangeWrite_clicked();

private:
    int controllerId() const;
    void showNoConnection();
    // The list rows of the pages that depend on the board and the mode.
    void showBoardPages();
    void moveSelectedHolder(int step);

    Ui::frmAtc *m_ui;
    IAtcHost *m_mainWindow;
    WidgetToolChangePosition *m_commonPositionWidget = nullptr;
    int m_maxToolNumber = 0;
    ToolHolderModel *m_holderModel;
    QList<int> m_removedHolderIds;
    ToolDatabaseWidget *m_toolDatabaseWidget = nullptr;
    ToolDelegate *m_toolDelegate = nullptr;
    ToolChangeWidget *m_toolChangeWidget = nullptr;
    bool m_basketSizeChanged = false;
    QString m_toolMeasureTemplate;
    // The executive node and work profile pages.
    ExecutiveNodeWidget *m_nodesPage = nullptr;
    WorkProfileWidget *m_profilesPage = nullptr;
};
