/*
 * Fills the form from a row of numbers, reports edits under their column names and turns a macro
 * text into a runnable script. setParams gives each input its column name, and loading, reporting
 * and buildScript all find their value through it, so setParams has to come before buildScript.
 * The kind stored there also steers the two check box slots, which open and close dependent rows,
 * already while the values are loaded.
 */
#include "probing/ui/ProbeMacroParamsWidget.h"

#include "ui_ProbeMacroParamsWidget.h"

#include "core/Format.h"
#include "widgets/UserInteractionBlocker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRegularExpression>
#include <QSpinBox>

#include <initializer_list>

namespace {

const char *const nameProperty = "name";

// Hiding takes nothing out of the form: findChildren still finds a hidden input, so it is loaded
// and fills its placeholder like a visible one.
void setRowVisible(std::initializer_list<QWidget *> widgets, bool visible)
{
    for (QWidget *widget : widgets)
        widget->setVisible(visible);
}

} // namespace

ProbeMacroParamsWidget::ProbeMacroParamsWidget(QWidget *parent) : QWidget(parent), ui(new Ui::ProbeMacroParamsWidget)
{
    ui->setupUi(this);
    blockWheelOnInputs(this);
}

ProbeMacroParamsWidget::~ProbeMacroParamsWidget()
{
    delete ui;
}

void ProbeMacroParamsWidget::showEdgeOffset(bool visible)
{
    setRowVisible({ui->spacer_edgeOffset, ui->lbl_edgeOffset, ui->dsb_edgeOffset}, visible);
}

void ProbeMacroParamsWidget::showRotationPoint(bool visible)
{
    setRowVisible({ui->spacer_wclbl, ui->lbl_wclbl, ui->spacer_rotationX, ui->lbl_rotationX, ui->dsb_rotationX,
                   ui->spacer_rotationY, ui->lbl_rotationY, ui->dsb_rotationY},
                  visible);
}

void ProbeMacroParamsWidget::showRotationEdge(bool visible)
{
    setRowVisible({ui->spacer_csRatateEdge, ui->lbl_csRatateEdge, ui->cb_csRatateEdge}, visible);
}

void ProbeMacroParamsWidget::setParams(int type, const QMap<QString, double> &values)
{
    // Stored first, because the check box slots read it while the values are loaded below.
    m_type = type;
    if (type == 2) {
        ui->lbl_sizeX->setText(tr("Hole size X, mm:"));
        ui->lbl_sizeY->setText(tr("Hole size Y, mm:"));
    } else if (type == 4) {
        ui->lbl_edgeOffset->setText(tr("Corner offset, mm:"));
    }

    showEdgeOffset(false);
    showRotationEdge(false);
    const bool corner = type == 4;
    // Kind 4 is in three groups: start points, two-point search and zeroing, but no sizes. Kind 3
    // has the two-point rows alone, kind 5 the sizes alone, and kinds 1 and 2 sizes and zeroing.
    // Rows named in none of the groups, such as the rates and the tool diameter, are left as they
    // are.
    const bool twoPoints = type == 3 || type == 4;
    const bool sized = type == 1 || type == 2 || type == 5;
    const bool zeroing = type == 1 || type == 2 || type == 4;
    setRowVisible({ui->lbl_firstEdgeXOffset, ui->dsb_firstEdgeXOffset, ui->lbl_firstEdgeYOffset, ui->dsb_firstEdgeYOffset,
                   ui->lbl_secondEdgeXOffset, ui->dsb_secondEdgeXOffset, ui->lbl_secondEdgeYOffset,
                   ui->dsb_secondEdgeYOffset, ui->lbl_testMode, ui->chb_testMode},
                  corner);
    setRowVisible({ui->lbl_searchDistance, ui->dsb_searchDistance, ui->lbl_secondPointOffset, ui->dsb_secondPointOffset,
                   ui->lbl_rotation, ui->chb_rotation},
                  twoPoints);
    setRowVisible({ui->lbl_sizeX, ui->dsb_sizeX, ui->lbl_sizeY, ui->dsb_sizeY}, sized);
    setRowVisible({ui->lbl_zeroXYAfter, ui->chb_zeroXYAfter, ui->lbl_zeroZAfter, ui->chb_zeroZAfter}, zeroing);

    // Column names are identifiers of the table and the macros: never translated.
    const QList<QPair<QWidget *, const char *>> names{
        {ui->chb_testMode, "test_mode"},
        {ui->dsb_searchDistance, "search_dist"},
        {ui->dsb_secondPointOffset, "second_point_offset"},
        {ui->dsb_firstEdgeXOffset, "first_edge_start_point_dx"},
        {ui->dsb_firstEdgeYOffset, "first_edge_start_point_dy"},
        {ui->dsb_secondEdgeXOffset, "second_edge_start_point_dx"},
        {ui->dsb_secondEdgeYOffset, "second_edge_start_point_dy"},
        {ui->dsb_sizeX, "size_x"},
        {ui->dsb_sizeY, "size_y"},
        {ui->dsb_toolDiam, "tool_diam"},
        {ui->sb_XYFastRate, "xy_fast_rate"},
        {ui->sb_ZFastRate, "z_fast_rate"},
        {ui->sb_searchRate, "search_rate"},
        {ui->sb_slowRate, "slow_rate"},
        {ui->dsb_offset, "offset"},
        {ui->dsb_safeZ, "safe_z"},
        {ui->chb_isMachineSafeZ, "is_machine_safe_z"},
        {ui->dsb_pause, "pause"},
        {ui->chb_zeroXYAfter, "zero_xy_after"},
        {ui->chb_zeroZAfter, "zero_z_after"},
        {ui->dsb_edgeOffset, "edge_offset"},
        {ui->chb_rotation, "cs_rotate_enable"},
        {ui->cb_csRatateEdge, "select_rotation_edge"},
        {ui->dsb_rotationX, "center_x"},
        {ui->dsb_rotationY, "center_y"},
    };
    // A new input needs an entry in the list. Without one its name is empty: it loads 0, reports
    // its edits under no column and is skipped by replacePlaceholder.
    for (const auto &entry : names)
        entry.first->setProperty(nameProperty, QString::fromLatin1(entry.second));
    // Has to stand before the loading: setChecked below emits stateChanged, and the slots then
    // open these rows again. For kind 4 with cs_rotate_enable 1, the rotation point and the edge
    // choice become visible that way.
    showEdgeOffset(false);
    showRotationPoint(false);

    // Each input gets its value before its change is connected: loading
    // reports nothing back.
    for (QSpinBox *box : findChildren<QSpinBox *>()) {
        const QString name = box->property(nameProperty).toString();
        // The cast cuts off decimals, so 12.7 becomes 12, and the box limits the result to its
        // range. As the connection follows later, such an adjusted value is not reported and the
        // stored one stays until the next edit.
        box->setValue(static_cast<int>(values.value(name, 0.0)));
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this, name](int value) { emit updateParams(name, value); });
    }
    // QDoubleSpinBox does not derive from QSpinBox, so neither loop meets the other's inputs.
    for (QDoubleSpinBox *box : findChildren<QDoubleSpinBox *>()) {
        const QString name = box->property(nameProperty).toString();
        box->setValue(values.value(name, 0.0));
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                [this, name](double value) { emit updateParams(name, value); });
    }
    for (QCheckBox *box : findChildren<QCheckBox *>()) {
        const QString name = box->property(nameProperty).toString();
        // Any value other than 0 checks the box. The slots connected by setupUi do run here; just
        // the report is not connected yet.
        box->setChecked(values.value(name, 0.0) != 0.0);
        connect(box, &QCheckBox::toggled, this, [this, name](bool checked) { emit updateParams(name, checked); });
    }
    for (QComboBox *box : findChildren<QComboBox *>()) {
        const QString name = box->property(nameProperty).toString();
        // The column holds the position in the list, not its text; a missing column selects the
        // first entry.
        box->setCurrentIndex(static_cast<int>(values.value(name, 0.0)));
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, name](int index) { emit updateParams(name, index); });
    }
}

QString ProbeMacroParamsWidget::realText(double value)
{
    return formatGcodeNumber(value);
}

QString ProbeMacroParamsWidget::replacePlaceholder(const QString &text, const QString &name, const QString &value)
{
    // With an empty name the pattern would be a bare "%" before a word, which would eat the sign
    // of every other placeholder.
    if (name.isEmpty())
        return text;
    // For the name "size_x" and the value 20, "X%SIZE_X Y0" becomes "X20 Y0", while "%size_x2"
    // stays. The closing \b relies on names that end in a letter, digit or underscore.
    const QRegularExpression placeholder(QLatin1Char('%') + QRegularExpression::escape(name) + QStringLiteral("\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    // The value goes in as it is: a backslash or "\1" in it is no reference.
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return result.replace(placeholder, escaped);
}

QString ProbeMacroParamsWidget::buildScript(const QString &script, int xDirection, int yDirection) const
{
    // Works on a copy, one pass per input, with the values now in the form. The inserted numbers
    // hold no "%", so no later pass takes one for a placeholder; a name that no pass knows stays
    // in the text.
    QString result = script;
    for (QSpinBox *box : findChildren<QSpinBox *>())
        result = replacePlaceholder(result, box->property(nameProperty).toString(), QString::number(box->value()));
    for (QDoubleSpinBox *box : findChildren<QDoubleSpinBox *>())
        result = replacePlaceholder(result, box->property(nameProperty).toString(), realText(box->value()));
    for (QCheckBox *box : findChildren<QCheckBox *>())
        result = replacePlaceholder(result, box->property(nameProperty).toString(),
                                    box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    for (QComboBox *box : findChildren<QComboBox *>())
        result = replacePlaceholder(result, box->property(nameProperty).toString(),
                                    QString::number(box->currentIndex()));
    // The directions belong to the button pressed, not to the form, so they come as arguments.
    // ProbeMacroses passes 0 for a button without the property.
    result = replacePlaceholder(result, QStringLiteral("x_direction"), QString::number(xDirection));
    result = replacePlaceholder(result, QStringLiteral("y_direction"), QString::number(yDirection));
    // A second name for the edge offset input: "%edge_offset" was already filled with the same
    // number in the loop over the real inputs.
    result = replacePlaceholder(result, QStringLiteral("CORNER_OFFSET"), realText(ui->dsb_edgeOffset->value()));
    return result;
}

void ProbeMacroParamsWidget::on_chb_zeroZAfter_stateChanged(int state)
{
    // Kind 1 shows this check box too but has no offset row, hence the test of the kind.
    showEdgeOffset(state == Qt::Checked && (m_type == 2 || m_type == 4));
}

void ProbeMacroParamsWidget::on_chb_rotation_stateChanged(int state)
{
    const bool checked = state == Qt::Checked;
    // Kind 3 gets the rotation point, kind 4 the point and the edge choice. Clearing the box hides
    // both, but their values stay in the inputs.
    showRotationPoint(checked && (m_type == 3 || m_type == 4));
    showRotationEdge(checked && m_type == 4);
}
