#pragma once

#include <QWidget>

class ToolChangeParams;

namespace Ui {
class ToolChangeCommonWidget;
}

// The tool change settings that the automatic and the manual change share:
// the tool setter's position and probing rates, the safe Z, the travel
// rates and the spindle stop timeout; and, for the manual change only, its
// position and whether the length compensation comes from the tool database.
// The rate ranges end at the controller's maximum rates and the safe Z
// within its Z travel, as the configuration has them when the widget is made;
// a key the configuration lacks keeps the form's range.
class ToolChangeCommonWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ToolChangeCommonWidget(QWidget *parent = nullptr);
    ~ToolChangeCommonWidget() override;

    // Also shows the manual-only groups for a manual change (tc_type 2).
    void loadParams(const ToolChangeParams &params);
    // Writes the 15 columns of this widget and no other.
    void saveParams(ToolChangeParams &params) const;
    void setManualToolChangeVisible(bool visible);

    Ui::ToolChangeCommonWidget *form() const { return m_ui; }

private:
    Ui::ToolChangeCommonWidget *m_ui;
};
