/*
 * Pairs the widgets of the four display pages with the attributes of MainSettings that hold their
 * values. Each function reaches the widgets through its page and returns newly made binders;
 * building a list moves no value, that happens when the binders are loaded or saved. The binders
 * work on the widgets and attributes themselves, so the page and the settings have to outlive
 * them.
 */
#include "ui/settings/DisplaySettingsBinders.h"

#include "settings/MainSettings.h"
#include "ui/settings/AppearanceSettingsPage.h"
#include "ui/settings/ColorsSettingsPage.h"
#include "ui/settings/ShownValueBinder.h"
#include "ui/settings/ToolModelsSettingsPage.h"
#include "ui/settings/VisualizerSettingsPage.h"
#include "ui_AppearanceSettingsPage.h"
#include "ui_ToolModelsSettingsPage.h"
#include "ui_VisualizerSettingsPage.h"
#include "widgets/ColorPicker.h"

using namespace ui_binders;

namespace settings_adapter {

QList<UIBinder *> visualizerBinders(VisualizerSettingsPage *page, MainSettings *s)
{
    // Null settings give an empty list too, since the addresses of their members are taken below.
    if (!page || !s)
        return {};
    // The absolute and the relative size of the axes and of their font are bound side by side,
    // whichever radio button is chosen, so the size of the mode not in use is stored as well. With
    // axesSizeRelative stored as false, loading checks radAxesAbsolute, and the exclusive group
    // then clears radAxesRelative.
    Ui::VisualizerSettingsPage *f = page->form();
    // The unbound radio buttons follow: the laser pairs through the page,
    // the axes pairs through their exclusive partners.
    return {
        currentText(f->cboFps, &s->fps),
        value(f->txtLineWidth, &s->lineWidth),
        checked(f->chkUseGLWidget, &s->useDeprecatedGLWidget),
        checked(f->chkAntialiasing, &s->antialiasing),
        checked(f->radMSAA, &s->msaa),
        checked(f->chkVSync, &s->vsync),
        checked(f->chkZBuffer, &s->zBuffer),
        checked(f->chkSimplify, &s->simplify),
        value(f->txtSimplifyPrecision, &s->simplifyPrecision),
        checked(f->chkShowG0Path, &s->showG0Path),
        checked(f->chkShowWorkpieceBounds, &s->showWorkpieceBounds),
        checked(f->chkShowLatheRotaryPath, &s->showLatheRotaryPath),
        checked(f->chkGrayscale, &s->grayscaleSegments),
        checked(f->radGrayscaleS, &s->grayscaleSCode),
        checked(f->radDrawModeVectors, &s->drawModeVectors),
        new ExclusivePairChecked(f->radAxesRelative, f->radAxesAbsolute, &s->axesSizeRelative),
        value(f->spbAxesLengthAbsolute, &s->axesLengthAbsolute),
        value(f->spbAxesLengthRelative, &s->axesLengthRelative),
        new ExclusivePairChecked(f->radAxesFontRelative, f->radAxesFontAbsolute, &s->axesFontSizeRelative),
        value(f->spbAxesFontHeightAbsolute, &s->axesFontHeightAbsolute),
        value(f->spbAxesFontHeightRelative, &s->axesFontHeightRelative),
        currentText(f->cboAxesFontFamily, &s->axesFontFamily),
        new ExclusivePairChecked(f->radAxesAxisAAuto, f->radAxesAxisAFixed, &s->axesAxisASizeAuto),
    };
}

QList<UIBinder *> toolModelBinders(ToolModelsSettingsPage *page, MainSettings *s)
{
    if (!page || !s)
        return {};
    // The mill type is stored as a list index, so changing the order of the items in cb_MillType
    // changes what a stored number selects.
    Ui::ToolModelsSettingsPage *f = page->form();
    // The three sizes are whole-number boxes over decimal settings: OK
    // stores what the box shows, so a stored 2.5 becomes 2.
    return {
        currentIndex(f->cb_MillType, &s->millType),
        value(f->txtToolAngle, &s->toolMIllAngle),
        value(f->txtToolDiameter, &s->toolMillDiameter),
        value(f->txtToolLength, &s->toolMillLength),
        shownValue(f->sb_laserSize, &s->toolLaserSize),
        shownValue(f->sb_bladeSize, &s->toolTangBladeSize),
        shownValue(f->sb_plasmaSize, &s->toolPlasmaSize),
    };
}

QList<UIBinder *> appearanceBinders(AppearanceSettingsPage *page, MainSettings *s)
{
    if (!page || !s)
        return {};
    // These four settings hold the text of the chosen item and not its index, so rewording an item
    // changes the value that is stored.
    Ui::AppearanceSettingsPage *f = page->form();
    return {
        currentText(f->cboTheme, &s->theme),
        currentText(f->cboFontSize, &s->fontSize),
        currentText(f->cboFontSizeCoordinates, &s->fontSizeCoordinates),
        currentText(f->cboFontFamily, &s->fontFamily),
    };
}

QList<UIBinder *> colorBinders(ColorsSettingsPage *page, MainSettings *s)
{
    if (!page || !s)
        return {};
    // The pickers go in as one group, so a picker that the page adds to pickers() needs no entry
    // of its own here.
    return {colorPickers(page->pickers(), &s->Colors)};
}

} // namespace settings_adapter
