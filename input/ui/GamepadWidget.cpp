#include "input/ui/GamepadWidget.h"

#include "ui_GamepadWidget.h"

#include "core/MainProvider.h"
#include "input/Gamepad.h"
#include "input/GamepadManager.h"
#include "input/InputResources.h"
#include "settings/MainSettings.h"

#include <QCloseEvent>
#include <QHeaderView>

namespace {

MainSettings *settings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

} // namespace

GamepadWidget::GamepadWidget(QWidget *parent) : QWidget(parent), ui(new Ui::GamepadWidget)
{
    initInputResources();
    ui->setupUi(this);
    ui->tw_bindings->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ui->cbProfile->addItem(tr("Profile 1"), 1);
    if (GamepadManager *manager = GamepadManager::instance()) {
        connect(manager, &GamepadManager::gamepadsChanged, this, [this, manager]() {
            fillDevices();
            // A pad plugged in while the page is shown is bound by the
            // manager right after this: the page switches it off again.
            if (isVisible())
                QMetaObject::invokeMethod(manager, &GamepadManager::unbindAll, Qt::QueuedConnection);
        });
    }
}

GamepadWidget::~GamepadWidget()
{
    delete ui;
}

void GamepadWidget::showEvent(QShowEvent *event)
{
    m_shown = true;
    if (GamepadManager *manager = GamepadManager::instance())
        manager->unbindAll();
    fillDevices();
    selectCurrentDevice();
    restoreSplitter();
    QWidget::showEvent(event);
}

void GamepadWidget::closeEvent(QCloseEvent *event)
{
    if (GamepadManager *manager = GamepadManager::instance())
        manager->rebindActions();
    saveSplitter();
    QWidget::closeEvent(event);
}

void GamepadWidget::fillDevices()
{
    ui->cbDevice->clear();
    ui->cbDevice->addItem(QStringLiteral("No"));
    if (GamepadManager *manager = GamepadManager::instance()) {
        for (Gamepad *gamepad : manager->gamepads())
            ui->cbDevice->addItem(gamepad->name(), QVariant::fromValue<QObject *>(gamepad));
    }
}

void GamepadWidget::selectCurrentDevice()
{
    GamepadManager *manager = GamepadManager::instance();
    Gamepad *current = manager ? manager->current() : nullptr;
    if (!current)
        return;
    const int index = ui->cbDevice->findText(current->name(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->cbDevice->setCurrentIndex(index);
}

void GamepadWidget::on_refreshButton_clicked()
{
    if (GamepadManager *manager = GamepadManager::instance())
        manager->refreshGamepads();
    fillDevices();
}

void GamepadWidget::on_cbDevice_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    setGamepad(qobject_cast<Gamepad *>(ui->cbDevice->currentData(Qt::UserRole).value<QObject *>()));
    attachTable();
}

void GamepadWidget::setGamepad(Gamepad *gamepad)
{
    m_gamepad = gamepad;
    showPicture();
    if (!gamepad)
        return;
    if (GamepadManager *manager = GamepadManager::instance()) {
        manager->setCurrent(gamepad);
        manager->loadBindings();
    }
    ui->graphicsView->createHighlights();
    ui->graphicsView->connectGamepad(gamepad);
}

void GamepadWidget::showPicture()
{
    ui->graphicsView->setPixmap(QPixmap(QStringLiteral(":/images/gpxbox360.png")));
}

void GamepadWidget::attachTable()
{
    ui->tw_bindings->setGamepad(m_gamepad);
    if (m_tableAttached)
        return;
    m_tableAttached = true;
    connect(ui->graphicsView, &GamepadView::highlightCell, ui->tw_bindings, &GamepadTable::highlightCell);
}

void GamepadWidget::restoreSplitter()
{
    MainSettings *s = settings();
    if (s && !s->splitGamepad.value().isEmpty())
        ui->splitter->restoreState(s->splitGamepad.value());
}

void GamepadWidget::saveSplitter()
{
    MainSettings *s = settings();
    if (!s)
        return;
    const QByteArray state = ui->splitter->saveState();
    if (state != s->splitGamepad.value())
        s->splitGamepad.setValue(state);
}

void GamepadWidget::apply()
{
    // A page never shown chose nothing: the stored choice and the current
    // pad stay as they are.
    if (!m_shown)
        return;
    GamepadManager *manager = GamepadManager::instance();
    if (manager) {
        manager->setCurrent(m_gamepad);
        manager->saveProfile(GamepadProfile{ui->cbProfile->currentData().toInt(), ui->cbProfile->currentText()},
                             m_gamepad);
    }
    if (MainSettings *s = settings())
        s->gamepadDevice.setValue(ui->cbDevice->currentText());
}

void GamepadWidget::cancel()
{
    GamepadManager *manager = GamepadManager::instance();
    if (m_gamepad && manager)
        manager->loadBindings();
}
