/*
 * Names Qt's virtual keyboard in the process environment, replacing any earlier value.
 */
#include "widgets/SoftwareKeyboardEnvironment.h"

#include <QtGlobal>

void software_keyboard::setVirtualKeyboardImModule()
{
    qputenv("QT_IM_MODULE", QByteArray("qtvirtualkeyboard"));
}
