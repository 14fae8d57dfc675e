/*
 * Shows, loads and saves rows of axis check boxes, and holds the visibility rules that other
 * per-axis rows build on. A row keeps its widgets in groups numbered by axis; showAxes switches
 * the groups by the board's axis count, and saving asks the same groups what is hidden. In a
 * check-box row the order of addBox calls fixes both the group number and the mask bit, whatever
 * the place on screen. Composite rows pass the calls on to children they own, after setting their
 * own groups.
 */
#include "ui/properties/AxesWidget.h"

#include "controller/AxisId.h"
#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "ui/properties/PropertyValues.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString axisLabel(int axis, const QString &suffix = QStringLiteral(":"))
{
    return controller::axisIdName(controller::AxisId(axis)) + suffix;
}

} // namespace

// --- AxesWidget -------------------------------------------------------------

AxesWidget::AxesWidget(QWidget *container) : m_container(container) {}

AxesWidget::~AxesWidget() = default;

// Without a provider or board information, three axes are assumed: X, Y and Z.
int AxesWidget::axesCount(controller::CncDataProvider *provider)
{
    controller::CncInfo *info = provider ? provider->cncInfo() : nullptr;
    return info ? info->axesCount() : 3;
}

void AxesWidget::showAxes(controller::CncDataProvider *provider)
{
    // A hidden row keeps the group states of its last show, so showAxes has to run again once the
    // container is made visible.
    if (isHidden())
        return;
    const int count = axesCount(provider);
    // With four axes, groups 0 to 3 are shown and all later ones hidden, including any that a
    // subclass has added after the six axes.
    for (int n = 0; n < m_groups.size(); ++n)
        setGroupVisible(n, n < count);
}

void AxesWidget::saveIfVisible(controller::config::Config *target)
{
    if (!isHidden())
        save(target);
}

bool AxesWidget::isHidden() const
{
    // Asking relative to the parent tests the container's own hide flag; isVisible would also be
    // false on a page that is not in front, and its settings would not be saved. A row without a
    // container is never hidden. A container without a parent would count as hidden until it is on
    // screen.
    return m_container && !m_container->isVisibleTo(m_container->parentWidget());
}

bool AxesWidget::isGroupHidden(int group) const
{
    // Unknown and empty groups count as hidden, so a caller may ask with an axis number the row
    // does not have.
    if (group < 0 || group >= m_groups.size() || m_groups.at(group).isEmpty())
        return true;
    QWidget *first = m_groups.at(group).first();
    return !first->isVisibleTo(first->parentWidget());
}

void AxesWidget::setGroupVisible(int group, bool visible)
{
    if (group < 0 || group >= m_groups.size())
        return;
    for (QWidget *w : m_groups.at(group))
        w->setVisible(visible);
}

// --- CompositeAxesWidget ----------------------------------------------------

CompositeAxesWidget::~CompositeAxesWidget()
{
    // The rows have no QObject parent to delete them. Their destructors do not touch the widgets,
    // so it does not matter whether the form has already deleted those.
    qDeleteAll(m_children);
}

void CompositeAxesWidget::showAxes(controller::CncDataProvider *provider)
{
    // The own groups come first because a group may hold a child's container, as in HomingPasses.
    // In the other order a child whose container is just being revealed would still find itself
    // hidden and keep outdated cells.
    AxesWidget::showAxes(provider);
    for (AxesWidget *child : m_children)
        child->showAxes(provider);
}

void CompositeAxesWidget::load(const controller::config::Config *source)
{
    for (AxesWidget *child : m_children)
        child->load(source);
}

void CompositeAxesWidget::save(controller::config::Config *target)
{
    for (AxesWidget *child : m_children) {
        if (!child->isHidden())
            child->save(target);
    }
}

// --- BaseAxesCbsLine --------------------------------------------------------

BaseAxesCbsLine::BaseAxesCbsLine(QBoxLayout *layout, int indent, bool containerFromLayout, int key)
    : AxesWidget(containerFromLayout ? layout->parentWidget() : nullptr)
    , m_key(key)
{
    // Six calls in axis order make box n, group n and bit n agree.
    for (int axis = 0; axis < 6; ++axis)
        addBox(layout, -1, axis == 0 ? indent : 10, axisLabel(axis));
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// Position is a place in the layout and has no bearing on the bit, which is the number of boxes
// added before. The layout must already belong to a widget, since that widget becomes the parent
// of the cell.
QCheckBox *BaseAxesCbsLine::addBox(QBoxLayout *layout, int position, int spacing, const QString &text)
{
    auto *cell = new QWidget(layout->parentWidget());
    auto *cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    cellLayout->addSpacerItem(new QSpacerItem(spacing, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *box = new QCheckBox(text, cell);
    // Right-to-left direction puts the text to the left of the box.
    box->setLayoutDirection(Qt::RightToLeft);
    cellLayout->addWidget(box);
    if (position < 0)
        layout->addWidget(cell);
    else
        layout->insertWidget(position, cell);
    // Group and box are appended together; save relies on both lists having the same index.
    addGroup({cell});
    m_boxes << box;
    return box;
}

void BaseAxesCbsLine::load(const controller::config::Config *source)
{
    int mask = 0;
    if (propvalue::readInt(source, m_key, &mask))
        setMask(mask);
}

void BaseAxesCbsLine::setMask(int mask)
{
    // Mask 5 (binary 101) checks X and Z and clears the others.
    for (int n = 0; n < m_boxes.size(); ++n)
        m_boxes.at(n)->setChecked((mask >> n) & 1);
}

void BaseAxesCbsLine::save(controller::config::Config *target)
{
    int mask = 0;
    for (int n = 0; n < m_groups.size() && n < m_boxes.size(); ++n) {
        // A hidden box may still be checked from a load. On a board with three axes, a loaded 13
        // (X, Z and A) is saved as 5.
        if (!isGroupHidden(n) && m_boxes.at(n)->isChecked())
            mask |= 1 << n;
    }
    store(target, mask);
}

// An override receives the finished mask and replaces the whole write.
void BaseAxesCbsLine::store(controller::config::Config *target, int mask)
{
    propvalue::writeInt(target, m_key, mask);
}

// --- InvertStepDirCbs -------------------------------------------------------

InvertStepDirCbs::InvertStepDirCbs(QBoxLayout *layout, int indent, bool containerFromLayout)
    : AxesCbsLine<3>(layout, indent, containerFromLayout)
{
    // Bits 6 and 7: no motor. They stand after the closing spacer and are
    // hidden by the first showAxes.
    addBox(layout, -1, 10, QStringLiteral(":"));
    addBox(layout, -1, 10, QStringLiteral(":"));
    // Bits 8 and 9: the second motors, each right after its axis.
    addBox(layout, 1, 10, QStringLiteral("X2:"));
    // The insert at 1 has moved Y from place 1 to 2, so 3 is right behind it: X, X2, Y, Y2, Z. The
    // two inserts cannot be swapped, both for these places and because their order gives bits 8
    // and 9. The places count from the start of the layout, which therefore has to be empty when
    // the row is built.
    addBox(layout, 3, 10, QStringLiteral("Y2:"));
}

void InvertStepDirCbs::showAxes(controller::CncDataProvider *provider)
{
    // The base call hides the second motors by their group numbers, 8 and 9, so they have to be
    // set after it.
    AxesCbsLine<3>::showAxes(provider);
    controller::CncInfo *info = provider ? provider->cncInfo() : nullptr;
    const int secondMotor[2] = {secondMotorX, secondMotorY};
    // X and Y are 0 and 1 and index secondMotor directly. With only Y autosquared, the row reads
    // "X:" and "Y1:", and box 9 is shown.
    for (int axis = controller::X; axis <= controller::Y; ++axis) {
        const bool autosquared = info && info->isAxisAutosquared(axis);
        m_boxes.at(axis)->setText(axisLabel(axis, autosquared ? QStringLiteral("1:") : QStringLiteral(":")));
        setGroupVisible(secondMotor[axis], autosquared);
    }
}

// --- AutosquaringCbs --------------------------------------------------------

void AutosquaringCbs::showAxes(controller::CncDataProvider *provider)
{
    AxesCbsLine<451>::showAxes(provider);
    if (isHidden())
        return;
    controller::CncInfo *info = provider ? provider->cncInfo() : nullptr;
    for (int n = 0; n < m_boxes.size(); ++n) {
        // Disabling does not clear a box: save looks at hidden and checked, so a checked box that
        // is disabled still sets its bit.
        if (!isGroupHidden(n))
            m_boxes.at(n)->setEnabled(info && info->isAxisAutosquared(n));
    }
}

// --- HomingPasses -----------------------------------------------------------

HomingPasses::HomingPasses(QBoxLayout *layout, int indent)
    : QObject(nullptr)
    , CompositeAxesWidget(new QWidget(layout->parentWidget()))
{
    // The container was created in the base initialiser and holds all the passes, so hiding it
    // hides the row as a whole.
    auto *column = new QVBoxLayout(m_container);
    column->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);

    const QStringList ordinals{tr("First"), tr("Second"), tr("Third"), tr("Fourth"), tr("Fifth"), tr("Sixth")};
    for (int pass = 0; pass < 6; ++pass) {
        const QString title = ordinals.at(pass) + QLatin1Char(' ') + tr("pass");
        m_titles << title;

        auto *passWidget = new QWidget(m_container);
        auto *passLayout = new QVBoxLayout(passWidget);
        passLayout->setContentsMargins(0, 0, 0, 0);

        auto *titleLine = new QHBoxLayout;
        titleLine->addSpacerItem(new QSpacerItem(indent, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
        auto *label = new QLabel(title, passWidget);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        titleLine->addWidget(label);
        titleLine->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        passLayout->addLayout(titleLine);

        auto *boxLine = new QHBoxLayout;
        // The line has to join the pass layout before the row is built. Until then it has no
        // parent widget, and the row would get neither a container nor a parent for its cells.
        passLayout->addLayout(boxLine);
        // The keys are consecutive, so pass 0 uses $44 and pass 5 uses $49. The container of this
        // child is passWidget.
        addChild(new BaseAxesCbsLine(boxLine, indent, true, controller::config::ConfigKeys::HOMING_FIRST_PASS + pass));

        column->addWidget(passWidget);
        // The same widget is group n here and the child's container, so hiding a pass also keeps
        // it from being saved. With three axes, $47 to $49 are not written.
        addGroup({passWidget});
    }
}
