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
        // A pad plugged in while the page holds the bindings off stays
        // unbound: the manager binds nothing while they are held.
        connect(manager, &GamepadManager::gamepadsChanged, this, [this]() {
            fillDevices();
            selectCurrentDevice();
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
    // Held off until the page closes, whatever binds the pads meanwhile (a
    // board identified, the main window restored, a pad plugged in).
    if (GamepadManager *manager = GamepadManager::instance())
        manager->holdBindings(this);
    fillDevices();
    selectCurrentDevice();
    restoreSplitter();
    QWidget::showEvent(event);
}

void GamepadWidget::closeEvent(QCloseEvent *event)
{
    if (GamepadManager *manager = GamepadManager::instance())
        manager->releaseBindings(this);
    saveSplitter();
    QWidget::closeEvent(event);
}

void GamepadWidget::fillDevices()
{
    ui->cbDevice->clear();
    const QString no = QStringLiteral("No");
    ui->cbDevice->addItem(no);
    ui->cbDevice->setItemData(0, no, deviceNameRole);
    if (GamepadManager *manager = GamepadManager::instance()) {
        for (Gamepad *gamepad : manager->gamepads()) {
            ui->cbDevice->addItem(gamepad->name(), QVariant::fromValue<QObject *>(gamepad));
            ui->cbDevice->setItemData(ui->cbDevice->count() - 1, gamepad->name(), deviceNameRole);
        }
    }
    // The stored pad stays a choice while it is unplugged: OK or Apply
    // then keep it, and it is bound again when it comes back.
    MainSettings *s = settings();
    const QString stored = s ? s->gamepadDevice.value() : QString();
    if (!stored.isEmpty() && stored != no && ui->cbDevice->findData(stored, deviceNameRole) < 0) {
        ui->cbDevice->addItem(tr("%1 (not connected)").arg(stored));
        ui->cbDevice->setItemData(ui->cbDevice->count() - 1, stored, deviceNameRole);
    }
}

void GamepadWidget::selectCurrentDevice()
{
    // The manager's current pad; without one (a refill, the stored pad
    // unplugged) the stored choice, so that the list never falls back to
    // "No" by itself.
    GamepadManager *manager = GamepadManager::instance();
    Gamepad *current = manager ? manager->current() : nullptr;
    MainSettings *s = settings();
    const QString name = current ? current->name() : s ? s->gamepadDevice.value() : QString();
    if (name.isEmpty())
        return;
    const int index = ui->cbDevice->findData(name, deviceNameRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        ui->cbDevice->setCurrentIndex(index);
}

void GamepadWidget::on_refreshButton_clicked()
{
    // The manager's new list refills the page (gamepadsChanged).
    if (GamepadManager *manager = GamepadManager::instance()) {
        manager->refreshGamepads();
        return;
    }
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
    if (MainSettings *s = settings()) {
        const QString name = ui->cbDevice->currentData(deviceNameRole).toString();
        s->gamepadDevice.setValue(name.isEmpty() ? ui->cbDevice->currentText() : name);
    }
}

void GamepadWidget::cancel()
{
    GamepadManager *manager = GamepadManager::instance();
    if (m_gamepad && manager)
        manager->loadBindings();
}
