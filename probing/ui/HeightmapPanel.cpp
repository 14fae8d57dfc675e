/*
 * Keeps three things in step: the "Use heightmap" box, the orchestrator's flag and the modifier
 * that changes the G-code program. A change of the box is written to the orchestrator; a click
 * goes on to applyHeightMap, which hands the work to the modifier, and a refusal comes back
 * through onHeightMapNotApplied. A request from the orchestrator runs the other way: it sets the
 * box, loads the map file through the editor and then applies. The map is looked up through the
 * active program holder at each use, and the slots do nothing or take a default when a
 * collaborator is absent.
 */
#include "probing/ui/HeightmapPanel.h"

#include "ui_HeightmapPanel.h"

#include "core/MainProvider.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "execution/ProgramsOrchestrator.h"
#include "probing/ProbeProgram.h"
#include "probing/ProgramHeightMapModifier.h"
#include "probing/ui/HeightMapDataWidget.h"
#include "program/HeightMapData.h"
#include "settings/MainSettings.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBoxes.h"
#include "widgets/WidgetUtils.h"

#include <QPointer>

namespace {

MainSettings *mainSettings()
{
    // Null while there is no provider. The callers go on without settings: the panel is shown,
    // Load opens without a remembered folder and no recent file is noted.
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

QString heightmapFilter()
{
    return HeightmapPanel::tr("Heightmap files (*.map)");
}

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::HeightmapPanel::getBinders(Ui::HeightmapPanel *form,
                                                                           MainSettings *settings)
{
    return {new ui_binders::Checked<QGroupBox>(form->grpHeightMap, &settings->heightmapPanel)};
}

// The settings adapter is a base class, so it is built before ui has a value. It gets a function
// that reads ui when called, and that function must not run before the form exists.
HeightmapPanel::HeightmapPanel(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::HeightmapPanel([this]() { return ui; })
    , ui(new Ui::HeightmapPanel)
{
    // setupUi also connects the slots that start with "on_" by their names. Renaming a widget or
    // such a slot breaks the connection without a compile error.
    ui->setupUi(this);
    hide();
}

HeightmapPanel::~HeightmapPanel()
{
    delete ui;
}

ProbeProgram *HeightmapPanel::probeProgram() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    // qobject_cast gives null for a null program as well as for one of another class, so one test
    // covers both.
    return holder ? qobject_cast<ProbeProgram *>(holder->probeProgram()) : nullptr;
}

HeightMapData *HeightmapPanel::heightMapData() const
{
    ProbeProgram *probe = probeProgram();
    return probe ? probe->heightMapData() : nullptr;
}

void HeightmapPanel::onInitDone()
{
    if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance()) {
        // Set before the connection below, so that taking over the orchestrator's value does not
        // write it back.
        ui->chkHeightMapUse->setChecked(orchestrator->useHeightMap());
        // stateChanged comes for clicks and for setChecked alike. On a click it comes before
        // clicked, so on_chkHeightMapUse_clicked already finds the new value in the orchestrator.
        connect(ui->chkHeightMapUse, &QCheckBox::stateChanged, orchestrator,
                [orchestrator](int state) { orchestrator->setUseHeightMap(state == Qt::Checked); });
        connect(orchestrator, &ProgramsOrchestrator::requestApplyHeightMap, this,
                &HeightmapPanel::onRequestApplyHeightMap);
    }
    if (HeightMapData *map = heightMapData()) {
        // The lambda can hold the plain pointer: the map is the sender, and the connection ends
        // with it.
        connect(map, &HeightMapData::contentSavedChanged, this,
                [this, map]() { ui->cmdHeightMapSave->setEnabled(!map->isContentSaved()); });
        connect(map, &HeightMapData::fileNameChanged, this, &HeightmapPanel::showFileName);
        ui->cmdHeightMapSave->setEnabled(!map->isContentSaved());
    }
    showFileName();
}

void HeightmapPanel::showFileName()
{
    HeightMapData *map = heightMapData();
    const QString name = map ? map->fileName() : QString();
    // "/maps/plate.map" has its last slash at 5, so mid(6) gives "plate.map". Without a slash
    // lastIndexOf gives -1 and mid(0) keeps the whole name.
    ui->txtHeightMap->setText(name.mid(name.lastIndexOf(QLatin1Char('/')) + 1));
    ui->cmdHeightMapEdit->setEnabled(!ui->txtHeightMap->text().isEmpty());
}

void HeightmapPanel::updateControls()
{
    IMainExecutor *executor = mainExecutor();
    ui->widgetHeightMap->setEnabled(!(executor && executor->isRunning()));
    ActiveProgramHolder *holder = activeProgramHolder();
    const bool probe = holder && holder->isProbeMode();
    ui->cmdHeightMapEdit->setText(probe ? tr("Close") : tr("Edit"));
    // The text written by showFileName stands for "there is a map file", so a new name must be
    // shown before this is called.
    ui->chkHeightMapUse->setEnabled(!probe && !ui->txtHeightMap->text().isEmpty());
}

void HeightmapPanel::updateVisibility()
{
    MainSettings *settings = mainSettings();
    setVisible(!settings || settings->panelHeightmapVisible.value());
}

void HeightmapPanel::on_grpHeightMap_toggled(bool checked)
{
    repolishWidget(ui->grpHeightMap, false);
    ui->widgetHeightMap->setVisible(checked);
}

void HeightmapPanel::on_chkHeightMapUse_stateChanged(int state)
{
    // A style sheet rule on a dynamic property is evaluated when the widget is polished, hence the
    // repolish after the change.
    ui->grpHeightMap->setProperty("overrided", state == Qt::Checked);
    repolishWidget(ui->grpHeightMap, false);
}

void HeightmapPanel::on_chkHeightMapUse_clicked(bool checked)
{
    // clicked comes from the operator, not from setChecked. The code that sets the box itself
    // therefore starts no second apply through here.
    applyHeightMap(checked);
}

void HeightmapPanel::applyHeightMap(bool apply)
{
    // The condition and the connection are set before apply, so that a refusal during the call is
    // already heard. The connection is unique because this runs again for the same modifier;
    // otherwise one refusal would show several warnings.
    ProgramHeightMapModifier *modifier = ProgramHeightMapModifier::forProgram(window(), activeProgramHolder());
    if (!modifier)
        return;
    // Captures nothing and asks the orchestrator at each call, so the modifier sees the current
    // choice and does not depend on the panel's lifetime.
    modifier->setCondition([]() {
        ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
        return orchestrator && orchestrator->useHeightMap();
    });
    // Also when the modifier applies by itself, after the program's 3D data
    // was built again.
    connect(modifier, &ProgramHeightMapModifier::notApplied, this, &HeightmapPanel::onHeightMapNotApplied,
            Qt::UniqueConnection);
    modifier->apply(apply);
}

void HeightmapPanel::onHeightMapNotApplied(const QString &reason)
{
    // Cleared as a click would: the orchestrator forgets the use, so that
    // nothing applies the map again unasked.
    if (ui->chkHeightMapUse->isChecked())
        ui->chkHeightMapUse->setChecked(false);
    showWarningMessage(window(), windowTitle(),
                       tr("The height map is not applied: %1\nThe program runs without it; \"Use heightmap\" "
                          "is cleared.")
                           .arg(reason),
                       QMessageBox::Ok);
}

void HeightmapPanel::toggleEditMode()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    if (!holder)
        return;
    // Entering probe mode withdraws the map from the G-code program before
    // it goes to the background; leaving it, the main view applies the map
    // again once the G-code program is active.
    ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
    // The argument is the mode before the switch: false on entering, which withdraws the map, and
    // true on leaving. The call therefore has to stand before setProbeMode.
    if (orchestrator && orchestrator->useHeightMap())
        applyHeightMap(holder->isProbeMode());
    holder->setProbeMode(!holder->isProbeMode());
}

void HeightmapPanel::on_cmdHeightMapCreate_clicked()
{
    ActiveProgramHolder *holder = activeProgramHolder();
    // Tested first, since a toggle in probe mode would leave it. The mode changes before the
    // signal, so that File New meets the probing program.
    if (holder && !holder->isProbeMode())
        toggleEditMode();
    emit createNewFile();
}

void HeightmapPanel::on_cmdHeightMapEdit_clicked()
{
    toggleEditMode();
}

void HeightmapPanel::on_cmdHeightMapLoad_clicked()
{
    // Asked before the file dialog, because loading replaces the map in memory.
    if (!maybeSave())
        return;
    MainSettings *settings = mainSettings();
    const QString path =
        FileDialog::getOpenFileName(this, tr("Open"), settings ? settings->lastFolder.value() : QString(), heightmapFilter());
    if (path.isEmpty())
        return;
    ActiveProgramHolder *holder = activeProgramHolder();
    if (holder && !holder->isProbeMode())
        holder->setProbeMode(true);
    // A map that cannot be read is neither recent nor applied.
    if (!m_editor || !m_editor->loadFile(path))
        return;
    addRecentFile(path);
    setAppliedFile(path);
}

void HeightmapPanel::on_cmdHeightMapSave_clicked()
{
    save();
}

bool HeightmapPanel::save()
{
    HeightMapData *map = heightMapData();
    if (!map)
        return false;
    if (map->isUntitled())
        return saveAs();
    // Saving under the known name leaves the recent files and the orchestrator's file name as they
    // are.
    if (map->save(map->fileName()))
        return true;
    tellSaveFailed(map->fileName());
    return false;
}

void HeightmapPanel::tellSaveFailed(const QString &path)
{
    // The old file, if any, is still there: only the operator's changes are unsaved.
    showCriticalMessage(window(), window()->windowTitle(), tr("Cannot save file %1.").arg(path), QMessageBox::Ok);
}

bool HeightmapPanel::saveAs()
{
    HeightMapData *map = heightMapData();
    if (!map)
        return false;
    MainSettings *settings = mainSettings();
    const QString start = settings ? settings->lastFolderPath(map->fileName()) : map->fileName();
    const QString path = FileDialog::getSaveFileName(this, tr("Save file as"), start, heightmapFilter());
    if (path.isEmpty())
        return false;
    // The new path is noted after the write has worked; a failed save leaves the recent files and
    // the applied file unchanged.
    if (!map->save(path)) {
        tellSaveFailed(path);
        return false;
    }
    addRecentFile(path);
    setAppliedFile(path);
    return true;
}

bool HeightmapPanel::maybeSave()
{
    HeightMapData *map = heightMapData();
    if (!map || map->isContentSaved())
        return true;
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Warning, windowTitle(), tr("Heightmap file was changed. Save?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return save();
    // No gives true and Cancel false. Yes has returned above with the result of save(), which is
    // also false when the Save As dialog of an untitled map is cancelled.
    return answer == QMessageBox::No;
}

void HeightmapPanel::addRecentFile(const QString &path)
{
    if (MainSettings *settings = mainSettings())
        settings->addRecentHeightmap(path);
}

void HeightmapPanel::setAppliedFile(const QString &path)
{
    if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance())
        orchestrator->setHeightMapFile(path);
}

void HeightmapPanel::onRequestApplyHeightMap()
{
    ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
    if (!orchestrator)
        return;
    // Both values are read before the box is touched, because setChecked calls back into the
    // orchestrator through the connection made in onInitDone.
    const bool use = orchestrator->useHeightMap();
    const QString file = orchestrator->heightMapFile();
    if (ui->chkHeightMapUse->isChecked() != use)
        ui->chkHeightMapUse->setChecked(use);
    if (use && !file.isEmpty()) {
        // A map file that cannot be read would leave the run compensated by
        // whatever map is in memory.
        if (m_editor && !m_editor->loadFile(file)) {
            applyHeightMap(false);
            onHeightMapNotApplied(tr("its file %1 cannot be used.").arg(file));
            return;
        }
        applyHeightMap(true);
        return;
    }
    // Reached when the map is not in use or no file is named: the program gets its own lines back.
    applyHeightMap(false);
}
