#pragma once

#include "settings/ui/UIBinders.h"

#include <QAbstractButton>
#include <QList>

class AppearanceSettingsPage;
class ColorsSettingsPage;
class MainSettings;
class ToolModelsSettingsPage;
class VisualizerSettingsPage;

// The binders of the settings dialog's display pages, each list in the
// order of its page's widgets as the dialog stores them. The dialog's
// adapter places each list among its own binders. A null page gives an
// empty list; the caller owns the binders.
namespace settings_adapter {

QList<ui_binders::UIBinder *> visualizerBinders(VisualizerSettingsPage *page, MainSettings *settings);
QList<ui_binders::UIBinder *> toolModelBinders(ToolModelsSettingsPage *page, MainSettings *settings);
QList<ui_binders::UIBinder *> appearanceBinders(AppearanceSettingsPage *page, MainSettings *settings);
// One binder for every colour picker of the page and the Colors map.
QList<ui_binders::UIBinder *> colorBinders(ColorsSettingsPage *page, MainSettings *settings);

// The second button of an exclusive pair bound to a bool setting, the first
// button standing for false. A checked button of an exclusive group cannot be
// unchecked, so loading false checks the partner instead: loading the
// defaults or the stored value over the operator's choice then shows it.
class ExclusivePairChecked : public ui_binders::Checked<QAbstractButton>
{
public:
    ExclusivePairChecked(QAbstractButton *button, QAbstractButton *partner, BaseAttribute<bool> *attribute)
        : Checked<QAbstractButton>(button, attribute)
        , m_partner(partner)
    {
    }

    void load() override { (stored() ? m_widget : m_partner)->setChecked(true); }

private:
    QAbstractButton *m_partner;
};

} // namespace settings_adapter
