#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

class IAtcDialog;
class QComboBox;
class QLabel;
class ToolChangeParams;

namespace Ui {
class ToolChangeAutoWidget;
}

// The automatic tool changer's settings: magazine type and mounting, the
// carousel's axis and change point, the approach offsets, and the outputs
// and sensor inputs of the collet, blowing, brush and magazine cover. The
// offered inputs are the board's general-purpose inputs, the outputs its
// general-purpose outputs, as the configuration and board information are
// when the widget is made. Every combo box keeps its stored value as item
// data; a stored value without an item keeps the current item.
class ToolChangeAutoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ToolChangeAutoWidget(QWidget *parent = nullptr);
    ~ToolChangeAutoWidget() override;

    // The dialog whose "Tool holders" page the "Set tool basket" button shows.
    void setAtcDialog(IAtcDialog *dialog) { m_atcDialog = dialog; }

    void loadParams(const ToolChangeParams &params);
    // Writes the 31 columns of this section, visible or not.
    void saveParams(ToolChangeParams &params) const;

    // Two enabled sensors on one input, or two enabled functions on one
    // output: warns the user and answers true.
    bool hasDuplicateInputs();
    bool hasDuplicateOutputs();

    Ui::ToolChangeAutoWidget *form() const { return m_ui; }

private:
    using Pair = QPair<QComboBox *, QLabel *>;

    void fillRotaryAxes();
    void fillSignals();
    void updateOrientationVisibility();
    void updateVisibility();
    void onBasketTypeChanged(int index);
    void onBasketLocationChanged(int index);
    void onToolSensorsStateChanged(int state);
    void onBlowToolStateChanged(int state);
    void onBrushControlStateChanged(int state);
    void onBasketControlStateChanged(int state);
    void onSetToolBasketClicked();
    bool hasDuplicates(const QList<Pair> &pairs, bool skipNegative, const QString &message);

    Ui::ToolChangeAutoWidget *m_ui;
    IAtcDialog *m_atcDialog = nullptr;
};
