#pragma once

#include "controller/AxisId.h"
#include "core/Vector.h"
#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"
#include "widgets/DynamicOrientation.h"

#include <QList>
#include <QWidget>

class IJogController;
class JogCmdWidget;
class QComboBox;
class QLayout;
class QLayoutItem;
class QToolButton;
namespace Ui {
class JogWidget;
}

namespace settings_adapter {
// The jog panel's 26 remembered values: the folded state (jogPanel), for
// each selector pair (XYZ/XY, Y, Z, A, B, C) the entries and the current
// text of the step selector (through the step filter, "~" shown as
// "Continuously") and of the feed selector, and the on-hold step. A entries
// come from the rotary lists, B and C from the linear ones like X, Y, Z.
class JogWidget : public SettingsAdapter<Ui::JogWidget>
{
public:
    using SettingsAdapter<Ui::JogWidget>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::JogWidget *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// Fills the combo with the jog controller's feeds for the axis (decimal
// texts) and selects the entry equal to its current text: the first one.
void fillFeedCombo(QComboBox *combo, IJogController *jog, controller::AxisId axis);

// The jog panel: a foldable group "Jog" with the arrow buttons of the
// machine's kind (gantry or lathe, see JogCmdWidget) and, under them (beside
// them in portrait), the step and feed selectors of every axis group and the
// step of jogs while a program is paused.
//
// A press of an arrow is a press of its direction on the jog controller, its
// release the release: the jog controller decides from the step (0 for
// "Continuously") and the keyboard modifiers whether it is one step or a
// continuous jog. The selectors give the jog controller its steps and feeds
// whenever one changes; the hot keys step through them through the jog
// controller's next/previous signals.
//
// Rows by machine kind and the shown axes (bit n of MainSettings::shownAxes):
// | kind               | labels                 | X       | Y          | Z           | A..C    |
// | gantry             | "Step XYZ:" "Feed XY:" | x x x   | y - -      | z - shown   | n n n   |
// | lathe, separate XZ | "Step X:" "Feed X:"    | x x x   | y y y      | z z z       | n n n   |
// | lathe              | "Step XZ:" "Feed XZ:"  | x x x   | y y y      | z - -       | n n n   |
// (arrows, step row, feed row). An axis without its own rows jogs with the
// XYZ step and the XY feed.
//
// The main view calls updateView and setOverrided whenever it refreshes its
// panels, applyButtonSettings and setOverrided whenever it applies the
// settings. The panel is shown while "panelJogVisible" is set and the board
// is not an extension board; a refresh never shows a panel the setting hides.
class JogWidget : public QWidget,
                  public MainProviderInheritable,
                  public DynamicOrientationChild,
                  public settings_adapter::JogWidget
{
    Q_OBJECT
public:
    // The items of one axis in the panel: its arrows and its two selector
    // rows, and whether it has step and feed rows of its own on screen.
    class AxisLine
    {
    public:
        AxisLine(int axis, const QList<QLayoutItem *> &items) : m_axis(axis), m_items(items) {}

        // Arrows (widgets named "cmd...") by the first flag, step widgets
        // (named "...step...") by the second, every other widget by the
        // third; spacers keep their size and become Expanding while the axis
        // is shown, Fixed otherwise.
        void setShown(bool axisShown, bool stepShown, bool feedShown);

        int axis() const { return m_axis; }
        bool stepShown() const { return m_stepShown; }
        bool feedShown() const { return m_feedShown; }
        const QList<QLayoutItem *> &items() const { return m_items; }

    private:
        int m_axis;
        QList<QLayoutItem *> m_items;
        bool m_stepShown = false;
        bool m_feedShown = false;
    };

    explicit JogWidget(QWidget *parent = nullptr);
    ~JogWidget() override;

    // Enabled states, the selectors' font, the on-hold row and the panel's
    // visibility from the connection, the machine and the execution.
    void updateView();
    // The keyboard-jogging look ("overrided") and the title.
    void setOverrided();
    // Everything the settings shape: arrows, rows, icons, diagonals, visibility.
    void applyButtonSettings();

    // Keyboard jogging is on, no program or macro runs and the machine state is known.
    bool isKeyboardJogActive() const;

    Ui::JogWidget *form() const { return ui; }
    JogCmdWidget *cmdWidget() const { return m_cmdWidget; }
    const QList<AxisLine *> &axisLines() const { return m_axisLines; }
    const QList<QToolButton *> &arrowButtons() const { return m_arrowButtons; }
    const QList<QToolButton *> &allButtons() const { return m_allButtons; }

    // The direction and the vector (linear or rotary) of an arrow button, on
    // the present machine kind and cutter side.
    Vector3D buttonDirection(QToolButton *button) const;
    bool isLinearButton(QToolButton *button) const;

protected:
    void onInitDone() override;
    void showEvent(QShowEvent *event) override;

private:
    JogCmdWidget *createCmdWidget(int kind);
    void rebuildCmdWidget();
    void collectButtons();
    void buildAxisLines();
    QList<QLayoutItem *> arrowItems(int axis) const;
    QList<QLayoutItem *> axisSettingsItems(int axis) const;
    void updateAxisLines();
    void sendSteps();
    void sendFeeds();
    void connectButtons();
    void updateTitle();
    void onGroupToggled(bool checked);
    void initOnHoldStep();
    void updateSettingsEnabled();
    void updateMoveOnHold();
    void updateDiagonals();
    void setLatheXCaptions();

    IJogController *m_jogController = nullptr;
    Ui::JogWidget *ui;
    JogCmdWidget *m_cmdWidget = nullptr;
    int m_layoutKind = 0;
    QList<AxisLine *> m_axisLines;
    QList<QToolButton *> m_allButtons;
    QList<QToolButton *> m_arrowButtons;
    bool m_servicesSet = false;
    bool m_cutterSide = false;
};
