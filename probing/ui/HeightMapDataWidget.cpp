/*
 * Carries probe and draw settings between the editor's fields and the probing program's height
 * map. Edits of the probe fields pass through onProbeSettingsEdited, which drops, refuses or
 * questions them before applyProbeSettings posts a call that reads the fields afresh; draw
 * settings go to the map directly. The way back is updateWidgetsFromData, used after a file load,
 * a refused area or a declined question. Methods that need the map look it up through
 * heightMapData() when they run and cope with null. The table, its selection and the field signals
 * work only once onInitDone has run.
 */
#include "probing/ui/HeightMapDataWidget.h"

#include "ui_HeightMapDataWidget.h"

#include "controller/ControllerAccessors.h"
#include "controller/config/ConfigBoundsTracker.h"
#include "core/LastPostable.h"
#include "core/MainProvider.h"
#include "core/ObjectHelpers.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/IMainExecutor.h"
#include "execution/ProgramWithData.h"
#include "execution/VisDataAccess.h"
#include "probing/MapReach.h"
#include "probing/ProbeProgram.h"
#include "probing/ui/HeightMapTableModel.h"
#include "program/BoundingBox.h"
#include "program/HeightMapData.h"
#include "settings/MainSettings.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ThemeManager.h"
#include "widgets/UserInteractionBlocker.h"

#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QResizeEvent>

#include <cmath>
#include <exception>

namespace {

// Dynamic property of the widget: true from just before the reset question is shown until its
// answer has been handled.
const char *const questionOpen = "change_dialog_visible";

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::HeightMapDataWidget::getBinders(Ui::HeightMapDataWidget *form,
                                                                                MainSettings *settings)
{
    using namespace ui_binders;
    // The probing feed has no field here; probeSettingsFromWidgets takes it from the main
    // settings.
    return {value(form->txtHeightMapBorderX, &settings->heightmapBorderX),
            value(form->txtHeightMapBorderY, &settings->heightmapBorderY),
            value(form->txtHeightMapBorderWidth, &settings->heightmapBorderWidth),
            value(form->txtHeightMapBorderHeight, &settings->heightmapBorderHeight),
            checked(form->chkHeightMapBorderShow, &settings->heightmapBorderShow),
            value(form->txtHeightMapGridX, &settings->heightmapGridX),
            value(form->txtHeightMapGridY, &settings->heightmapGridY),
            value(form->txtHeightMapGridZTop, &settings->heightmapGridZTop),
            value(form->txtHeightMapGridZBottom, &settings->heightmapGridZBottom),
            checked(form->chkHeightMapGridShow, &settings->heightmapGridShow),
            currentIndex(form->cboCoordType, &settings->heightmapCoordType),
            value(form->txtRefPointX, &settings->heightmapRefPointX),
            value(form->txtRefPointY, &settings->heightmapRefPointY),
            value(form->txtHeightMapInterpolationStepX, &settings->heightmapInterpolationStepX),
            value(form->txtHeightMapInterpolationStepY, &settings->heightmapInterpolationStepY),
            currentIndex(form->cboHeightMapInterpolationType, &settings->heightmapInterpolationType),
            checked(form->chkHeightMapInterpolationShow, &settings->heightmapInterpolationShow)};
}

// The adapter base gets a lambda instead of the pointer because bases are constructed before
// members: ui has no value yet at that point, and is read only when the lambda is called.
HeightMapDataWidget::HeightMapDataWidget(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::HeightMapDataWidget([this]() { return ui; })
    , ui(new Ui::HeightMapDataWidget)
    , m_model(new HeightMapTableModel(this))
    , m_applyPost(new LastPostable(this))
    , m_columnsPost(new LastPostable(this))
{
    ui->setupUi(this);
    setProperty(questionOpen, false);
    // An explicit hide also keeps the widget hidden when its parent is shown; updateControls makes
    // it visible in probe mode.
    hide();
    // Scrolling the Settings tab must never turn a value.
    blockWheelOnInputs(this);
}

HeightMapDataWidget::~HeightMapDataWidget()
{
    // The form object only points to the widgets; they are children of this widget and are deleted
    // by the QWidget destructor afterwards.
    delete ui;
}

HeightMapData *HeightMapDataWidget::heightMapData() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    auto *program = holder ? qobject_cast<ProbeProgram *>(holder->probeProgram()) : nullptr;
    return program ? program->heightMapData() : nullptr;
}

void HeightMapDataWidget::onInitDone()
{
    markInlineLineEdits({ui->tblHeightMap});
    HeightMapData *map = heightMapData();
    m_model->setHeightMapData(map);
    // setModel gives the view a new selection model, so the connection to selectionModel() must
    // come after it.
    ui->tblHeightMap->setModel(m_model);
    ui->tblHeightMap->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (map) {
        // The map is the context object, so the connection ends with the map and the captured
        // pointer is not used after that.
        connect(ui->tblHeightMap->selectionModel(), &QItemSelectionModel::selectionChanged, map,
                [map](const QItemSelection &selected, const QItemSelection &deselected) {
                    map->selectedPoints().updateFromSelection(selected, deselected);
                });
    }
    ui->tblHeightMap->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->tblHeightMap, &QWidget::customContextMenuRequested, this, &HeightMapDataWidget::showContextMenu);

    for (QCheckBox *box : {ui->chkHeightMapBorderShow, ui->chkHeightMapGridShow, ui->chkHeightMapInterpolationShow})
        connect(box, &QCheckBox::toggled, this, &HeightMapDataWidget::applyDrawSettings);
    // editingFinished comes on Return or loss of focus, not on setValue, so filling the steps from
    // the map does not lead back here.
    for (QDoubleSpinBox *box : {ui->txtHeightMapInterpolationStepX, ui->txtHeightMapInterpolationStepY})
        connect(box, &QDoubleSpinBox::editingFinished, this, &HeightMapDataWidget::applyDrawSettings);
    // Brings the map in line with the draw fields at the start; the probe settings are not passed
    // on here.
    applyDrawSettings();

    for (QDoubleSpinBox *box :
         {ui->txtHeightMapBorderX, ui->txtHeightMapBorderWidth, ui->txtHeightMapBorderY, ui->txtHeightMapBorderHeight,
          ui->txtHeightMapGridX, ui->txtHeightMapGridY, ui->txtHeightMapGridZBottom, ui->txtHeightMapGridZTop,
          ui->txtRefPointX, ui->txtRefPointY})
        connect(box, &QDoubleSpinBox::editingFinished, this, &HeightMapDataWidget::onProbeSettingsEdited);
    // Unlike editingFinished, currentIndexChanged also fires when code sets the index. This is why
    // updateWidgetsFromData needs m_filling.
    connect(ui->cboCoordType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HeightMapDataWidget::onProbeSettingsEdited);

    // Whether the columns fit depends on the widget's width and on their number, so both a resize
    // and a new column count lead to adjustTableColumns. Returning false lets the resize event go
    // on to its normal handling.
    InplaceFilter::create(this)->setFilter(
        [this](QEvent *) {
            adjustTableColumns();
            return false;
        },
        {QEvent::Resize});
    connect(ui->tblHeightMap->horizontalHeader(), &QHeaderView::sectionCountChanged, this,
            [this](int oldCount, int newCount) {
                if (oldCount != newCount)
                    adjustTableColumns();
            });
}

ProbeSettings HeightMapDataWidget::probeSettingsFromWidgets() const
{
    ProbeSettings s;
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    // Without the main services the feed falls back to 50.
    s.feed.setValue(settings ? settings->heightmapProbingFeed.value() : 50);
    // The area is an origin with a size, not two corners: X 10 and width 100 reach from 10 to 110.
    s.area.setValue(QRectF(ui->txtHeightMapBorderX->value(), ui->txtHeightMapBorderY->value(),
                           ui->txtHeightMapBorderWidth->value(), ui->txtHeightMapBorderHeight->value()));
    s.gridX.setValue(ui->txtHeightMapGridX->value());
    s.gridY.setValue(ui->txtHeightMapGridY->value());
    s.zTop.setValue(ui->txtHeightMapGridZTop->value());
    s.zBottom.setValue(ui->txtHeightMapGridZBottom->value());
    s.coordType.setValue(ui->cboCoordType->currentIndex());
    s.refPointX.setValue(ui->txtRefPointX->value());
    s.refPointY.setValue(ui->txtRefPointY->value());
    return s;
}

HeightMapDrawSettings HeightMapDataWidget::drawSettingsFromWidgets() const
{
    HeightMapDrawSettings d;
    d.showBorder.setValue(ui->chkHeightMapBorderShow->isChecked());
    d.showGrid.setValue(ui->chkHeightMapGridShow->isChecked());
    d.showInterpolation.setValue(ui->chkHeightMapInterpolationShow->isChecked());
    // Bicubic is the only kind.
    d.interpolationType.setValue(0);
    d.interpolationStepX.setValue(ui->txtHeightMapInterpolationStepX->value());
    d.interpolationStepY.setValue(ui->txtHeightMapInterpolationStepY->value());
    return d;
}

void HeightMapDataWidget::applyDrawSettings()
{
    HeightMapData *map = heightMapData();
    if (!map)
        return;
    const HeightMapDrawSettings d = drawSettingsFromWidgets();
    // editingFinished also comes when a field is left unchanged, so the map is written only when
    // something differs.
    if (d != map->drawSettings())
        map->setDrawSettings(d);
}

void HeightMapDataWidget::onProbeSettingsEdited()
{
    HeightMapData *map = heightMapData();
    // While the fields are being filled they mix old and new values: the coordinate type is set
    // before the reference point, and its signal arrives here in between. Comparing at that moment
    // would take the mixture for an edit.
    if (!map || m_filling)
        return;
    const ProbeSettings edited = probeSettingsFromWidgets();
    // Leaving a field without changing it ends here, before any message or question.
    if (edited == map->probeSettings())
        return;
    // A probe area without width or height would cut the moves of the
    // program it is applied to without end; a negative one would flatten it.
    if (!HeightMapData::isUsableArea(edited.area.value())) {
        showWarningMessage(this, windowTitle(), tr("The width and the height of the probe area must be above 0."),
                           QMessageBox::Ok);
        // Puts back all the fields, the grid and Z values as well as the area.
        updateWidgetsFromData();
        return;
    }
    if (!map->values().hasValues()) {
        applyProbeSettings();
        return;
    }
    // The open question decides for every edit made meanwhile.
    if (property(questionOpen).toBool())
        return;
    // Set before the box appears: the box can take the focus from a field, whose editingFinished
    // then calls this method again and would otherwise open a second question.
    setProperty(questionOpen, true);
    // The call does not wait for an answer; the edited values stay in the fields, and the finished
    // handler below decides about them.
    QMessageBox *box = showWarningMessage(this, windowTitle(),
                                          tr("Changing grid settings will reset probe data. Continue?"),
                                          QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    connect(box, &QMessageBox::finished, this, [this, box]() {
        // Only an explicit Yes applies the edits. Escape or closing the box counts as No through
        // the escape button.
        if (box->standardButton(box->clickedButton()) == QMessageBox::Yes)
            applyProbeSettings();
        else
            updateWidgetsFromData();
        setProperty(questionOpen, false);
    });
}

// Neither asks nor compares with the map's present settings; callers have settled that before. The
// map is looked up again inside the posted call, since that runs later than the request.
void HeightMapDataWidget::applyProbeSettings()
{
    qDebug() << "applyProbeSettings";
    // Read when the call runs: edits made until then are included.
    m_applyPost->post([this]() {
        HeightMapData *map = heightMapData();
        if (!map)
            return;
        const ProbeSettings settings = probeSettingsFromWidgets();
        // Edits are checked as they are made; stored settings are not.
        if (!HeightMapData::isUsableArea(settings.area.value())) {
            // The map keeps its former settings here; the fields are not put back.
            qWarning() << "The probe area" << settings.area.value() << "has no width or no height: not applied";
            return;
        }
        map->setProbeSettings(settings);
    });
}

// The draw settings arrive first: the probe settings are only posted, so for a moment the map has
// the new drawing with the old grid.
void HeightMapDataWidget::applySettings()
{
    applyProbeSettings();
    applyDrawSettings();
}

void HeightMapDataWidget::updateWidgetsFromData()
{
    HeightMapData *map = heightMapData();
    if (!map)
        return;
    // Filling the fields from the map is no edit: it never asks.
    m_filling = true;
    const ProbeSettings &p = map->probeSettings();
    // The three show check boxes are not filled from the map; only the interpolation type and
    // steps are.
    const HeightMapDrawSettings &d = map->drawSettings();
    const QRectF area = p.area.value();
    ui->txtHeightMapBorderX->setValue(area.x());
    ui->txtHeightMapBorderY->setValue(area.y());
    ui->txtHeightMapBorderWidth->setValue(area.width());
    ui->txtHeightMapBorderHeight->setValue(area.height());
    ui->txtHeightMapGridX->setValue(p.gridX.value());
    ui->txtHeightMapGridY->setValue(p.gridY.value());
    ui->txtHeightMapGridZBottom->setValue(p.zBottom.value());
    ui->txtHeightMapGridZTop->setValue(p.zTop.value());
    ui->cboCoordType->setCurrentIndex(p.coordType.value());
    ui->txtRefPointX->setValue(p.refPointX.value());
    ui->txtRefPointY->setValue(p.refPointY.value());
    ui->cboHeightMapInterpolationType->setCurrentIndex(d.interpolationType.value());
    ui->txtHeightMapInterpolationStepX->setValue(d.interpolationStepX.value());
    ui->txtHeightMapInterpolationStepY->setValue(d.interpolationStepY.value());
    m_filling = false;
}

bool HeightMapDataWidget::loadFile(const QString &path)
{
    HeightMapData *map = heightMapData();
    if (!map)
        return false;
    // A map the machine cannot reach is refused before it replaces anything.
    const controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr;
    const QString error = map->load(path, [config](const ProbeSettings &read) { return mapReachProblem(read, config); });
    // An empty text means success. After a failure the fields are left as they are and still
    // belong to the map held before.
    if (!error.isEmpty()) {
        qWarning() << "Cannot load height map" << path << error;
        showCriticalMessage(this, windowTitle(), error, QMessageBox::Ok);
        return false;
    }
    // Runs under m_filling, so a loaded map with another coordinate type does not raise the
    // question about resetting the heights just read.
    updateWidgetsFromData();
    return true;
}

// Connected by its name in setupUi, so renaming the slot or the button cuts the connection without
// a build error.
void HeightMapDataWidget::on_cmdHeightMapBorderAuto_clicked()
{
    HeightMapData *map = heightMapData();
    if (!map)
        return;
    // The kind the map has now, not a choice not yet applied.
    BoundingBox box;
    bool known = true;
    if (map->probeSettings().coordType.value() == 1) {
        controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr;
        if (!config)
            return;
        // If the tracker cannot give the bounds it throws, and the fields stay as they were.
        try {
            controller::config::ConfigBoundsTracker tracker(config);
            box = BoundingBox(Vector3D(0, 0, 0), tracker.machineBounds());
        } catch (const std::exception &e) {
            qWarning() << "The machine bounds are unknown:" << e.what();
            return;
        }
    } else {
        ActiveProgramHolder *holder = activeProgramHolder();
        ProgramWithData *background = holder ? holder->backgroundProgram() : nullptr;
        if (!background || !background->isDataLoaded())
            known = false;
        else
            box = VisDataAccess(background).bounds();
    }
    float x = 0;
    float y = 0;
    float width = 100;
    float height = 100;
    if (known) {
        // A box from (10, 5) to (60, 45) gives X 10, Y 5, width 50 and height 40.
        x = box.min()[0];
        y = box.min()[1];
        width = box.max()[0] - box.min()[0];
        height = box.max()[1] - box.min()[1];
    }
    // A program without moves has no extent.
    if (std::isnan(width) || std::isnan(height))
        return;
    ui->txtHeightMapBorderX->setValue(x);
    ui->txtHeightMapBorderY->setValue(y);
    ui->txtHeightMapBorderWidth->setValue(width);
    ui->txtHeightMapBorderHeight->setValue(height);
    // setValue does not emit editingFinished, so the change is reported by hand, once for all four
    // fields. The usual checks and the reset question therefore apply to an automatic area too.
    onProbeSettingsEdited();
}

void HeightMapDataWidget::showContextMenu(const QPoint &point)
{
    // Built on the first request and then reused, so contextMenu() is null until then. The actions
    // look up the map when triggered, not when the menu is built.
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->addAction(tr("Exclude points"), this, [this]() {
            if (HeightMapData *map = heightMapData())
                map->excludeSelected(true);
        });
        m_menu->addAction(tr("Include points"), this, [this]() {
            if (HeightMapData *map = heightMapData())
                map->excludeSelected(false);
        });
    }
    // The requested point is in the viewport's coordinates, not the table's, whose headers would
    // shift the menu.
    m_menu->popup(ui->tblHeightMap->viewport()->mapToGlobal(point));
}

void HeightMapDataWidget::adjustTableColumns()
{
    m_columnsPost->post([this]() {
        QHeaderView *header = ui->tblHeightMap->horizontalHeader();
        const int n = header->count();
        const int w = header->defaultSectionSize();
        // Columns stretch only when the widget is wider than all of them at default size: with 5
        // columns of 100, a width of 600 stretches them, while 500 leaves them at their own
        // widths, adjustable by hand.
        header->setSectionResizeMode(width() > n * w ? QHeaderView::Stretch : QHeaderView::Interactive);
    });
}

void HeightMapDataWidget::updateControls()
{
    IMainExecutor *executor = mainExecutor();
    // Without an executor nothing counts as running and the tab stays enabled; without a holder
    // the whole editor is hidden. Only the Settings tab is locked during a run.
    ui->tabSettings->setEnabled(!(executor && executor->isRunning()));
    ActiveProgramHolder *holder = activeProgramHolder();
    setVisible(holder && holder->isProbeMode());
}
