#include "widgets/SoftwareKeyboardEnvironment.h"

#include <QtGlobal>

void software_keyboard::prepareEnvironment()
{
    qputenv("QT_IM_MODULE", QByteArray("qtvirtualkeyboard"));
}
