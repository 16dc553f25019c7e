// The anchor of the start-up benchmark: a bare Qt program that shows one
// empty window of the main window's size.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(900, 560);
    window.show();
    return QApplication::exec();
}
