#include "app/Application.h"
#include "widgets/SoftwareKeyboardEnvironment.h"

int main(int argc, char **argv)
{
    // Qt reads the input-method variable when the application object is built.
    software_keyboard::setVirtualKeyboardImModule();
    auto *application = new Application(argc, argv);
    const int result = QApplication::exec();
    delete application;
    return result;
}
