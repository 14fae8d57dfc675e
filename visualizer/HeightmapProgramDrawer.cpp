/*
 * Shows a height map as three layers, which it owns and keeps in step with the map's draw settings
 * and the main settings. The layers exist from construction on but join the drawing only in
 * onInitDone(), which connects the settings' signals, applies the current values once and then
 * adds the layers. Later changes arrive through the same apply methods.
 */
#include "visualizer/HeightmapProgramDrawer.h"

#include "controller/ControllerAccessors.h"
#include "execution/ProgramWithData.h"
#include "program/HeightMapData.h"
#include "settings/MainSettings.h"
#include "visualizer/HeightMapDrawers.h"

namespace {
MainSettings *settingsNow()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}
} // namespace

HeightmapProgramDrawer::HeightmapProgramDrawer(ProgramWithData *program, HeightMapData *data)
    : ProgramDrawer(program)
    , m_data(data)
    , m_border(new HeightMapBorderDrawer(data))
    , m_grid(new HeightMapGridDrawer(data))
    , m_interpolation(new HeightMapInterpolationDrawer(data))
{
}

// The layers are created without a parent, so they are deleted here, before the base class's
// destructor runs.
HeightmapProgramDrawer::~HeightmapProgramDrawer()
{
    delete m_border;
    delete m_grid;
    delete m_interpolation;
}

// A map nested deeper in the object tree is not found.
HeightMapData *HeightmapProgramDrawer::heightMapDataOf(ProgramWithData *program)
{
    return program ? program->findChild<HeightMapData *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void HeightmapProgramDrawer::onInitDone()
{
    ProgramDrawer::onInitDone();
    handDownTo(m_border);
    handDownTo(m_grid);
    handDownTo(m_interpolation);
    if (MainSettings *settings = settingsNow()) {
        connect(settings->lineWidth.events(), &AttrEvents::changed, this, &HeightmapProgramDrawer::applyLineWidth);
        connect(settings->Colors.events(), &AttrEvents::changed, this, &HeightmapProgramDrawer::applyColors);
    }
    // Colours, line width and visibility are set before the layers are added, so none joins with
    // its defaults.
    applyColors();
    if (m_data) {
        HeightMapDrawSettings &draw = m_data->drawSettings();
        for (Attribute *attribute : std::initializer_list<Attribute *>{&draw.showBorder, &draw.showGrid,
                                                                       &draw.showInterpolation})
            connect(attribute->events(), &AttrEvents::changed, this, &HeightmapProgramDrawer::applyVisibility);
    }
    applyLineWidth();
    applyVisibility();
    addDrawable(m_border);
    addDrawable(m_grid);
    addDrawable(m_interpolation);
}

// Only the grid takes colours from the settings: the border is always red and the surface is
// coloured by height. The setters merely store the colours, and vertices carry their own copy, so
// update() has to follow.
void HeightmapProgramDrawer::applyColors()
{
    MainSettings *settings = settingsNow();
    if (!settings)
        return;
    const auto named = [settings](const char *name) {
        QColor color;
        color.setNamedColor(settings->color(QLatin1String(name)));
        return color;
    };
    m_grid->setBaseColor(named("HeightmapPointBase"));
    m_grid->setMeasuredColor(named("HeightmapMeasuredPoint"));
    m_grid->setSelectedColor(named("HeightmapSelectedPoint"));
    m_grid->setExcludedColor(named("HeightmapExcludedPoint"));
    m_grid->update();
}

void HeightmapProgramDrawer::applyVisibility()
{
    if (!m_data)
        return;
    const HeightMapDrawSettings &draw = m_data->drawSettings();
    m_border->setVisible(draw.showBorder.value());
    m_grid->setVisible(draw.showGrid.value());
    m_interpolation->setVisible(draw.showInterpolation.value());
}

void HeightmapProgramDrawer::applyLineWidth()
{
    MainSettings *settings = settingsNow();
    if (!settings)
        return;
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (ShaderDrawable *layer : {static_cast<ShaderDrawable *>(m_border), static_cast<ShaderDrawable *>(m_grid),
                                  static_cast<ShaderDrawable *>(m_interpolation)})
        layer->setLineWidth(settings->lineWidth.value());
}
