/*
 * Builds a grid of checkable buttons, one for each coordinate system type, and ties it to the
 * controller's coordinate system object. A click passes the button's code to select; the way back
 * is the changed signal, which runs showCurrent to check the matching button. The widget starts
 * hidden, and applySettings decides whether it shows, while updateControlsState decides whether
 * the buttons react. Both are called from outside, so they must run again when the settings, the
 * connection or the run state change.
 */
#include "ui/CoordinateSystemWidget.h"

#include "ui_CoordinateSystemWidget.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/CoordinateSystem.h"
#include "execution/IMainExecutor.h"
#include "settings/MainSettings.h"
#include "widgets/WidgetUtils.h"

#include <QToolButton>

CoordinateSystemWidget::CoordinateSystemWidget(QWidget *parent) : QWidget(parent), ui(new Ui::CoordinateSystemWidget)
{
    ui->setupUi(this);
    hide();
}

CoordinateSystemWidget::~CoordinateSystemWidget()
{
    delete ui;
}

void CoordinateSystemWidget::onInitDone()
{
    // A second call would add another set of buttons and connect changed twice.
    if (!m_buttons.isEmpty())
        return;
    controller::CoordinateSystem::forEachType([this](controller::CoordinateSystem::Type type, int index) {
        auto *button = new QToolButton(ui->widgetCoordinateSystems);
        button->setMinimumSize(44, 44);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        const QString code = controller::CoordinateSystem::typeCode(type);
        button->setText(code);
        button->setToolTip(code);
        setStyleClass(button, QStringLiteral("btn"), false);
        // Four to a row: index 5 lands in row 1, column 1.
        ui->gridLayout_cs1->addWidget(button, index / 4, index % 4);
        // The code is captured by value because the click comes long after this pass has ended;
        // the system object is looked up anew at each click.
        connect(button, &QToolButton::clicked, this, [code](bool checked) {
            if (!checked)
                return;
            if (controller::CoordinateSystem *system = appCoordinateSystem())
                system->select(code, false);
        });
    });
    m_buttons = ui->widgetCoordinateSystems->findChildren<QToolButton *>();
    if (controller::CoordinateSystem *system = appCoordinateSystem())
        connect(system, &controller::CoordinateSystem::changed, this, &CoordinateSystemWidget::showCurrent);
    showCurrent();
}

void CoordinateSystemWidget::showCurrent()
{
    controller::CoordinateSystem *system = appCoordinateSystem();
    const QString code = system ? system->currentCode() : QString();
    // With no code to show, the button checked before stays checked.
    if (code.isEmpty())
        return;
    // setChecked emits toggled but not clicked, so following the controller's report never sends a
    // select back to it.
    for (QToolButton *button : qAsConst(m_buttons)) {
        if (button->text() == code) {
            button->setChecked(true);
            return;
        }
    }
}

void CoordinateSystemWidget::on_grpCoordinateSystems_toggled(bool checked)
{
    repolishWidget(ui->grpCoordinateSystems, false);
    // Only the inner widget is hidden; the group box stays, so it can be opened again.
    ui->widgetCoordinateSystems->setVisible(checked);
}

void CoordinateSystemWidget::updateControlsState()
{
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    IMainExecutor *executor = mainExecutor();
    // A missing executor counts as nothing running, whereas a missing controller or status
    // disables the buttons.
    const bool enabled = c && c->isConnected() && !(executor && executor->isRunning()) && status && status->isIdle();
    ui->widgetCoordinateSystems->setEnabled(enabled);
}

void CoordinateSystemWidget::applySettings()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    setVisible(settings && settings->panelCoordSystemsVisible.value());
}
