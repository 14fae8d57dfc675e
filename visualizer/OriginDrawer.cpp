/*
 * Draws the work origin as a marker square and axis drawers, laid out for a gantry or a lathe
 * view. applySettings() does the main job: it rebuilds marker and axes for the current octant,
 * styles the shader children, then decides whether the optional axis is shown.
 * setActiveProgramDrawable() stores the drawable in the impl as well, so that a rotary drawer
 * rebuilt later receives it.
 */
#include "visualizer/OriginDrawer.h"

#include "controller/Axes.h"
#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "settings/MainSettings.h"
#include "visualizer/AxisDrawer.h"
#include "visualizer/OctantView.h"

#include <QPointer>

class OriginDrawer::OriginDrawerImpl
{
public:
    explicit OriginDrawerImpl(OriginDrawer *owner) : owner(owner) {}

    void initZero(bool latheView);
    void createAxes(bool latheView);

    OriginDrawer *owner;
    controller::Axes *axes = nullptr;
    ShaderDrawable *marker = nullptr;
    QVector<VertexData> markerVertices;
    // Filled in axis id order, so for the linear axes the index is the id; in the gantry layout
    // index 3 is the A line.
    QList<AxisDrawer *> axisDrawers;
    QPointer<QObject> activeProgramDrawable;
};

namespace {
// Without a provider or an octant view the gantry layout is used.
bool isLatheView()
{
    OctantView *octant = MainProvider::instance() ? MainProvider::instance()->octantView() : nullptr;
    return octant && octant->isOctant1Or2();
}

Matrix3x3 rows(const Vector3D &r0, const Vector3D &r1, const Vector3D &r2)
{
    Matrix3x3 m;
    for (int c = 0; c < 3; ++c) {
        m(0, c) = r0[c];
        m(1, c) = r1[c];
        m(2, c) = r2[c];
    }
    return m;
}
} // namespace

void OriginDrawer::OriginDrawerImpl::initZero(bool latheView)
{
    delete marker;
    markerVertices.clear();
    const Vector3D red(1.0f, 0.0f, 0.0f);
    const Vector3D corners[] = {{0.1f, 0.1f, 0.0f}, {-0.1f, 0.1f, 0.0f}, {-0.1f, -0.1f, 0.0f}, {0.1f, -0.1f, 0.0f}};
    // Each corner is joined to the next, and k = 3 wraps to corner 0, giving four segments of two
    // vertices. In the lathe view (0.1, 0.1, 0) becomes (0.1, 0, -0.1).
    for (int k = 0; k < 4; ++k) {
        for (const Vector3D &p : {corners[k], corners[(k + 1) % 4]}) {
            const Vector3D placed = latheView ? Vector3D(p[0], p[2], -p[1]) : p;
            markerVertices << VertexData(placed, red, Vector3D(), DATA_TYPE_LINE);
        }
    }
    marker = new ShaderDrawable(owner);
    // The generator captures its own copy, so it does not depend on the impl's lifetime or on a
    // later clear().
    const QVector<VertexData> vertices = markerVertices;
    marker->setGenerator([vertices](Vertexes &v) {
        v.lines.clear();
        v.lines += vertices;
    });
    owner->addDrawable(marker);
}

void OriginDrawer::OriginDrawerImpl::createAxes(bool latheView)
{
    qDeleteAll(axisDrawers);
    axisDrawers.clear();
    // Without a controller there are no axes and the list stays empty, which applySettings()
    // allows for.
    if (!axes)
        return;
    const auto append = [this](AxisDrawer *drawer) {
        axisDrawers << drawer;
        owner->addDrawable(drawer);
    };
    if (!latheView) {
        for (int id = 0; id < 3; ++id)
            append(new LinearAxisDrawer(axes->axis(id), owner));
        auto *a = new RotaryAxisDrawer(axes->a(), owner);
        // Hidden until applySettings() finds the A axis enabled and no tangential blade active.
        a->setVisible(false);
        append(a);
        return;
    }
    for (int id = 0; id < 6; ++id) {
        auto *drawer = new LinearAxisDrawer(axes->axis(id), owner);
        // Applied to a column vector, the first matrix is a quarter turn about X that takes +Y to
        // +Z; the second takes +X to +Z.
        if (id == 0)
            drawer->setRotationMatrix(rows({1, 0, 0}, {0, 0, -1}, {0, 1, 0}));
        else if (id >= 3)
            drawer->setRotationMatrix(rows({0, -1, 0}, {0, 0, -1}, {1, 0, 0}));
        // X and Z remain visible; of the hidden ones applySettings() may show the tailstock's
        // axis.
        if (id == 1 || id >= 3)
            drawer->setVisible(false);
        append(drawer);
    }
}

OriginDrawer::OriginDrawer(controller::Controller *controller, QObject *parent)
    : CompositeDrawable(parent)
    , d(std::make_unique<OriginDrawerImpl>(this))
{
    d->axes = controller ? controller->axes() : nullptr;
}

OriginDrawer::~OriginDrawer()
{
    // The children go with the QObject part; the impl's lists only point at them.
    d->axisDrawers.clear();
    d->marker = nullptr;
}

void OriginDrawer::applySettings(MainSettings &settings)
{
    const bool latheView = isLatheView();
    d->initZero(latheView);
    d->createAxes(latheView);
    // The marker is a child too, so it takes the line width and scale, but the AxisDrawer cast
    // skips the font settings for it.
    for (ADrawable *child : drawables()) {
        auto *shader = qobject_cast<ShaderDrawable *>(child);
        if (!shader)
            continue;
        shader->setLineWidth(settings.lineWidth.value());
        auto *rotary = qobject_cast<RotaryAxisDrawer *>(child);
        // The rotary line has its own length settings below, so this scaling is left off. A
        // relative length of 15 becomes a screen scale of 0.15.
        if (!rotary) {
            shader->setFixedScreenSize(settings.axesSizeRelative.value());
            shader->setScreenScale(settings.axesLengthRelative.value() / 100.0);
            shader->setScale(settings.axesLengthAbsolute.value());
        }
        if (auto *axis = qobject_cast<AxisDrawer *>(child)) {
            axis->setFontSizeRelative(settings.axesFontSizeRelative.value());
            axis->setFontPointSize(settings.axesFontHeightAbsolute.value());
            axis->setFontRelativePercent(settings.axesFontHeightRelative.value());
            axis->setFontFamily(settings.axesFontFamily.value());
        }
        if (rotary) {
            rotary->setLength(float(settings.rotationLengthAxisA.value()));
            rotary->setAutoSize(settings.axesAxisASizeAuto.value());
            rotary->setActiveProgramDrawable(d->activeProgramDrawable.data());
        }
    }
    if (!latheView) {
        if (d->axisDrawers.size() > 3 && d->axes) {
            const controller::Axis *a = d->axes->a();
            d->axisDrawers.at(3)->setVisible(a && a->isEnabled() && !settings.tangentialBladeActive());
        }
    } else if (d->axes) {
        if (const controller::Axis *tailstock = d->axes->axis(settings.latheTailstockAxis.value())) {
            // value() returns null for an id outside the list, where at() requires a valid index.
            AxisDrawer *drawer = d->axisDrawers.value(tailstock->id());
            if (drawer) {
                drawer->setLength(3.0f);
                drawer->setVisible(true);
            }
        }
    }
}

void OriginDrawer::setActiveProgramDrawable(QObject *drawable)
{
    d->activeProgramDrawable = drawable;
    for (ADrawable *child : drawables()) {
        if (auto *rotary = qobject_cast<RotaryAxisDrawer *>(child)) {
            rotary->setActiveProgramDrawable(drawable);
            rotary->update();
        }
    }
}

ShaderDrawable *OriginDrawer::marker() const
{
    return d->marker;
}

const QList<AxisDrawer *> &OriginDrawer::axisDrawers() const
{
    return d->axisDrawers;
}
