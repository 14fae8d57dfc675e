#pragma once

#include <QList>
#include <QPair>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace controller::config {
class Config;
}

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

} // namespace propfield
