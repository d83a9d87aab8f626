// The baseline for startup_window: a bare widget of the main window's size, set up and shown
// the same way, quitting on its first paint.
//
//   startup_bare WIDTHxHEIGHT --text   with one label in the window's font: the goal's baseline,
//                                      a window that shows any text at all
//   startup_bare WIDTHxHEIGHT          nothing but the widget, to show what the font system
//                                      alone costs (for reference)

#include "FirstPaint.h"

#include "app/Application.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int width = 0;
    int height = 0;
    const bool text = argc == 3 && std::strcmp(argv[2], "--text") == 0;
    if ((argc != 2 && !text) || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0
        || height <= 0) {
        std::fputs("usage: startup_bare WIDTHxHEIGHT [--text]\n", stderr);
        return 2;
    }
    SetUpApplication();

    QWidget window;
    window.resize(width, height);
    if (text) {
        window.setFont(QFont(QStringLiteral(u"宋体"), 12));
        auto *label = new QLabel(QStringLiteral(u"商品名称 单价 数量 金额 合计 12.50"), &window);
        label->move(16, 14);
    }
    new QuitOnFirstPaint(&window);
    window.show();
    return app.exec();
}
