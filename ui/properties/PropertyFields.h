#pragma once

#include "ui/properties/PageTypes.h"

#include <QList>
#include <QPair>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QObject;

// The property pages' fields bound to keys of the configuration, by the
// value rules of propvalue: a load leaves the field alone when the
// configuration lacks the key.
namespace propfield {

void loadBox(QCheckBox *box, const controller::config::Config *config, int key);
// Box n shows bit bits[n] of the key.
void loadBits(const QList<QCheckBox *> &boxes, const controller::config::Config *config, int key, const int *bits);
void loadSpin(QDoubleSpinBox *box, const controller::config::Config *config, int key, bool integer = false);
// A value that names no item leaves the combo without a current item.
void loadIndex(QComboBox *combo, const controller::config::Config *config, int key);

// A combo without a current item writes nothing: -1 would replace the setting.
void saveIndex(QComboBox *combo, controller::config::Config *target, int key);
// Box n sets bit bits[n] of the key, the other bits are kept; a target
// without the key is left alone, with a warning.
void saveBits(const QList<QCheckBox *> &boxes, controller::config::Config *target, int key, const int *bits);

// A page follows the configuration: every difference the configuration
// reports goes to load (the changed keys alone), for as long as the page
// lives. A null configuration is no change.
void followChanges(controller::config::Config *config, QObject *page,
                   std::function<void(const controller::config::Config *difference)> load);
// A page follows the board: the board information the provider holds goes
// to update now and after every change of the board's state, for as long as
// the page lives. A provider without board information is left alone.
void followBoard(controller::CncDataProvider *provider, QObject *page,
                 std::function<void(const controller::CncInfo *info)> update);

} // namespace propfield
