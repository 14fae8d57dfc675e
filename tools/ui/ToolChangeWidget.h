#pragma once

#include "settings/ToolChangeParamsSettings.h"

#include <QWidget>

class IAtcDialog;
class ToolChangeAutoWidget;
class ToolChangeCommonWidget;

namespace Ui {
class ToolChangeWidget;
}

// The "Tool change" page of the tools dialog: how tools are changed on the
// connected machine (0 disabled, 1 automatic, 2 manual; "Automatic" only for
// a board with a tool changer) with the settings the chosen kind uses.
// Apply stores the connected controller's row of "tc_params": the first one
// inserts it and the page keeps its id, so later ones update the same row.
// An automatic changer with two sensors on one input or two functions on one
// output is refused and nothing is stored.
class ToolChangeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ToolChangeWidget(QWidget *parent = nullptr);
    ~ToolChangeWidget() override;

    // True when the parameters were stored.
    bool apply();
    // The board's stored parameters again, as a new page shows them.
    void reload();
    void setAtcDialog(IAtcDialog *dialog);
    // The row the dialog made when it stored the magazine size.
    void setParamsId(int id) { m_params.setId(id); }
    int toolChangeType() const;
    int indexOfToolChangeType(int type) const;

    const ToolChangeParams &params() const { return m_params; }
    ToolChangeAutoWidget *autoWidget() const { return m_auto; }
    ToolChangeCommonWidget *commonWidget() const { return m_common; }
    Ui::ToolChangeWidget *form() const { return m_ui; }

signals:
    void updateToolChangeSettings();
    // After Apply stored a type other than the one stored before.
    void toolChangeTypeChanged(int type);

public slots:
    void onToolChangeTypeChanged(int index);
    void onApplyButtonClicked();

private:
    Ui::ToolChangeWidget *m_ui;
    ToolChangeAutoWidget *m_auto;
    ToolChangeCommonWidget *m_common;
    ToolChangeParams m_params;
    // The type in "tc_params": a refused Apply leaves the page's record with
    // the new type, and the next stored one must still announce it.
    int m_storedType = 0;
    IAtcDialog *m_atcDialog = nullptr;
};
