#pragma once

#include <QString>

// The texts of the controller's "error:" and "ALARM:" replies.
namespace controller {

QString cncErrorShortText(int code);
QString cncErrorText(int code);
QString cncAlarmShortText(int code);
QString cncAlarmText(int code);

// The error code that follows the given one in the table; 71 after the last
// entry and for a code that is not in the table. From 0 up to 71 this visits
// every error code in table order.
int nextCncErrorCode(int code);

} // namespace controller
