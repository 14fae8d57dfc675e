/*
 * Moves holder positions between spin boxes and Vector4D values for a table cell's dialog, a
 * common panel and the delegate that draws the cell. Both forms share two templates, which set the
 * field limits from the controller's configuration and show either the linear fields or the rotary
 * one. In an edit the delegate builds and limits the dialog, loads the model's value into it and,
 * on commit, overlays the shown fields on that value. Provider and changer parameters are borrowed
 * pointers and may be null.
 */
#include "tools/ui/ToolChangePositionEditors.h"

#include "controller/Axes.h"
#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "tools/AtcParamsProvider.h"
#include "ui_DialogToolChangePosition.h"
#include "ui_WidgetToolChangePosition.h"

#include <QDebug>
#include <QPainter>

#include <cmath>
#include <optional>

namespace {

// Zero alone means absent, so 0.5 or -1 selects a component as well as 1 does, and so does NaN.
bool present(float maskComponent)
{
    return maskComponent != 0.0f || std::isnan(maskComponent);
}

// Shared by the dialog and the panel: their forms name the fields alike.
template<typename Form>
void applyRanges(Form *ui, controller::CncDataProvider *provider, AtcParamsProvider *atcParams)
{
    using Keys = controller::config::ConfigKeys::Keys;
    controller::config::Config *config = provider ? provider->config() : nullptr;
    const QList<QPair<Keys, QDoubleSpinBox *>> fields{{Keys::MAX_TRAVEL_VALUE_X, ui->doubleSpinBoxToolChangeX},
                                                      {Keys::MAX_TRAVEL_VALUE_Y, ui->doubleSpinBoxToolChangeY},
                                                      {Keys::MAX_TRAVEL_VALUE_Z, ui->doubleSpinBoxToolChangeZ}};
    for (const auto &field : fields) {
        if (!config || !config->contains(int(field.first)))
            continue;
        const double travel = config->value(int(field.first)).toDouble();
        // The limits are symmetric: a travel of 300 allows -300 to 300. The spin box clamps what
        // it is given, so a stored 350 is then shown, and read back, as 300.
        field.second->setRange(-travel, travel);
    }
    controller::Axis *axis = atcParams ? atcParams->rotaryAxis() : nullptr;
    // The rotary limit needs a carousel, a known axis and the key 130 plus its id in the
    // configuration, so id 3 looks for 133. If one is missing, the old range stays.
    if (axis && atcParams->isCarousel() && config && config->contains(130 + axis->id())) {
        const double travel = axis->maxTravel();
        ui->doubleSpinBoxToolChangeA->setRange(-travel, travel);
    }
}

template<typename Form>
void applyAxisVisible(Form *ui, AtcParamsProvider *atcParams)
{
    const bool carousel = atcParams && atcParams->isCarousel();
    ui->widgetLinear->setVisible(!carousel);
    ui->widgetRotate->setVisible(carousel);
    controller::Axis *axis = atcParams ? atcParams->rotaryAxis() : nullptr;
    ui->labelToolChangeA->setText((axis ? axis->name() : QString()) + QStringLiteral(": "));
}

} // namespace

// --- dialog ------------------------------------------------------------------

DialogToolChangePosition::DialogToolChangePosition(controller::CncDataProvider *provider, AtcParamsProvider *atcParams,
                                                   QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::DialogToolChangePosition)
    , m_provider(provider)
    , m_atcParams(atcParams)
{
    m_ui->setupUi(this);
}

DialogToolChangePosition::~DialogToolChangePosition()
{
    delete m_ui;
}

void DialogToolChangePosition::updateRanges()
{
    applyRanges(m_ui, m_provider, m_atcParams);
}

void DialogToolChangePosition::updateAxisVisible()
{
    applyAxisVisible(m_ui, m_atcParams);
}

// Writes only the components whose fields are shown and leaves the rest of the value alone, which
// setModelData() relies on. For a carousel showing 45, (10, 20, 5, 90) becomes (10, 20, 5, 45)
// with mask (0, 0, 0, 1).
void DialogToolChangePosition::getPosition(Vector4D *value, Vector4D *mask) const
{
    if (!value)
        return;
    if (mask)
        *mask = Vector4D();
    if (m_atcParams && m_atcParams->isCarousel()) {
        (*value)[3] = float(m_ui->doubleSpinBoxToolChangeA->value());
        if (mask)
            (*mask)[3] = 1;
        return;
    }
    (*value)[0] = float(m_ui->doubleSpinBoxToolChangeX->value());
    (*value)[1] = float(m_ui->doubleSpinBoxToolChangeY->value());
    (*value)[2] = float(m_ui->doubleSpinBoxToolChangeZ->value());
    if (mask) {
        (*mask)[0] = 1;
        (*mask)[1] = 1;
        (*mask)[2] = 1;
    }
}

// The mask decides, not the value, so a coordinate of 0 is written too. On a linear magazine the
// rotary component is ignored even with a full mask.
void DialogToolChangePosition::setPosition(const Vector4D &value, const Vector4D &mask)
{
    if (present(mask[0]))
        m_ui->doubleSpinBoxToolChangeX->setValue(value[0]);
    if (present(mask[1]))
        m_ui->doubleSpinBoxToolChangeY->setValue(value[1]);
    if (present(mask[2]))
        m_ui->doubleSpinBoxToolChangeZ->setValue(value[2]);
    if (m_atcParams && m_atcParams->isCarousel() && present(mask[3]))
        m_ui->doubleSpinBoxToolChangeA->setValue(value[3]);
}

void DialogToolChangePosition::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *parent = parentWidget()) {
        const QRect r = parent->geometry();
        move(r.center());
    }
    getPosition(&m_savedPosition);
}

void DialogToolChangePosition::reject()
{
    // The fields go back before the base class hides the dialog, because hiding makes the view
    // commit them; in the other order the cancelled input would reach the model. For a carousel
    // the snapshot's X, Y and Z never came from the fields, but getPosition() does not read them
    // there.
    setPosition(m_savedPosition, Vector4D(1, 1, 1, 1));
    QDialog::reject();
}

// --- panel -------------------------------------------------------------------

WidgetToolChangePosition::WidgetToolChangePosition(controller::CncDataProvider *provider, AtcParamsProvider *atcParams,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::WidgetToolChangePosition)
    , m_provider(provider)
    , m_atcParams(atcParams)
{
    m_ui->setupUi(this);
    m_ui->checkBoxToolChangeA->hide();
}

WidgetToolChangePosition::~WidgetToolChangePosition()
{
    delete m_ui;
}

void WidgetToolChangePosition::updateRanges()
{
    applyRanges(m_ui, m_provider, m_atcParams);
}

void WidgetToolChangePosition::updateAxisVisible()
{
    applyAxisVisible(m_ui, m_atcParams);
}

void WidgetToolChangePosition::takeCurrentPosition()
{
    controller::CncStatus *status = m_provider ? m_provider->cncStatus() : nullptr;
    controller::config::Config *config = m_provider ? m_provider->config() : nullptr;
    if (!status || !config)
        return;
    // The position comes in the board's report units ($13); the fields are
    // millimetres, which the change's moves are written in. Degrees stay.
    const std::optional<int> inches = config->knownInt(controller::config::ConfigKeys::REPORT_INCHES);
    // An unknown setting is not the same as 0: assuming millimetres on a board that reports inches
    // would turn 2 inches into 2 mm instead of 50.8.
    if (!inches) {
        qWarning() << "[atc]"
                   << "The controller's report units ($13) are not known: its position is not taken";
        return;
    }
    const double scale = *inches ? 25.4 : 1.0;
    const Vector6D position = status->machinePosition();
    if (m_ui->checkBoxToolChangeX->isChecked())
        m_ui->doubleSpinBoxToolChangeX->setValue(double(position[0]) * scale);
    if (m_ui->checkBoxToolChangeY->isChecked())
        m_ui->doubleSpinBoxToolChangeY->setValue(double(position[1]) * scale);
    if (m_ui->checkBoxToolChangeZ->isChecked())
        m_ui->doubleSpinBoxToolChangeZ->setValue(double(position[2]) * scale);
    // The rotary field stands for the carousel's own axis.
    controller::Axis *axis = m_atcParams ? m_atcParams->rotaryAxis() : nullptr;
    // The id is also the index into the six components, hence the bounds: id 3 reads the fourth
    // one. An id outside 0 to 5 leaves the field as it was.
    if (m_atcParams && m_atcParams->isCarousel() && axis && axis->id() >= 0 && axis->id() < 6)
        m_ui->doubleSpinBoxToolChangeA->setValue(position[axis->id()]);
}

// Unlike the dialog's version it needs both pointers; with either one null it writes nothing. The
// magazine kind plays no part: hidden fields are returned and marked too.
void WidgetToolChangePosition::getPosition(Vector4D *value, Vector4D *mask) const
{
    if (!value || !mask)
        return;
    *value = Vector4D(m_ui->doubleSpinBoxToolChangeX->value(), m_ui->doubleSpinBoxToolChangeY->value(),
                      m_ui->doubleSpinBoxToolChangeZ->value(), m_ui->doubleSpinBoxToolChangeA->value());
    *mask = Vector4D(1, 1, 1, 1);
}

void WidgetToolChangePosition::setInputsEnabled(bool enabled)
{
    // Each child gets its own disabled state, which enabling the panel alone would not lift.
    for (QWidget *child : findChildren<QWidget *>())
        child->setEnabled(enabled);
}

// --- delegate ------------------------------------------------------------------

ToolChangePositionDialogDelegate::ToolChangePositionDialogDelegate(QObject *parent,
                                                                   controller::CncDataProvider *provider,
                                                                   AtcParamsProvider *atcParams)
    : QStyledItemDelegate(parent)
    , m_provider(provider)
    , m_atcParams(atcParams)
{
}

// Six significant digits, for display only: 1234.567 shows as 1234.57 and 1234567 as 1.23457e+06,
// while the dialog is loaded from the model's value, not from this text.
QString ToolChangePositionDialogDelegate::positionText(const Vector4D &p) const
{
    if (m_atcParams && m_atcParams->isCarousel())
        return QStringLiteral("%1").arg(double(p[3]), 0, 'g', 6);
    return QStringLiteral("%1; %2; %3")
        .arg(double(p[0]), 0, 'g', 6)
        .arg(double(p[1]), 0, 'g', 6)
        .arg(double(p[2]), 0, 'g', 6);
}

void ToolChangePositionDialogDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const Vector4D value = index.model() ? index.data(Qt::EditRole).value<Vector4D>() : Vector4D();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    QPalette::ColorRole pen = QPalette::WindowText;
    if (opt.state & QStyle::State_Selected) {
        QColor fill = opt.palette.color(QPalette::Current, QPalette::Highlight);
        if (opt.state & QStyle::State_HasFocus) {
            // name() yields #rrggbb without alpha, so a translucent highlight becomes opaque in
            // the focused cell. Only there does the text switch to the highlight's text colour.
            fill = QColor(fill.name());
            pen = QPalette::HighlightedText;
        }
        painter->fillRect(opt.rect, fill);
    }
    painter->setPen(opt.palette.color(pen));
    const QRect textRect(opt.rect.left(), opt.rect.top(), opt.rect.width() - 3, opt.rect.height());
    painter->drawText(textRect, Qt::AlignCenter, positionText(value));
    painter->restore();
}

QWidget *ToolChangePositionDialogDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                        const QModelIndex &) const
{
    // A new dialog for each edit; the view deletes it after closing. The limits are set here,
    // before the view calls setEditorData(), so the value meets the machine's travel where it is
    // known and not the form's default range.
    auto *dialog = new DialogToolChangePosition(m_provider, m_atcParams, parent);
    dialog->updateRanges();
    dialog->updateAxisVisible();
    return dialog;
}

void ToolChangePositionDialogDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *dialog = qobject_cast<DialogToolChangePosition *>(editor))
        dialog->setPosition(index.data(Qt::EditRole).value<Vector4D>(), Vector4D(1, 1, 1, 1));
}

void ToolChangePositionDialogDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                                    const QModelIndex &index) const
{
    auto *dialog = qobject_cast<DialogToolChangePosition *>(editor);
    if (!dialog)
        return;
    // Start from the model's value, since getPosition() fills in only the shown components; a
    // blank vector would wipe the others, such as the rotary coordinate on a linear magazine.
    Vector4D value = index.data(Qt::EditRole).value<Vector4D>();
    dialog->getPosition(&value);
    model->setData(index, QVariant::fromValue(value), Qt::EditRole);
}

void ToolChangePositionDialogDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                            const QModelIndex &) const
{
    // Gives a first size and place only; showEvent() then moves the dialog if it has a parent.
    editor->setGeometry(option.rect);
}
