/*
 * Moves single settings between the configuration and form widgets, and connects pages to the
 * signals that make them load again. Loads rely on propvalue returning false for a missing key, so
 * the same functions take a whole configuration or a mere difference. followChanges and
 * followBoard use the page as the connection's context object, so Qt drops the connection when the
 * page is destroyed.
 */
#include "ui/properties/PropertyFields.h"

#include "controller/CncDataProvider.h"
#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "ui/properties/PropertyValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>

namespace propfield {

using controller::config::Config;

void loadBox(QCheckBox *box, const Config *config, int key)
{
    int value = 0;
    if (propvalue::readInt(config, key, &value))
        box->setChecked(value != 0);
}

void loadBits(const QList<QCheckBox *> &boxes, const Config *config, int key, const int *bits)
{
    int value = 0;
    if (!propvalue::readInt(config, key, &value))
        return;
    // With bits {0, 5} and the value 33, box 0 gets 33 >> 0 & 1 = 1 and box 1 gets 33 >> 5 & 1 =
    // 1. The array needs at least as many entries as there are boxes.
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setChecked((value >> bits[i]) & 1);
}

void loadSpin(QDoubleSpinBox *box, const Config *config, int key, bool integer)
{
    if (integer) {
        int value = 0;
        if (propvalue::readInt(config, key, &value))
            box->setValue(value);
        return;
    }
    double value = 0.0;
    if (propvalue::readDouble(config, key, &value))
        box->setValue(value);
}

void loadIndex(QComboBox *combo, const Config *config, int key)
{
    int value = 0;
    // The items must be in the combo before the load: in an empty combo any value gives -1.
    if (propvalue::readInt(config, key, &value))
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void saveIndex(QComboBox *combo, Config *target, int key)
{
    if (combo->currentIndex() >= 0)
        propvalue::writeInt(target, key, combo->currentIndex());
}

void saveBits(const QList<QCheckBox *> &boxes, Config *target, int key, const int *bits)
{
    int value = 0;
    if (!propvalue::readInt(target, key, &value)) {
        qWarning() << "[config]"
                   << "Setting not written, the configuration lacks it:" << key;
        return;
    }
    // With 16 stored, bits {0, 1} and only box 0 checked, the result is 17: bit 0 is set, bit 1
    // cleared, and bit 4, which has no box, stays.
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i)->isChecked())
            value |= 1 << bits[i];
        else
            value &= ~(1 << bits[i]);
    }
    propvalue::writeInt(target, key, value);
}

void followChanges(Config *config, QObject *page, std::function<void(const Config *difference)> load)
{
    if (!config)
        return;
    QObject::connect(config, &Config::changed, page, [load](const Config::SPtr &difference) {
        // Held for the call: a listener must not outlive its difference.
        const Config::SPtr keep = difference;
        load(keep.data());
    });
}

void followBoard(controller::CncDataProvider *provider, QObject *page,
                 std::function<void(const controller::CncInfo *info)> update)
{
    controller::CncInfo *info = provider ? provider->cncInfo() : nullptr;
    if (!info)
        return;
    // The board information the provider holds when the signal comes.
    QObject::connect(info, &controller::CncInfo::stateChanged, page,
                     [provider, update]() { update(provider->cncInfo()); });
    // The signal tells only of later changes, so the present state is passed on here.
    update(info);
}

} // namespace propfield
