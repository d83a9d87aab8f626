/*
 * Builds the QApplication before the window, as widgets require, then runs the event loop.
 */
#include "app/Application.h"
#include "app/Unit_main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    SetUpApplication();
    TForm_main Form_main;
    Form_main.show();
    return app.exec();
}
