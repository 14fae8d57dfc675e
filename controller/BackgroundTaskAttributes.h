#pragma once

#include "settings/Attribute.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace controller {

// The settings of one background task: a user macro that runs a number of
// times per second while a controller session lasts. Copies, comparisons and
// resets go member by member.
class BackgroundTaskAttributes : public AttributeStorage
{
public:
    // The row id of an entry not stored yet.
    static constexpr int unsavedId = -1;

    BackgroundTaskAttributes();
    BackgroundTaskAttributes(const BackgroundTaskAttributes &other);
    BackgroundTaskAttributes &operator=(const BackgroundTaskAttributes &other);
    ~BackgroundTaskAttributes() override;

    bool operator==(const BackgroundTaskAttributes &other) const { return equals(other); }
    bool operator!=(const BackgroundTaskAttributes &other) const { return !equals(other); }

    // Whether the entry has a row in background_tasks. Row ids start at 1, so
    // an entry that still has the default id 0 is as new as one marked -1.
    bool isStored() const { return id.value() > 0; }

    BaseAttribute<int> id{this, 0};
    BaseAttribute<QString> uuid{this, QString()};
    // Runs per second.
    BaseAttribute<int> frequency{this, 0};
    BaseAttribute<bool> enabled{this, false};
    BaseAttribute<QString> description{this, QString()};
};

using BackgroundTaskList = QList<BackgroundTaskAttributes>;

} // namespace controller

Q_DECLARE_METATYPE(controller::BackgroundTaskAttributes)
