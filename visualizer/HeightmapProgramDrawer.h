#pragma once

#include "program/HeightMapData.h"
#include "visualizer/ProgramDrawer.h"

#include <QPointer>

class HeightMapBorderDrawer;
class HeightMapGridDrawer;
class HeightMapInterpolationDrawer;

// The drawing of the probing program: the height map it measures, as the
// border of the probe area, the probe grid and the interpolated surface,
// each shown as the map's draw settings say.
class HeightmapProgramDrawer : public ProgramDrawer
{
    Q_OBJECT
public:
    HeightmapProgramDrawer(ProgramWithData *program, HeightMapData *data);
    ~HeightmapProgramDrawer() override;

    HeightMapData *heightMapData() const { return m_data.data(); }
    HeightMapBorderDrawer *border() const { return m_border; }
    HeightMapGridDrawer *grid() const { return m_grid; }
    HeightMapInterpolationDrawer *interpolation() const { return m_interpolation; }

    // The map a probing program measures: the HeightMapData among its
    // direct children; null for any other program.
    static HeightMapData *heightMapDataOf(ProgramWithData *program);

protected:
    void onInitDone() override;

private:
    void applyColors();
    void applyVisibility();
    void applyLineWidth();

    QPointer<HeightMapData> m_data;
    HeightMapBorderDrawer *m_border;
    HeightMapGridDrawer *m_grid;
    HeightMapInterpolationDrawer *m_interpolation;
};
